#!/usr/bin/env python3
"""Reads the files of `vantrel export` back with Python's own readers and
small parsers of the hosts' text formats, and prints what they hold as one
JSON document on standard output, for the C++ test to compare with the
track file.

    export_readback.py csv ROWS.csv SUMMARY.csv
    export_readback.py json FILE.json
    export_readback.py ae-keyframes FOLDER
    export_readback.py nuke FOLDER

Every form prints {"tracks": {"<id>": [[frame, x, y, ...], ...]}, ...}.
A file that does not follow its grammar ends the script with exit 1 and a
line naming the file and the problem.
"""

import csv
import json
import os
import re
import sys


class Bad(Exception):
    pass


def number(text, where):
    try:
        value = float(text)
    except ValueError:
        raise Bad(f"{where}: not a number: {text!r}")
    if value != value or value in (float("inf"), float("-inf")):
        raise Bad(f"{where}: not a finite number: {text!r}")
    return value


def whole(text, where):
    if not re.fullmatch(r"-?[0-9]+", text):
        raise Bad(f"{where}: not a whole number: {text!r}")
    return int(text)


# ---------------------------------------------------------------- csv and json

ROW_COLUMNS = ["track", "frame", "time", "state", "age", "left", "top", "right", "bottom",
               "cx", "cy", "vx", "vy", "area"]
SUMMARY_COLUMNS = ["track", "first_frame", "last_frame", "lifetime", "frames_seen",
                   "frames_lost"]
NAMED_SUMMARY_COLUMNS = SUMMARY_COLUMNS + ["name"]


def check_name(track, name, where):
    """Every output names track N by the one rule: N in two digits or more."""
    if name != "track%02d" % track:
        raise Bad(f"{where}: track {track} named {name!r}")


def row_values(r, where):
    if r["state"] not in ("confirmed", "lost"):
        raise Bad(f"{where}: state {r['state']!r}")
    return [int(r["frame"]), float(r["cx"]), float(r["cy"]), float(r["time"]), r["state"],
            int(r["age"]), float(r["left"]), float(r["top"]), float(r["right"]),
            float(r["bottom"]), float(r["vx"]), float(r["vy"]), int(r["area"])]


def read_csv(rows_path, summary_path):
    tracks = {}
    with open(rows_path, newline="") as f:
        reader = csv.DictReader(f)
        if reader.fieldnames != ROW_COLUMNS:
            raise Bad(f"{rows_path}: columns {reader.fieldnames}")
        for line, r in enumerate(reader, start=2):
            where = f"{rows_path}:{line}"
            for c in ROW_COLUMNS:
                if c != "state":
                    number(r[c], where)
            tracks.setdefault(str(whole(r["track"], where)), []).append(row_values(r, where))
    summary = []
    with open(summary_path, newline="") as f:
        reader = csv.DictReader(f)
        if reader.fieldnames != NAMED_SUMMARY_COLUMNS:
            raise Bad(f"{summary_path}: columns {reader.fieldnames}")
        for line, r in enumerate(reader, start=2):
            where = f"{summary_path}:{line}"
            summary.append([whole(r[c], where) for c in SUMMARY_COLUMNS])
            check_name(summary[-1][0], r["name"], where)
    return {"tracks": tracks, "summary": summary}


def read_json(path):
    with open(path) as f:
        doc = json.load(f)
    if doc.get("format") != "vantrel-track-export" or doc.get("version") != 1:
        raise Bad(f"{path}: not a vantrel track export")
    tracks = {}
    for r in doc["records"]:
        flat = dict(r)
        flat["left"], flat["top"], flat["right"], flat["bottom"] = r["box"]
        tracks.setdefault(str(r["track"]), []).append(row_values(flat, path))
    summary = [[t[c] for c in SUMMARY_COLUMNS] for t in doc["tracks"]]
    for t in doc["tracks"]:
        check_name(t["track"], t["name"], path)
    return {"tracks": tracks, "summary": summary, "width": doc["width"],
            "height": doc["height"], "rate": doc["rate"], "fps": doc["fps"]}


# ---------------------------------------------------------------- After Effects keyframe text

HEADER_KEYS = ["Units Per Second", "Source Width", "Source Height",
               "Source Pixel Aspect Ratio", "Comp Pixel Aspect Ratio"]
# Each block's column line, and its rows' cell count; column lines and rows
# end in a tab, as the host's own text does.
BLOCK_COLUMNS = {
    "Transform\tPosition": ("\tFrame\tX pixels\tY pixels\tZ pixels\t", 4),
    "Transform\tScale": ("\tFrame\tX percent\tY percent\tZ percent\t", 4),
    "Transform\tOpacity": ("\tFrame\tpercent\t", 2),
}


