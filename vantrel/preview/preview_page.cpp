/*
 * Holds the browser side of the preview, markup, style and script, as one string and hands it out
 * unchanged. Once loaded, the script asks /api/info for the clip, the controls and their defaults
 * and builds a row per control. It keeps the current settings in one object, values, which
 * sliders, undo, resets and presets all change before requestFrame posts it to /api/frame. Saving
 * a preset, copying the command and rendering send the same object, so they match what the
 * controls show. Element ids and control keys tie the parts together and have to be changed on
 * both sides.
 */
#include "vantrel/preview/preview_page.h"

namespace vantrel::cli {

namespace {

// The script reads the token from the page's own address and sends it as
// X-Vantrel-Token with every request; frames arrive as raw RGBA bytes and
// are drawn with putImageData, so the pixels shown are the rendered ones.
// A change is sent at once when no frame request is in flight, else when
// the one in flight returns (with the values as they are then), so a burst
// of slider moves becomes one render per round trip; an answer older than
// the newest request sent is never drawn.
const char* const kPage = R"PAGE(<!doctype html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Vantrel preview</title>
<style>
:root{--bg:#16181c;--panel:#1f2228;--line:#30343c;--text:#d8dbe0;--dim:#8a909a;--accent:#4fb3ff}
*{box-sizing:border-box}
body{margin:0;background:var(--bg);color:var(--text);font:13px/1.35 system-ui,sans-serif;height:100vh;display:flex;overflow:hidden}
#main{flex:1;display:flex;flex-direction:column;min-width:0}
#bar,#time{display:flex;gap:10px;align-items:center;padding:6px 10px;background:var(--panel);border-bottom:1px solid var(--line);flex-wrap:wrap}
#time{border-top:1px solid var(--line);border-bottom:0}
#time[hidden]{display:none}
#view{flex:1;position:relative;overflow:hidden;background:#0c0d0f;cursor:grab}
#view.dragging{cursor:grabbing}
#frame{position:absolute;left:0;top:0;transform-origin:0 0;image-rendering:auto}
#frame.pixels{image-rendering:pixelated}
#side{width:390px;border-left:1px solid var(--line);background:var(--panel);overflow-y:auto;padding:6px 8px}
details{border-bottom:1px solid var(--line);padding:3px 0}
summary{cursor:pointer;font-weight:600;padding:3px 0;display:flex;justify-content:space-between;align-items:center}
.row{display:grid;grid-template-columns:122px 1fr 74px 22px;gap:5px;align-items:center;padding:2px 0}
.row label{overflow:hidden;text-overflow:ellipsis;white-space:nowrap;color:var(--dim)}
.row.changed label{color:var(--text)}
.row input[type=range]{width:100%}
.row input[type=number]{width:74px;background:#14161a;color:var(--text);border:1px solid var(--line);padding:1px 3px}
.row select{grid-column:2/4;background:#14161a;color:var(--text);border:1px solid var(--line)}
.unit{color:var(--dim);font-size:11px}
.row .wide{grid-column:1/5;display:flex;gap:5px;align-items:center}
.row .wide input[type=text]{flex:1;background:#14161a;color:var(--text);border:1px solid var(--line);padding:1px 3px}
.row.off{opacity:.45}.row.refused .wide .unit{color:#ffb454}
button{background:#2b3038;color:var(--text);border:1px solid var(--line);padding:3px 8px;cursor:pointer;border-radius:3px}
button:hover{border-color:var(--accent)}
.reset{padding:0 4px;font-size:12px;line-height:18px}
.stat{color:var(--dim)}.stat b{color:var(--text);font-weight:600}
#scrubwrap{flex:1;min-width:200px;position:relative;display:flex}
#scrub{flex:1}
#range{position:absolute;top:-3px;height:3px;background:var(--accent);pointer-events:none}
#search{width:100%;margin:2px 0 6px;background:#14161a;color:var(--text);border:1px solid var(--line);padding:3px 5px}
.row.na label{text-decoration:line-through;opacity:.6}
.row.hidden,details.hidden{display:none}
.box{border-top:1px solid var(--line);padding:8px 0;display:flex;flex-direction:column;gap:5px}
.box input[type=text]{background:#14161a;color:var(--text);border:1px solid var(--line);padding:2px 4px}
textarea{width:100%;height:70px;background:#14161a;color:var(--text);border:1px solid var(--line);font:11px monospace}
progress{width:100%}
#msg{color:#ffb454;font-size:12px;white-space:pre-wrap}
.badge{background:#3a2f14;color:#ffb454;border-radius:3px;padding:1px 6px;font-size:12px}
</style></head><body>
<div id="main">
 <div id="bar">
  <b>Vantrel preview</b><span class="stat" id="clipinfo"></span>
  <select id="presets" title="Load a preset: the bundled ones and your own"><option value="">Preset\u2026</option></select>
  <button id="undo" title="Undo (Ctrl+Z)">Undo</button><button id="redo" title="Redo (Ctrl+Shift+Z)">Redo</button>
  <button id="before" title="Hold to see the source frame (or hold B)">Before</button>
  <button id="fit">Fit</button><button id="actual">100 %</button>
  <label><input type="checkbox" id="mask"> Show Mask</label>
  <span class="stat">blobs <b id="blobs">-</b></span>
  <span class="stat">render <b id="ms">-</b> ms</span>
  <span class="stat">shown <b id="lat">-</b> ms</span>
  <span class="badge" id="draft" hidden title="tracked frame to frame while the tracking history is stepped; the exact frame follows">draft</span>
  <span class="badge" id="busy" hidden></span>
 </div>
 <div id="view"><canvas id="frame" width="1" height="1"></canvas></div>
 <div id="time">
  <button id="play" title="Play (space)">Play</button>
  <span id="scrubwrap"><input type="range" id="scrub" min="0" max="0" value="0"><span id="range"></span></span>
  <input type="number" id="frameno" min="0" value="0" style="width:70px" title="Frame number">
  <b id="timecode" title="Timecode (hours:minutes:seconds:frames)">00:00:00:00</b>
  <span class="stat" id="framecount"></span>
  <button id="setin" title="In point at this frame (I)">In</button><button id="setout" title="Out point at this frame (O)">Out</button>
  <button id="clearrange" title="Clear the in and out points (X)">Clear</button>
  <label title="Play loops from the in to the out point"><input type="checkbox" id="loop" checked> Loop</label>
  <span class="stat" id="inout"></span>
 </div>
</div>
<div id="side">
 <input type="search" id="search" placeholder="Search the controls (/)">
 <div id="groups"></div>
 <div class="box"><button id="resetall">Reset all</button></div>
 <div class="box"><b>Save preset</b>
  <input type="text" id="presetname" placeholder="name" maxlength="64">
  <input type="text" id="presetdesc" placeholder="description (one line, optional)" maxlength="200">
  <span class="stat" id="presetfolder"></span>
  <label><input type="radio" name="pall" value="changed" checked> only values changed from the defaults</label>
  <label><input type="radio" name="pall" value="all"> every value</label>
  <button id="savepreset">Save preset</button><textarea id="presettext" readonly></textarea></div>
 <div class="box"><b>Command</b>
  <input type="text" id="cmdout" value="out.mp4">
  <button id="copycmd">Copy command</button><textarea id="cmdtext" readonly></textarea></div>
 <div class="box"><b>Render</b>
  <input type="text" id="renderout" value="render.mp4">
  <span>frames <input type="number" id="rfirst" value="0" style="width:70px"> to <input type="number" id="rlast" value="0" style="width:70px"></span>
  <span><button id="render">Render</button> <button id="rcancel">Cancel</button></span>
  <progress id="rprog" max="1" value="0"></progress><span class="stat" id="rstate"></span></div>
 <div id="msg"></div>
</div>
<script>
"use strict";
const token = new URLSearchParams(location.search).get("t") || "";
const $ = id => document.getElementById(id);
const V = window.vantrel = {ready:false, shown:{request:0, frame:-1}, latencies:[], changes:0, errors:[]};
let info = null, values = {}, defaults = {}, rows = {};
// Request numbers count from 1 for this page alone (its tab name), so that
// another page open on the same preview never makes this one's stale.
const tab = Array.from(crypto.getRandomValues(new Uint8Array(8)), b => b.toString(16).padStart(2, "0")).join("");
let frame = 0, frames = 1, counter = 0, pending = false, before = false;
let newestSent = 0, lastChangeAt = 0, changeRequest = 0, playing = false;

function api(path, body) {
  const init = {headers:{"X-Vantrel-Token": token}};
  if (body !== undefined) {
    init.method = "POST"; init.body = JSON.stringify(body);
    init.headers["Content-Type"] = "application/json";
  }
  return fetch(path, init);
}
async function apiJson(path, body) {
  const r = await api(path, body);
  const j = await r.json();
  if (!r.ok) throw new Error(j.error || ("HTTP " + r.status));
  return j;
}
function message(text) { $("msg").textContent = text; if (text) V.errors.push(text); }

// ---- the frame
const canvas = $("frame"), ctx = canvas.getContext("2d", {alpha:true});
let zoom = 1, panX = 0, panY = 0, fitted = true;
// Scaled down smoothly; from 100 % up each frame pixel is a square.
function applyView() { canvas.style.transform = `translate(${panX}px,${panY}px) scale(${zoom})`; canvas.classList.toggle("pixels", zoom >= 1); }
function fit() {
  const v = $("view").getBoundingClientRect();
  zoom = Math.min(v.width / canvas.width, v.height / canvas.height);
  panX = (v.width - canvas.width * zoom) / 2; panY = (v.height - canvas.height * zoom) / 2;
  fitted = true; applyView();
}
function actual() {
  const v = $("view").getBoundingClientRect();
  zoom = 1; panX = Math.min(0, (v.width - canvas.width) / 2); panY = Math.min(0, (v.height - canvas.height) / 2);
  if (canvas.width <= v.width) panX = (v.width - canvas.width) / 2;
  if (canvas.height <= v.height) panY = (v.height - canvas.height) / 2;
  fitted = false; applyView();
}
$("fit").onclick = fit; $("actual").onclick = actual;
window.addEventListener("resize", () => { if (fitted) fit(); });
{
  let drag = null;
  $("view").addEventListener("mousedown", e => { drag = {x:e.clientX - panX, y:e.clientY - panY}; $("view").classList.add("dragging"); });
  window.addEventListener("mousemove", e => { if (drag) { panX = e.clientX - drag.x; panY = e.clientY - drag.y; fitted = false; applyView(); } });
  window.addEventListener("mouseup", () => { drag = null; $("view").classList.remove("dragging"); });
  $("view").addEventListener("wheel", e => {
    e.preventDefault();
    const r = $("view").getBoundingClientRect(), mx = e.clientX - r.left, my = e.clientY - r.top;
    const f = e.deltaY < 0 ? 1.25 : 0.8, nz = Math.min(32, Math.max(0.05, zoom * f));
    panX = mx - (mx - panX) * nz / zoom; panY = my - (my - panY) * nz / zoom; zoom = nz; fitted = false; applyView();
  }, {passive:false});
}

// A frame far from the tracking history stepped comes first as a draft
// (tracked frame to frame, X-Draft), then the exact frame is asked for; a
// change while that one steps is sent at once, and the server drops the
// older request. A request unanswered after 150 ms shows "busy".
let inFlight = 0, exactInFlight = 0, busyTimer = 0;
function busy(on, text) {
  clearTimeout(busyTimer);
  if (!on) { $("busy").hidden = true; return; }
  busyTimer = setTimeout(() => { $("busy").textContent = text || "rendering\u2026"; $("busy").hidden = false; }, 150);
}
function requestFrame(exact) {
  if (inFlight > exactInFlight) { pending = true; return; }
  inFlight++; if (exact) exactInFlight++;
  pending = false;
  const id = ++counter; newestSent = id;
  const asked = frame;
  let follow = false;
  busy(true, exact ? $("busy").dataset.steps : "");
  const body = {frame:asked, request:id, tab, values, ahead: playing ? 8 : 0};
  if (exact) body.exact = true;
  if (before) body.source = true;
  api("/api/frame", body).then(async r => {
    if (r.status === 204) return;
    if (!r.ok) { const j = await r.json().catch(() => ({})); message(j.error || ("HTTP " + r.status)); if (id === newestSent) busy(false); return; }
    const buf = await r.arrayBuffer();
    if (pending || id !== newestSent) return;  // changed since it was asked for: the next request follows at once
    const w = +r.headers.get("X-Width"), h = +r.headers.get("X-Height");
    if (canvas.width !== w || canvas.height !== h) { canvas.width = w; canvas.height = h; if (fitted) fit(); }
    ctx.putImageData(new ImageData(new Uint8ClampedArray(buf), w, h), 0, 0);
    const blobs = +r.headers.get("X-Blobs");
    const draft = r.headers.get("X-Draft") === "1";
    $("blobs").textContent = blobs < 0 ? "n/a" : blobs;
    $("ms").textContent = (+r.headers.get("X-Render-Ms")).toFixed(1);
    $("draft").hidden = !draft;
    if (draft) { follow = true; $("busy").dataset.steps = "tracking " + r.headers.get("X-Steps") + " frames\u2026"; }
    else busy(false);
    message("");
    const changed = id >= changeRequest && changeRequest > 0;
    requestAnimationFrame(() => {
      V.shown = {request:id, frame:asked, width:w, height:h, blobs, draft, source: before, renderMs:+r.headers.get("X-Render-Ms")};
      if (changed && lastChangeAt > 0) {
        const ms = performance.now() - lastChangeAt;
        V.latencies.push(ms); $("lat").textContent = ms.toFixed(0); lastChangeAt = 0;
      }
    });
  }).catch(e => { message(String(e)); busy(false); }).finally(() => {
    inFlight--; if (exact) exactInFlight--;
    if (pending) requestFrame();
    else if (follow && id === newestSent) requestFrame(true);
    else if (playing && inFlight === 0) setTimeout(playStep, Math.max(0, nextAt - performance.now()));
  });
}

// ---- controls
function sameValue(a, b) { return JSON.stringify(a) === JSON.stringify(b); }
// Undo and redo: the values before each change; the moves of one control
// within a second are one step.
const undoStack = [], redoStack = [];
let lastEdit = {key:null, at:0};
function remember(key) {
  const now = performance.now();
  if (key === null || key !== lastEdit.key || now - lastEdit.at > 1000) {
    undoStack.push(JSON.stringify(values)); if (undoStack.length > 200) undoStack.shift();
    redoStack.length = 0;
  }
  lastEdit = {key, at:now}; showUndo();
}
function showUndo() { $("undo").disabled = !undoStack.length; $("redo").disabled = !redoStack.length; }
function restore(from, to) {
  if (!from.length) return;
  to.push(JSON.stringify(values));
  values = JSON.parse(from.pop()); lastEdit = {key:null, at:0};
  for (const k of Object.keys(rows)) setWidget(k);
  afterValues(); showUndo();
  lastChangeAt = performance.now(); changeRequest = counter + 1; V.changeRequest = changeRequest; V.changes++;
  requestFrame();
}
$("undo").onclick = () => restore(undoStack, redoStack);
$("redo").onclick = () => restore(redoStack, undoStack);
function changed(key, value) {
  remember(key);
  values[key] = value; V.changes++;
  afterValues();
  lastChangeAt = performance.now(); changeRequest = counter + 1; V.changeRequest = changeRequest;
  mark(key);
  if (key === "Detection/Show Mask") $("mask").checked = !!value;
  requestFrame();
}
function mark(key) { const r = rows[key]; if (r) r.row.classList.toggle("changed", !sameValue(values[key], defaults[key])); }
function setWidget(key) { const r = rows[key]; if (r) { r.set(values[key]); mark(key); } }
function resetKeys(keys) {
  remember(null);
  for (const k of keys) { values[k] = defaults[k]; setWidget(k); }
  afterValues();
  $("mask").checked = !!values["Detection/Show Mask"];
  lastChangeAt = performance.now(); changeRequest = counter + 1; V.changeRequest = changeRequest; V.changes++;
  requestFrame();
}
// What follows from the values: controls that do not apply greyed (a
// description naming a popup's choice: "with Track Mode Persistent"), the
// Percent units, the mask box.
const rowsByUnits = [];
let areaUnitsKey = null;
function afterValues() {
  for (const r of Object.values(rows)) {
    const when = r.c.appliesWhen;
    if (!when) continue;
    const off = when.filter(w => !w.choices.includes(values[w.key]));
    r.row.classList.toggle("na", off.length > 0);
    r.row.title = off.length ? "applies with " + off.map(w => w.key.split("/")[1] + " " + w.choices.join(" or ")).join(" and ") : "";
  }
  const percent = areaUnitsKey !== null && values[areaUnitsKey] === "Percent of Frame";
  for (const f of rowsByUnits) f(percent);
  $("mask").checked = !!values["Detection/Show Mask"];
}
function el(tag, props, ...kids) { const e = document.createElement(tag); Object.assign(e, props || {}); for (const k of kids) e.append(k); return e; }

function buildControl(c) {
  const row = el("div", {className:"row"});
  row.dataset.key = c.key;
  const label = el("label", {textContent:c.name, title:(c.description ? c.description + "\n" : "") + c.key});
  row.append(label);
  let set;
  const reset = el("button", {className:"reset", textContent:"\u21ba", title:"Reset " + c.name});
  reset.onclick = () => resetKeys([c.key]);
  if (c.kind === "float" || c.kind === "integer" || c.kind === "angle") {
    const step = c.kind === "float" ? Math.pow(10, -(c.precision || 0)) : 1;
    const range = el("input", {type:"range", step});
    range.min = c.kind === "angle" ? -360 : c.sliderMin; range.max = c.kind === "angle" ? 360 : c.sliderMax;
    const num = el("input", {type:"number", step});
    if (c.kind !== "angle") { num.min = c.min; num.max = c.max; }
    const unit = c.unit === "degrees" ? "\u00b0" : (c.unit || "");
    num.title = (c.unit || "") + (c.kind !== "angle" ? ` (${c.min} to ${c.max})` : "");
    let precisionNow = c.precision || 0;
    const show = v => c.kind === "float" ? Number(v).toFixed(precisionNow) : String(v);
    const unitText = el("span", {className:"unit", textContent:" " + unit});
    set = v => { range.value = v; num.value = show(v); };
    if (c.percent) {
      // Area Units "Percent of Frame": the table's percentage unit, slider end and precision.
      rowsByUnits.push(percent => {
        const pstep = Math.pow(10, -(percent ? c.percent.precision : (c.precision || 0)));
        range.max = percent ? c.percent.sliderMax : c.sliderMax; range.step = pstep; num.step = pstep;
        unitText.textContent = " " + (percent ? c.percent.unit : unit);
        num.title = (percent ? c.percent.unit : (c.unit || "")) + ` (${c.min} to ${c.max})`;
        precisionNow = percent ? c.percent.precision : (c.precision || 0);
        range.value = values[c.key]; num.value = show(values[c.key]);
      });
    }
    range.oninput = () => { const v = Number(range.value); num.value = show(v); changed(c.key, v); };
    num.onchange = () => {
      let v = Number(num.value);
      if (!Number.isFinite(v)) { set(values[c.key]); return; }
      if (c.kind !== "angle") v = Math.min(c.max, Math.max(c.min, v));
      if (c.kind === "integer") v = Math.round(v);
      set(v); changed(c.key, v);
    };
    const cell = el("span", {}, num);
    row.append(range, cell, el("span", {}, reset));
    if (unit || c.percent) cell.append(unitText);
  } else if (c.kind === "popup") {
    const sel = el("select");
    for (const choice of c.choices) sel.append(el("option", {value:choice, textContent:choice}));
    set = v => { sel.value = v; };
    sel.onchange = () => changed(c.key, sel.value);
    row.append(sel, el("span", {}, reset));
  } else if (c.kind === "checkbox") {
    const box = el("input", {type:"checkbox"});
    set = v => { box.checked = !!v; };
    box.onchange = () => changed(c.key, box.checked);
    row.append(el("span", {}, box), el("span"), el("span", {}, reset));
  } else if (c.kind === "layer") {
    // An image: one of the clip's folder, or a path typed (relative to the
    // clip's folder), checked by the session before it is taken.
    const sel = el("select"), path = el("input", {type:"text", placeholder:"image path"});
    const use = el("button", {textContent:"Use"}), note = el("span", {className:"unit"});
    sel.append(el("option", {value:"", textContent:"None"}));
    const known = new Set();
    set = v => {
      const p = v || "";
      if (p && !known.has(p)) { known.add(p); sel.append(el("option", {value:p, textContent:p})); }
      sel.value = p; path.value = p;
    };
    const choose = p => {
      if (!p) { note.textContent = ""; row.classList.remove("refused"); changed(c.key, undefined); set(undefined); return; }
      apiJson("/api/plate", {path:p}).then(j => {
        note.textContent = j.width + "x" + j.height; row.classList.remove("refused");
        set(p); changed(c.key, p); V.plate = j;
      }).catch(e => { note.textContent = e.message; row.classList.add("refused"); set(values[c.key]); V.plateRefused = e.message; });
    };
    sel.onchange = () => choose(sel.value);
    use.onclick = () => choose(path.value.trim());
    path.onkeydown = e => { if (e.key === "Enter") choose(path.value.trim()); };
    // The folder's images, listed again whenever the list is opened.
    const list = () => apiJson("/api/plates").then(j => { for (const name of j.images) if (!known.has(name)) { known.add(name); sel.append(el("option", {value:name, textContent:name})); } sel.value = values[c.key] || ""; }).catch(() => {});
    sel.onfocus = list; list();
    row.append(sel, el("span", {}, reset), el("div", {className:"wide"}, path, use, note));
  } else if (c.kind === "color") {
    const pick = el("input", {type:"color"});
    const hex = el("span", {className:"unit"});
    set = v => { pick.value = String(v).toLowerCase(); hex.textContent = String(v).toUpperCase(); };
    pick.oninput = () => { const v = pick.value.toUpperCase(); hex.textContent = v; changed(c.key, v); };
    row.append(el("span", {}, pick), hex, el("span", {}, reset));
  }
  rows[c.key] = {row, set, c};
  set(values[c.key]); mark(c.key);
  if (c.unavailable) {
    // Shown with the reason, never sent.
    row.classList.add("off"); label.title = c.unavailable + "\n" + label.title;
    for (const e of row.querySelectorAll("input,select,button")) e.disabled = true;
    row.append(el("div", {className:"wide unit", textContent:c.unavailable}));
  }
  return row;
}

function buildGroups() {
  const host = $("groups");
  for (const g of info.groups) {
    const det = el("details", {open: g.name === "Detection" || g.name === "Blob Boxes"});
    const reset = el("button", {className:"reset", textContent:"Reset", title:"Reset every control of " + g.name});
    reset.onclick = e => { e.preventDefault(); resetKeys(g.controls.filter(c => !c.unavailable).map(c => c.key)); };
    const sum = el("summary", {}, el("span", {textContent:g.name}), reset);
    det.append(sum);
    det.dataset.group = g.name;
    for (const c of g.controls) { if (c.name === "Area Units") areaUnitsKey = c.key; det.append(buildControl(c)); }
    host.append(det);
  }
  afterValues();
}
// Search: the controls whose name, group or description hold every word
// typed; their groups opened, the others hidden.
$("search").oninput = () => {
  const words = $("search").value.toLowerCase().split(/\s+/).filter(w => w);
  for (const det of document.querySelectorAll("#groups details")) {
    let any = false;
    for (const row of det.querySelectorAll(".row")) {
      const c = rows[row.dataset.key].c;
      const text = (c.key + " " + (c.description || "")).toLowerCase();
      const hit = words.every(w => text.includes(w));
      row.classList.toggle("hidden", !hit); any = any || hit;
    }
    det.classList.toggle("hidden", !any);
    if (words.length) det.open = any;
  }
};

// ---- time
let inPoint = null, outPoint = null;
function timecode(n) {
  const fps = Math.max(1, Math.round(info.clip.rate[0] / info.clip.rate[1]));
  const ff = n % fps, secs = Math.floor(n / fps);
  const two = v => String(v).padStart(2, "0");
  return `${two(Math.floor(secs / 3600))}:${two(Math.floor(secs / 60) % 60)}:${two(secs % 60)}:${two(ff)}`;
}
function showRange() {
  const first = inPoint ?? 0, last = outPoint ?? frames - 1, span = Math.max(1, frames - 1);
  $("range").style.left = (100 * first / span) + "%"; $("range").style.width = (100 * (last - first) / span) + "%";
  $("range").hidden = inPoint === null && outPoint === null;
  $("inout").textContent = $("range").hidden ? "" : `in ${first} out ${last}`;
  $("rfirst").value = first; $("rlast").value = last;
  V.range = [first, last];
}
function goTo(n) {
  frame = Math.max(0, Math.min(frames - 1, n | 0));
  V.changeRequest = counter + 1;
  $("scrub").value = frame; $("frameno").value = frame; $("timecode").textContent = timecode(frame);
  requestFrame();
}
$("setin").onclick = () => { inPoint = frame; if (outPoint !== null && outPoint < frame) outPoint = null; showRange(); };
$("setout").onclick = () => { outPoint = frame; if (inPoint !== null && inPoint > frame) inPoint = null; showRange(); };
$("clearrange").onclick = () => { inPoint = outPoint = null; showRange(); };
$("scrub").oninput = () => goTo(+$("scrub").value);
$("frameno").onchange = () => goTo(+$("frameno").value);
// Playing: the next frame is asked for once the one before is shown, and
// no sooner than one frame period after it was asked for.
let nextAt = 0;
function playStep() {
  if (!playing) return;
  nextAt = performance.now() + 1000 * info.clip.rate[1] / info.clip.rate[0];
  const first = inPoint ?? 0, last = outPoint ?? frames - 1;
  if (frame + 1 > last || frame < first) {
    if (!$("loop").checked && frame >= last) { togglePlay(); return; }
    goTo(first);
  } else goTo(frame + 1);
}
function togglePlay() {
  if (frames < 2) return;
  playing = !playing; $("play").textContent = playing ? "Pause" : "Play";
  if (playing) playStep();
}
$("play").onclick = togglePlay;
// Before and after: the source frame while B or the Before button is held.
function showBefore(on) { if (before === on) return; before = on; V.changeRequest = counter + 1; requestFrame(); }
$("before").onmousedown = () => showBefore(true);
window.addEventListener("mouseup", () => showBefore(false));
// Keyboard: space plays, arrows step (Shift: ten), Home and End go to the
// first and last frame (the in and out point when set), I and O set them,
// X clears them, B shows the source, Ctrl+Z undoes, Ctrl+Shift+Z or
// Ctrl+Y redoes, / searches. Not while typing in a field.
window.addEventListener("keydown", e => {
  const t = e.target, typing = t.tagName === "TEXTAREA" || t.tagName === "SELECT" || (t.tagName === "INPUT" && !["range", "checkbox", "radio", "button"].includes(t.type));
  if (typing) return;
  const ctrl = e.ctrlKey || e.metaKey, k = e.key;
  let done = true;
  if (ctrl && (k === "z" || k === "Z")) restore(e.shiftKey ? redoStack : undoStack, e.shiftKey ? undoStack : redoStack);
  else if (ctrl && k === "y") restore(redoStack, undoStack);
  else if (ctrl) done = false;
  else if (k === " ") togglePlay();
  else if (k === "ArrowRight") goTo(frame + (e.shiftKey ? 10 : 1));
  else if (k === "ArrowLeft") goTo(frame - (e.shiftKey ? 10 : 1));
  else if (k === "Home") goTo(inPoint ?? 0);
  else if (k === "End") goTo(outPoint ?? frames - 1);
  else if (k === "i" || k === "I") $("setin").click();
  else if (k === "o" || k === "O") $("setout").click();
  else if (k === "x" || k === "X") $("clearrange").click();
  else if (k === "b" || k === "B") { if (!e.repeat) showBefore(true); }
  else if (k === "/") $("search").focus();
  else done = false;
  if (done) e.preventDefault();
});
window.addEventListener("keyup", e => { if (e.key === "b" || e.key === "B") showBefore(false); });
window.addEventListener("blur", () => showBefore(false));
$("mask").onchange = () => { changed("Detection/Show Mask", $("mask").checked); setWidget("Detection/Show Mask"); };
// Presets: the bundled ones and one's own, read by the session as --preset
// reads them; loading one replaces every value (the Clean Plate stays).
async function listPresets() {
  try {
    const j = await apiJson("/api/presets"), sel = $("presets");
    sel.length = 1;
    for (const p of j.presets) {
      const o = el("option", {value:JSON.stringify({name:p.name, saved:p.saved}), textContent:(p.own ? "\u2605 " : "") + p.name, title:p.description || ""});
      sel.append(o);
    }
  } catch (e) {}
}
$("presets").onfocus = listPresets;
$("presets").onchange = async () => {
  const v = $("presets").value; $("presets").value = "";
  if (!v) return;
  try {
    const j = await apiJson("/api/preset/load", JSON.parse(v));
    remember(null);
    const plate = info.plateKey ? values[info.plateKey] : undefined;
    values = j.values;
    if (plate !== undefined) values[info.plateKey] = plate;
    for (const k of Object.keys(rows)) setWidget(k);
    afterValues();
    $("presetname").value = j.name; $("presetdesc").value = j.description || "";
    V.loadedPreset = j.name;
    lastChangeAt = performance.now(); changeRequest = counter + 1; V.changeRequest = changeRequest; V.changes++;
    requestFrame();
  } catch (e) { message(e.message); }
};
$("resetall").onclick = () => resetKeys(Object.keys(defaults));

// ---- preset, command, render
$("savepreset").onclick = async () => {
  const all = document.querySelector("input[name=pall]:checked").value === "all";
  try {
    const j = await apiJson("/api/preset", {name:$("presetname").value.trim(), description:$("presetdesc").value.trim(), values, all, replace:true});
    $("presettext").value = "saved " + j.saved + " in " + j.folder + "\n" + JSON.stringify(j.preset, null, 2);
    V.savedPreset = j;
  } catch (e) { message(e.message); }
};
$("copycmd").onclick = async () => {
  try {
    const j = await apiJson("/api/command", {values, output:$("cmdout").value});
    $("cmdtext").value = j.command; V.command = j.command;
    if (navigator.clipboard) navigator.clipboard.writeText(j.command).catch(() => {});
  } catch (e) { message(e.message); }
};
let renderPoll = null;
function showRender(j) {
  $("rprog").max = Math.max(1, j.total); $("rprog").value = j.done;
  $("rstate").textContent = `${j.state} ${j.done}/${j.total} ${j.message || ""}`;
  V.render = j;
  if (j.state !== "running" && renderPoll) { clearInterval(renderPoll); renderPoll = null; }
}
$("render").onclick = async () => {
  try {
    showRender(await apiJson("/api/render", {values, output:$("renderout").value, first:+$("rfirst").value, last:+$("rlast").value}));
    if (!renderPoll) renderPoll = setInterval(async () => { try { showRender(await apiJson("/api/render")); } catch (e) {} }, 400);
  } catch (e) { message(e.message); }
};
$("rcancel").onclick = async () => { try { showRender(await apiJson("/api/render/cancel", {})); } catch (e) { message(e.message); } };

(async () => {
  try {
    info = await apiJson("/api/info");
    values = info.values; defaults = info.defaults;
    frames = info.clip.frames;
    $("scrub").max = frames - 1; $("frameno").max = frames - 1; $("rlast").value = frames - 1;
    $("framecount").textContent = `of ${frames} at ${(info.clip.rate[0] / info.clip.rate[1]).toFixed(3)} fps`;
    $("clipinfo").textContent = `${info.clip.input} \u2014 ${info.clip.width}x${info.clip.height} ${info.clip.kind}, ${info.clip.depth}`;
    const ext = info.clip.kind === "video" || info.clip.kind === "demo" ? "mp4" : "png";
    $("cmdout").value = info.clip.kind === "sequence" ? "out.%04d.png" : "out." + ext;
    $("renderout").value = info.clip.kind === "sequence" ? "render.%04d.png" : "render." + ext;
    $("mask").checked = !!values["Detection/Show Mask"];
    buildGroups();
    showUndo(); showRange(); listPresets();
    $("timecode").textContent = timecode(0);
    // A still has no time to move through.
    if (frames < 2) $("time").hidden = true;
    $("presetfolder").textContent = info.presetsPath ? "into " + info.presetsPath : "saving is off";
    $("savepreset").disabled = !info.presetsPath;
    canvas.width = info.clip.width; canvas.height = info.clip.height; fit();
    V.ready = true;
    requestFrame();
  } catch (e) { message("cannot load: " + e.message); }
})();
</script></body></html>
)PAGE";

}  // namespace

// Gives the same text to every caller: the clip's data come later from /api/info and the token
// from the page's own address. For a change to the script, the counters of requestFrame matter
// most. With one ordinary request in flight, inFlight 1 exceeds exactInFlight 0, so a new change
// just sets pending and is sent when the answer is in. With one exact request in flight, 1 does
// not exceed 1, so the change goes out at once. The finally step must lower both counters on every
// path, or later changes would wait for good.
const std::string& PreviewPageHtml() {
    // Built from the literal on the first call and kept for the life of the program; C++ makes
    // this initialisation happen once even when threads arrive together. The length is found by
    // looking for the terminating NUL, so the page must not contain one. The raw literal ends at
    // the first close of its PAGE delimiter, which therefore must not appear in the markup or
    // script.
    static const std::string page = kPage;
    // Returned by reference, so a request for the page does not copy it here. The reference stays
    // valid after the call because the string is static, and being const it can be read from
    // several threads at once.
    return page;
}

}  // namespace vantrel::cli
