// A minimal stand-in for the compositing host's scripting objects, enough
// to run a script of `vantrel export --format ae-script` under node and
// record what it builds:
//
//   node ae_host_stub.js SCRIPT.jsx WIDTHxHEIGHT   (an active composition)
//   node ae_host_stub.js SCRIPT.jsx none           (no composition active)
//
// Prints {"alerts": [...], "undo": [...], "layers": [{"name", "position":
// [[time, [x, y]], ...], "scale": [...], "opacity": [[time, value], ...],
// "inPoint", "outPoint"}]} as JSON. Only the documented objects exist:
// app.project.activeItem, CompItem (width, height, layers.addNull),
// Layer.name, Layer.inPoint and outPoint (seconds; a new null spans 0 to
// 10), layer.property("Transform").property("Position" | "Scale" |
// "Opacity") with setValueAtTime and setValuesAtTimes, and
// app.beginUndoGroup / app.endUndoGroup; anything else the script touches
// is an error, as a name the host lacks would be.
"use strict";

const fs = require("fs");
const vm = require("vm");

const record = { alerts: [], undo: [], layers: [] };

function fail(message) {
    throw new Error("ae_host_stub: " + message);
}

function Property(name, keys) {
    this.setValueAtTime = function (time, value) {
        const scalar = name === "Opacity";
        if (typeof time !== "number" || Array.isArray(value) === scalar || (scalar && typeof value !== "number")) {
            fail(name + ": setValueAtTime arguments");
        }
        if (record.undo[record.undo.length - 1] !== "begin") fail(name + ": keyed outside an undo group");
        keys.push([time, scalar ? value : value.slice()]);
    };
    this.setValuesAtTimes = function (times, values) {
        if (!Array.isArray(times) || !Array.isArray(values) || times.length !== values.length) {
            fail(name + ": setValuesAtTimes arguments");
        }
        for (let i = 0; i < times.length; i++) this.setValueAtTime(times[i], values[i]);
    };
}

function AVLayer() {
    const entry = { name: "Null 1", position: [], scale: [], opacity: [], inPoint: 0, outPoint: 10 };
    record.layers.push(entry);
    const transform = {
        property: function (name) {
            if (name === "Position") return new Property(name, entry.position);
            if (name === "Scale") return new Property(name, entry.scale);
            if (name === "Opacity") return new Property(name, entry.opacity);
            fail("Transform has no property " + JSON.stringify(name));
        },
    };
    Object.defineProperty(this, "name", {
        get: () => entry.name,
        set: (v) => {
            entry.name = String(v);
        },
    });
    // A layer's in point stays before its out point, as the host requires.
    for (const [point, before] of [["inPoint", true], ["outPoint", false]]) {
        Object.defineProperty(this, point, {
            get: () => entry[point],
            set: (v) => {
                if (typeof v !== "number") fail(point + " needs a number");
                if (before ? v >= entry.outPoint : v <= entry.inPoint) fail(point + " passes the other point");
                entry[point] = v;
            },
        });
    }
    this.property = function (name) {
        if (name === "Transform") return transform;
        fail("layer has no property group " + JSON.stringify(name));
    };
}

function CompItem(width, height) {
    this.width = width;
    this.height = height;
    this.layers = {
        addNull: function () {
            if (record.undo[record.undo.length - 1] !== "begin") fail("layer added outside an undo group");
            return new AVLayer();
        },
    };
}

const [scriptPath, compArg] = process.argv.slice(2);
let activeItem = null;
if (compArg !== "none") {
    const m = /^([0-9]+)x([0-9]+)$/.exec(compArg || "");
    if (!m) fail("give WIDTHxHEIGHT or none");
    activeItem = new CompItem(Number(m[1]), Number(m[2]));
}
const host = {
    app: {
        project: { activeItem: activeItem },
        beginUndoGroup: (name) => {
            if (typeof name !== "string") fail("beginUndoGroup needs a name");
            record.undo.push("begin");
        },
        endUndoGroup: () => record.undo.push("end"),
    },
    CompItem: CompItem,
    alert: (text) => record.alerts.push(String(text)),
};
vm.runInNewContext(fs.readFileSync(scriptPath, "utf8"), host, { filename: scriptPath });
process.stdout.write(JSON.stringify(record) + "\n");