def read_ae_keyframes_file(path):
    """The keyframe clipboard grammar: a title line, a blank line, the
    indented header lines, then blocks ("Transform<TAB>Property", an
    indented column line, indented rows, a blank line), two blank lines and
    the closing line."""
    with open(path, newline="") as f:
        lines = f.read().replace("\r\n", "\n").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if not lines or lines[0] != "Adobe After Effects 8.0 Keyframe Data" or lines[1] != "":
        raise Bad(f"{path}: not keyframe data")
    header = {}
    i = 2
    while i < len(lines) and lines[i].startswith("\t"):
        parts = lines[i][1:].split("\t")
        if len(parts) != 2 or parts[0] not in HEADER_KEYS:
            raise Bad(f"{path}:{i + 1}: header line {lines[i]!r}")
        header[parts[0]] = number(parts[1], f"{path}:{i + 1}")
        i += 1
    if sorted(header) != sorted(HEADER_KEYS):
        raise Bad(f"{path}: header keys {sorted(header)}")
    blocks = {}
    while i < len(lines):
        if lines[i] != "":
            raise Bad(f"{path}:{i + 1}: expected a blank line")
        i += 1
        if i < len(lines) and lines[i] == "":
            i += 1
            if i != len(lines) - 1 or lines[i] != "End of Keyframe Data":
                raise Bad(f"{path}:{i + 1}: expected the closing line")
            break
        title = lines[i]
        if title not in BLOCK_COLUMNS or lines[i + 1] != BLOCK_COLUMNS[title][0]:
            raise Bad(f"{path}:{i + 1}: block {title!r}")
        width = BLOCK_COLUMNS[title][1]
        i += 2
        rows = []
        while i < len(lines) and lines[i].startswith("\t"):
            cells = lines[i][1:].split("\t")
            if len(cells) != width + 1 or cells[-1] != "":
                raise Bad(f"{path}:{i + 1}: row {lines[i]!r}")
            cells = cells[:-1]
            where = f"{path}:{i + 1}"
            rows.append([whole(cells[0], where)] + [number(c, where) for c in cells[1:]])
            i += 1
        blocks[title.split("\t")[1]] = rows
    else:
        raise Bad(f"{path}: no closing line")
    return header, blocks


def read_ae_keyframes(folder):
    tracks, scale, opacity, header = {}, {}, {}, None
    for name in sorted(os.listdir(folder)):
        m = re.fullmatch(r"track_([0-9]{2,})\.txt", name)
        if not m or name != "track_%02d.txt" % int(m.group(1)):
            raise Bad(f"{folder}: unexpected file {name!r}")
        h, blocks = read_ae_keyframes_file(os.path.join(folder, name))
        header = h
        tracks[str(int(m.group(1)))] = blocks["Position"]
        if "Scale" in blocks:
            scale[str(int(m.group(1)))] = blocks["Scale"]
        if "Opacity" in blocks:
            opacity[str(int(m.group(1)))] = blocks["Opacity"]
    return {"tracks": tracks, "scale": scale, "opacity": opacity, "header": header}


# ---------------------------------------------------------------- Nuke

def read_nuke_tracker(path):
    """Nuke's "Import Time+value Ascii": frame, x, y per line, separated by
    spaces, commas or colons; blank lines and lines starting with #, ; or /
    are ignored."""
    rows = []
    with open(path) as f:
        for line, text in enumerate(f, start=1):
            text = text.strip()
            if not text or text[0] in "#;/":
                continue
            cells = [c for c in re.split(r"[ ,:]+", text) if c]
            if len(cells) != 3:
                raise Bad(f"{path}:{line}: {text!r}")
            where = f"{path}:{line}"
            rows.append([whole(cells[0], where), number(cells[1], where),
                         number(cells[2], where)])
    return rows


def nk_tokens(text):
    """Tokens of a Nuke script: braces, quoted strings and words; comments
    (# to the line's end) dropped."""
    tokens, i = [], 0
    while i < len(text):
        c = text[i]
        if c.isspace():
            i += 1
        elif c == "#":
            while i < len(text) and text[i] != "\n":
                i += 1
        elif c in "{}":
            tokens.append(c)
            i += 1
        elif c == '"':
            j = i + 1
            while j < len(text) and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            tokens.append(text[i:j + 1])
            i = j + 1
        else:
            j = i
            while j < len(text) and not text[j].isspace() and text[j] not in '{}"':
                j += 1
            tokens.append(text[i:j])
            i = j
    return tokens


def nk_group(tokens, i):
    """The group opened at tokens[i] ("{"): its items (words or groups) and
    the index past its closing brace."""
    assert tokens[i] == "{"
    items, i = [], i + 1
    while tokens[i] != "}":
        if tokens[i] == "{":
            group, i = nk_group(tokens, i)
            items.append(group)
        else:
            items.append(tokens[i])
            i += 1
    return items, i + 1


