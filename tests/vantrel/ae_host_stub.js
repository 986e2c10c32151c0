// A minimal stand-in for the compositing host's scripting objects, enough
// to run a script of `vantrel export --format ae-script` under node and
// record what it builds:
//
//   node ae_host_stub.js SCRIPT.jsx WIDTHxHEIGHT   (an active composition)
//   node ae_host_stub.js SCRIPT.jsx none           (no composition active)
//
// Prints {"alerts": [...], "undo": [...], "layers": [{"name", "position":
// [[time, [x, y]], ...], "scale": [...]}]} as JSON. Only the documented
// objects exist: app.project.activeItem, CompItem (width, height,
// layers.addNull), Layer.name, layer.property("Transform").property(
// "Position" | "Scale") with setValueAtTime and setValuesAtTimes, and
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
        if (typeof time !== "number" || !Array.isArray(value)) fail(name + ": setValueAtTime arguments");
        if (record.undo[record.undo.length - 1] !== "begin") fail(name + ": keyed outside an undo group");
        keys.push([time, value.slice()]);
    };
    this.setValuesAtTimes = function (times, values) {
        if (!Array.isArray(times) || !Array.isArray(values) || times.length !== values.length) {
            fail(name + ": setValuesAtTimes arguments");
        }
        for (let i = 0; i < times.length; i++) this.setValueAtTime(times[i], values[i]);
    };
}

function AVLayer() {
    const entry = { name: "Null 1", position: [], scale: [] };
    record.layers.push(entry);
    const transform = {
        property: function (name) {
            if (name === "Position") return new Property(name, entry.position);
            if (name === "Scale") return new Property(name, entry.scale);
            fail("Transform has no property " + JSON.stringify(name));
        },
    };
    Object.defineProperty(this, "name", {
        get: () => entry.name,
        set: (v) => {
            entry.name = String(v);
        },
    });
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
