#!/usr/bin/env python3
"""Scores presets against hand-made boxes on real footage from Debian packages.

Each data set is a JSON file beside this script: the installed file it reads
("package", "path"; a .gz is unpacked to a temporary folder first), and per
sampled frame the boxes of the objects that should be found ("objects") and
of the regions where a box is neither wanted nor wrong ("ignore": objects cut
by the frame edge, or hidden too much to count). Boxes are [x0, y0, x1, y1]
in pixels.

The frames 0 .. the last annotated one go through `vantrel blobs --format
json` with each preset, so looks that read earlier frames (Motion, Track IDs,
persistent tracks) see the clip as a render would. On every annotated frame:

- a detected box D and an object box O match when the centre of D lies
  inside O, the centre of O lies inside D, and their intersection is at
  least a quarter of their union (so a box over two people side by side
  matches neither, and a frame-sized background box matches nothing);
- an object is found once when exactly one detected box matches it;
- the frame is right when every object in it is found once;
- a detected box is spurious when it matches no object and its centre lies
  in no ignore box.

Per data set and preset it prints: right frames / annotated frames, objects
found once / objects, and spurious boxes per annotated frame (--markdown:
one row a preset, "right · found once · spurious" in each data set's column).

Usage: detection_eval.py [--vantrel PATH] [--presets-dir DIR] [--markdown]
                         [--sets a.json,b.json] [--presets p1,p2] [--set N=V ...]
"""

import argparse
import gzip
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# The data sets, in table order.
SETS = ["vtest_people.json", "cup_bottle.json", "coins.json", "smarties.json"]
# The new looks and the ones shipped before them.
NEW_PRESETS = ["patrol", "spotlight", "silhouette"]
OLD_PRESETS = ["showcase", "tracker", "surveillance", "blueprint", "glitch", "comet",
               "constellation"]


# Least intersection over union of a matching pair.
MIN_OVERLAP = 0.25


def centre(box):
    return ((box[0] + box[2]) / 2.0, (box[1] + box[3]) / 2.0)


def inside(point, box):
    return box[0] <= point[0] <= box[2] and box[1] <= point[1] <= box[3]


def area(box):
    return max(0, box[2] - box[0]) * max(0, box[3] - box[1])


def overlap(a, b):
    """Intersection over union."""
    common = area([max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3])])
    union = area(a) + area(b) - common
    return common / float(union) if union > 0 else 0.0


def matches(detected, obj):
    return (inside(centre(detected), obj) and inside(centre(obj), detected) and
            overlap(detected, obj) >= MIN_OVERLAP)


def score_frame(detected, objects, ignore):
    """(right, found once, spurious) of one frame."""
    found_once = 0
    for obj in objects:
        if sum(1 for d in detected if matches(d, obj)) == 1:
            found_once += 1
    spurious = 0
    for d in detected:
        if any(matches(d, obj) for obj in objects):
            continue
        if any(inside(centre(d), region) for region in ignore):
            continue
        spurious += 1
    return found_once == len(objects), found_once, spurious


def input_file(data_set, scratch):
    """The installed file a data set reads, unpacked when compressed."""
    path = data_set["path"]
    if not os.path.exists(path):
        raise FileNotFoundError(
            "%s is missing: install the Debian package %s" % (path, data_set["package"]))
    if not path.endswith(".gz"):
        return path
    unpacked = os.path.join(scratch, os.path.basename(path)[:-3])
    if not os.path.exists(unpacked):
        with gzip.open(path, "rb") as src, open(unpacked, "wb") as dst:
            shutil.copyfileobj(src, dst)
    return unpacked


def detect(vantrel, media, last_frame, preset, sets):
    """{frame index: [boxes]} from vantrel blobs over frames 0..last_frame."""
    command = [vantrel, "blobs", media, "--format", "json", "--frames", "0:%d" % last_frame]
    if preset:
        command += ["--preset", preset]
    for item in sets:
        command += ["--set", item]
    run = subprocess.run(command, capture_output=True, text=True, check=False)
    if run.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(command), run.stderr.strip()))
    frames = json.loads(run.stdout)["frames"]
    return {f["frame"]: [[b["x0"], b["y0"], b["x1"], b["y1"]] for b in f["blobs"]]
            for f in frames}


def score(vantrel, data_set, media, preset, sets):
    annotated = {int(k): v for k, v in data_set["frames"].items()}
    boxes = detect(vantrel, media, max(annotated), preset, sets)
    right = found = objects = spurious = 0
    for index, truth in sorted(annotated.items()):
        ok, once, extra = score_frame(boxes.get(index, []), truth["objects"],
                                      truth.get("ignore", []))
        right += ok
        found += once
        objects += len(truth["objects"])
        spurious += extra
    return {"frames": len(annotated), "right": right, "found": found, "objects": objects,
            "spurious": spurious / float(len(annotated))}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--vantrel", default=os.path.join(ROOT, "build/release/vantrel/vantrel"))
    parser.add_argument("--presets-dir", default=os.path.join(ROOT, "presets"))
    parser.add_argument("--sets", default=",".join(SETS))
    parser.add_argument("--presets", default=",".join(NEW_PRESETS + OLD_PRESETS),
                        help="preset names in presets/, or paths; 'none' for the defaults")
    parser.add_argument("--set", action="append", default=[], help="extra --set for vantrel")
    parser.add_argument("--markdown", action="store_true", help="print a Markdown table")
    args = parser.parse_args()

    rows = []
    scratch = tempfile.mkdtemp(prefix="detection_eval_")
    try:
        for set_name in args.sets.split(","):
            path = set_name if os.path.isabs(set_name) else os.path.join(HERE, set_name)
            with open(path) as f:
                data_set = json.load(f)
            media = input_file(data_set, scratch)
            for name in args.presets.split(","):
                if name == "none":
                    preset = None
                elif os.path.exists(name):
                    preset = name
                else:
                    preset = os.path.join(args.presets_dir, name + ".json")
                result = score(args.vantrel, data_set, media, preset, args.set)
                rows.append((os.path.basename(path)[:-5], name, result))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    if args.markdown:
        # One row a preset, one column a data set.
        set_names = list(dict.fromkeys(r[0] for r in rows))
        preset_names = list(dict.fromkeys(r[1] for r in rows))
        cells = {(r[0], r[1]): r[2] for r in rows}
        print("| preset | " + " | ".join(set_names) + " |")
        print("|---|" + "---|" * len(set_names))
        for name in preset_names:
            line = []
            for set_name in set_names:
                r = cells[(set_name, name)]
                line.append("%d/%d · %d/%d · %.1f" % (r["right"], r["frames"], r["found"],
                                                     r["objects"], r["spurious"]))
            print("| `%s` | " % name + " | ".join(line) + " |")
    else:
        for set_name, name, r in rows:
            print("%-14s %-14s right %2d/%-2d  found once %3d/%-3d  spurious/frame %5.1f" % (
                set_name, name, r["right"], r["frames"], r["found"], r["objects"],
                r["spurious"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