def nk_curve(group, where):
    """An animation curve, {curve [i|I] key...}: each key is an optional
    interpolation (K L S R C) and extrapolation (k l), an optional x<frame>,
    the value, then optional slopes and angles (s t u v). A key without x
    follows the last two at the same spacing (1 after the first)."""
    if not group or group[0] != "curve":
        raise Bad(f"{where}: not a curve: {group!r}")
    keys, x, prev, step = [], None, None, 1.0
    items = group[1:]
    if items and items[0] in ("i", "I"):
        items = items[1:]
    for item in items:
        if not isinstance(item, str):
            raise Bad(f"{where}: nested group in a curve")
        if item in ("K", "L", "S", "R", "C", "k", "l"):
            continue
        if item[0] == "x":
            x = number(item[1:], where)
            continue
        if item[0] in "stuv":
            number(item[1:], where)
            continue
        if x is None:
            x = 0.0 if prev is None else prev + step
        if prev is not None:
            step = x - prev
        keys.append([x, number(item, where)])
        prev, x = keys[-1][0], None
    return keys


def read_nuke_script(path):
    """Transform nodes: {name: [[frame, x, y], ...]}, with each node's
    lifetime [start, end] and, where it has one, its coasting curve."""
    with open(path) as f:
        tokens = nk_tokens(f.read())
    nodes, lifetimes, coasting, i = {}, {}, {}, 0
    while i < len(tokens):
        if i + 1 >= len(tokens) or tokens[i + 1] != "{":
            raise Bad(f"{path}: expected a node at token {tokens[i]!r}")
        kind = tokens[i]
        body, i = nk_group(tokens, i + 1)
        knobs = {body[k]: body[k + 1] for k in range(0, len(body) - 1, 2)}
        if len(body) % 2 != 0:
            raise Bad(f"{path}: a knob without a value in {kind}")
        if kind != "Transform" or "name" not in knobs or "translate" not in knobs:
            raise Bad(f"{path}: node {kind} {knobs.get('name')}")
        if knobs.get("inputs") != "0" or knobs.get("center") != ["0", "0"]:
            raise Bad(f"{path}: {knobs['name']}: inputs or center")
        translate = knobs["translate"]
        if len(translate) != 2:
            raise Bad(f"{path}: {knobs['name']}: translate has {len(translate)} parts")
        xs = nk_curve(translate[0], f"{path}: {knobs['name']} x")
        ys = nk_curve(translate[1], f"{path}: {knobs['name']} y")
        if [k[0] for k in xs] != [k[0] for k in ys]:
            raise Bad(f"{path}: {knobs['name']}: x and y keyed at other frames")
        if not re.fullmatch(r"Track[0-9]{2,}", knobs["name"]) or \
                knobs["name"] != "Track%02d" % int(knobs["name"][5:]):
            raise Bad(f"{path}: node name {knobs['name']!r}")
        nodes[knobs["name"]] = [[int(a[0]), a[1], b[1]] for a, b in zip(xs, ys)]
        if knobs.get("useLifetime") != "true":
            raise Bad(f"{path}: {knobs['name']}: no lifetime")
        lifetimes[knobs["name"]] = [whole(knobs.get("lifetimeStart", ""), path),
                                    whole(knobs.get("lifetimeEnd", ""), path)]
        if "coasting" in knobs:
            if knobs.get("addUserKnob", [None])[0] != "7" or len(knobs["coasting"]) != 1:
                raise Bad(f"{path}: {knobs['name']}: the coasting knob")
            coasting[knobs["name"]] = [[int(k[0]), k[1]] for k in
                                       nk_curve(knobs["coasting"][0], f"{path}: coasting")]
    return nodes, lifetimes, coasting


def read_nuke(folder):
    tracks = {}
    for name in sorted(os.listdir(folder)):
        m = re.fullmatch(r"track_([0-9]{2,})\.txt", name)
        if m and name == "track_%02d.txt" % int(m.group(1)):
            tracks[str(int(m.group(1)))] = read_nuke_tracker(os.path.join(folder, name))
        elif name != "tracks.nk":
            raise Bad(f"{folder}: unexpected file {name!r}")
    nodes, lifetimes, coasting = read_nuke_script(os.path.join(folder, "tracks.nk"))
    return {"tracks": tracks, "nodes": nodes, "lifetimes": lifetimes, "coasting": coasting}


def main(argv):
    try:
        if argv[1] == "csv":
            result = read_csv(argv[2], argv[3])
        elif argv[1] == "json":
            result = read_json(argv[2])
        elif argv[1] == "ae-keyframes":
            result = read_ae_keyframes(argv[2])
        elif argv[1] == "nuke":
            result = read_nuke(argv[2])
        else:
            raise Bad(f"unknown form {argv[1]!r}")
    except (Bad, KeyError, ValueError, OSError, IndexError) as e:
        print(f"export_readback: {type(e).__name__}: {e}", file=sys.stderr)
        return 1
    json.dump(result, sys.stdout)
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
