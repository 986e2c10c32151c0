#!/usr/bin/python3
"""Tracking benchmark: Vantrel's presets and a given setting against an
independent OpenCV baseline, on ground-truth scenes and hand-boxed clips.

Scenes: the synthetic scenes of make_scenes.py (real cut-outs over real
photos, made at run time into a scratch folder) and the real clips boxed by
hand in REAL_CLIPS (tree.avi and Megamind.avi of opencv-doc). Each scene
says whether it is held out: held-out scenes are scored, never used to tune
a setting meant for footage it has not seen.

Runs, per scene:
- every shipped preset, through `vantrel blobs INPUT --format json` with
  persistent ids (Track IDs on, Track Mode Persistent; the preset's own
  tracking settings kept); the boxes shown are the blobs listed (a lost
  track, coasting unseen, is not shown);
- the --set list given (the "Vantrel --set" column), and the same with the
  scene's clean plate (--plate; synthetic scenes only);
- the OpenCV baseline (cv_baseline): its grid search tuned per scene, and
  the one setting of the grid with the best mean MOTA over all the scenes.

Scores (mot_score; tools/track_eval/box_scores.h): MOTA, IDF1, id switches,
precision, recall; a hypothesis and a true object pair when their boxes
overlap by an intersection over union of at least 0.3. Hand-boxed clips are
scored on their boxed frames only.

Timing: milliseconds per frame of one run over each scene (Vantrel with the
--set list, or the best preset when none is given; the baseline with its
per-scene setting), on all cores and on one (taskset -c 0): the wall time
of the whole run less that of a run of the first frame alone (start-up),
over the frames between. A synthetic scene is timed on its frames as an
uncompressed video (ffmpeg, rawvideo bgr24: the same pixels), so that
reading PNG files does not swamp the detection.

Usage: track_bench.py [--build DIR] [--set N=V ...] [--presets a,b]
                      [--scenes a,b] [--frames N] [--quick] [--work DIR]
                      [--no-timing] [--json FILE]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import make_scenes  # noqa: E402

# The real clips boxed by hand; held_out as for the synthetic scenes.
REAL_CLIPS = [
    {"name": "tree_hand", "labels": "tree_hand.json", "held_out": False},
    {"name": "megamind", "labels": "megamind.json", "held_out": True},
]
PRESETS = ["auto", "moving", "patrol", "spotlight", "silhouette", "showcase", "tracker", "surveillance",
           "blueprint", "glitch", "comet", "constellation"]
PERSISTENT_IDS = ["Track IDs=on", "Track Mode=Persistent"]


def run(command, cpu_one=False):
    """(stdout, seconds) of a command; raises with its error output."""
    if cpu_one:
        command = ["taskset", "-c", "0"] + command
    start = time.monotonic()
    done = subprocess.run(command, capture_output=True, text=True, check=False)
    seconds = time.monotonic() - start
    if done.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(command), done.stderr.strip()[-2000:]))
    return done.stdout, seconds


class Bench:
    def __init__(self, args):
        self.args = args
        build = args.build
        self.vantrel = os.path.join(build, "vantrel", "vantrel")
        self.mot_score = os.path.join(build, "tools", "track_eval", "mot_score")
        self.cv_baseline = os.path.join(build, "tools", "cv_baseline", "cv_baseline")
        for tool in (self.vantrel, self.mot_score):
            if not os.path.exists(tool):
                raise FileNotFoundError("%s is missing: build %s first" % (tool, build))
        self.has_baseline = os.path.exists(self.cv_baseline)

    def vantrel_command(self, scene, preset, sets, plate):
        command = [self.vantrel, "blobs", scene["input"], "--format", "json",
                   "--frames", "0:%d" % scene["last"], "--quiet"]
        if preset:
            command += ["--preset", os.path.join(self.args.presets_dir, preset + ".json")]
        for item in PERSISTENT_IDS + sets:
            command += ["--set", item]
        if plate:
            command += ["--plate", scene["plate"]]
        return command

    def score(self, scene, hypotheses, tag):
        path = os.path.join(self.args.work, "%s.%s.hyp.json" % (scene["name"], tag))
        with open(path, "w") as f:
            json.dump(hypotheses, f)
        out, _ = run([self.mot_score, scene["truth"], path])
        return json.loads(out)

    def run_vantrel(self, scene, preset, sets, plate=False):
        out, seconds = run(self.vantrel_command(scene, preset, sets, plate))
        frames = {}
        for f in json.loads(out)["frames"]:
            frames[str(f["frame"])] = [[b["id"], b["x0"], b["y0"], b["x1"], b["y1"]]
                                       for b in f["blobs"] if b.get("state", "confirmed") !=
                                       "lost"]
        tag = (preset or "set") + (".plate" if plate else "")
        return self.score(scene, {"frames": frames}, tag), seconds

    def baseline_search(self, scenes):
        command = [self.cv_baseline, "search", "--jobs", str(self.args.jobs)]
        if self.args.quick:
            command.append("--quick")
        for s in scenes:
            command += ["--scene", s["name"], s["cv_input"], s["truth"]]
        out, _ = run(command)
        return json.loads(out)

    def baseline_command(self, scene, settings):
        command = [self.cv_baseline, "run", scene["cv_input"], "--last-frame", str(scene["last"])]
        for key, option in (("method", "--method"), ("history", "--history"),
                            ("threshold", "--threshold"), ("kernel", "--kernel"),
                            ("minArea", "--min-area"), ("maxDistance", "--max-distance"),
                            ("coast", "--coast"), ("confirm", "--confirm")):
            command += [option, str(settings[key])]
        return command + ["-o", os.path.join(self.args.work, scene["name"] + ".cv.hyp.json")]


def make_scene_list(args):
    """The scenes to score, made or unpacked into args.work."""
    halves = {"tuning": False, "held-out": True}
    half = halves.get(args.scenes)
    wanted = args.scenes.split(",") if args.scenes and half is None else None

    def chosen(name, held_out):
        return held_out == half if half is not None else not wanted or name in wanted

    scenes = []
    for s in make_scenes.SCENES:
        if not chosen(s["name"], s["held_out"]):
            continue
        folder = os.path.join(args.work, s["name"])
        make_scenes.render_scene(s, folder, args.frames)
        pattern = os.path.join(folder, "frame_%04d.png")
        scenes.append({"name": s["name"], "held_out": s["held_out"], "what": s["what"],
                       "input": pattern, "cv_input": pattern,
                       "truth": os.path.join(folder, "truth.json"),
                       "plate": os.path.join(folder, "plate.png"), "last": args.frames - 1})
    for clip in REAL_CLIPS:
        if not chosen(clip["name"], clip["held_out"]):
            continue
        with open(os.path.join(HERE, clip["labels"])) as f:
            labels = json.load(f)
        if not os.path.exists(labels["path"]):
            raise FileNotFoundError("%s is missing: install the Debian package %s" % (
                labels["path"], labels["package"]))
        last = max(int(k) for k in labels["frames"])
        scenes.append({"name": clip["name"], "held_out": clip["held_out"],
                       "what": labels["what"], "input": labels["path"],
                       "cv_input": labels["path"],
                       "truth": os.path.join(HERE, clip["labels"]), "plate": None,
                       "last": last})
    return scenes


def timing_input(scene, work):
    """The clip a scene is timed on: an image sequence as uncompressed video
    (the same pixels; decoding a PNG costs more than detecting on it), a
    video as it is."""
    if not scene["input"].endswith(".png") or not shutil.which("ffmpeg"):
        return scene["input"]
    video = os.path.join(work, scene["name"] + ".raw.avi")
    if not os.path.exists(video):
        run(["ffmpeg", "-v", "error", "-y", "-framerate", "25", "-i", scene["input"],
             "-c:v", "rawvideo", "-pix_fmt", "bgr24", video])
    return video


def cell(s):
    return "%.2f / %.2f" % (s["mota"], s["idf1"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"),
                        help="build folder holding vantrel, mot_score and cv_baseline")
    parser.add_argument("--presets-dir", default=os.path.join(ROOT, "presets"))
    parser.add_argument("--presets", default=",".join(PRESETS), help="'' for none")
    parser.add_argument("--set", action="append", default=[],
                        help="a Vantrel setting NAME=VALUE of the --set column (repeat)")
    parser.add_argument("--scenes", help="comma-separated scene names, or 'tuning' or "
                        "'held-out' for one half (default: all)")
    parser.add_argument("--frames", type=int, default=120, help="frames per synthetic scene")
    parser.add_argument("--quick", action="store_true", help="a small baseline grid")
    parser.add_argument("--jobs", type=int, default=6, help="threads of the baseline search")
    parser.add_argument("--work", help="scratch folder, kept (default: a temporary one)")
    parser.add_argument("--no-timing", action="store_true")
    parser.add_argument("--json", help="write every score to this file too")
    args = parser.parse_args()

    keep = bool(args.work)
    if not keep:
        args.work = tempfile.mkdtemp(prefix="track_bench_")
    os.makedirs(args.work, exist_ok=True)
    try:
        bench = Bench(args)
        scenes = make_scene_list(args)
        presets = [p for p in args.presets.split(",") if p]
        results = {}
        for s in scenes:
            r = results[s["name"]] = {"presets": {}, "seconds": {}}
            for p in presets:
                r["presets"][p], r["seconds"][p] = bench.run_vantrel(s, p, [])
            if args.set:
                r["set"], r["seconds"]["set"] = bench.run_vantrel(s, None, args.set)
                if s["plate"]:
                    r["plate"], _ = bench.run_vantrel(s, None, args.set, plate=True)
        if bench.has_baseline:
            search = bench.baseline_search(scenes)
            for entry in search["perScene"]:
                results[entry["scene"]]["cv_tuned"] = entry
            for entry in search["shared"]["scores"]:
                results[entry["scene"]]["cv_shared"] = entry["scores"]
            shared_settings = search["shared"]["settings"]

        print("| scene | held out | best shipped preset (MOTA / IDF1, id switches) | "
              "Vantrel --set | Vantrel --set + clean plate | OpenCV tuned | "
              "OpenCV, one setting for all |")
        print("|---|---|---|---|---|---|---|")
        for s in scenes:
            r = results[s["name"]]
            best = None
            if r["presets"]:
                best = max(r["presets"], key=lambda p: (r["presets"][p]["mota"],
                                                       r["presets"][p]["idf1"]))
                r["best"] = best
            row = [s["name"], "yes" if s["held_out"] else "no",
                   "%s %s (%d)" % (best, cell(r["presets"][best]),
                                   r["presets"][best]["idSwitches"]) if best else "-",
                   cell(r["set"]) if "set" in r else "-",
                   cell(r["plate"]) if "plate" in r else "-",
                   cell(r["cv_tuned"]["scores"]) if "cv_tuned" in r else "-",
                   cell(r["cv_shared"]) if "cv_shared" in r else "-"]
            print("| " + " | ".join(row) + " |")

        print("\nEvery run: MOTA / IDF1 / id switches / precision / recall\n")
        columns = presets + (["--set"] if args.set else []) + \
            (["--set + plate"] if args.set else []) + \
            (["OpenCV tuned", "OpenCV one setting"] if bench.has_baseline else [])
        print("| scene | " + " | ".join(columns) + " |")
        print("|---|" + "---|" * len(columns))
        for s in scenes:
            r = results[s["name"]]
            runs = [r["presets"][p] for p in presets]
            if args.set:
                runs += [r["set"], r.get("plate")]
            if bench.has_baseline:
                runs += [r["cv_tuned"]["scores"], r["cv_shared"]]
            print("| %s | " % s["name"] + " | ".join(
                "-" if x is None else "%.2f / %.2f / %d / %.2f / %.2f" % (
                    x["mota"], x["idf1"], x["idSwitches"], x["precision"], x["recall"])
                for x in runs) + " |")

        if bench.has_baseline:
            print("\nOpenCV per-scene settings:")
            for s in scenes:
                print("- %s: %s" % (s["name"], json.dumps(results[s["name"]]["cv_tuned"]
                                                          ["settings"])))
            print("- one setting for all: %s" % json.dumps(shared_settings))

        if not args.no_timing and bench.has_baseline:
            # Milliseconds per frame: the run over the scene less a run of its
            # first frame alone (start-up, plug-in loading, first decode), over
            # the frames between; the least of three tries each.
            print("\n| scene | frames | Vantrel all cores (ms/frame) | Vantrel one core | "
                  "OpenCV all cores | OpenCV one core | OpenCV / Vantrel (all, one) |")
            print("|---|---|---|---|---|---|---|")
            for s in scenes:
                r = results[s["name"]]
                sets = args.set
                preset = None if sets else r.get("best")
                settings = r["cv_tuned"]["settings"]

                def per_frame(make, one):
                    whole = min(run(make(s["last"]), one)[1] for _ in range(3))
                    first = min(run(make(0), one)[1] for _ in range(3))
                    return 1000.0 * max(0.0, whole - first) / max(1, s["last"])

                timed = dict(s, input=timing_input(s, args.work))
                timed["cv_input"] = timed["input"]

                def vantrel(last):
                    return bench.vantrel_command(dict(timed, last=last), preset, sets, False)

                def opencv(last):
                    return bench.baseline_command(dict(timed, last=last), settings)

                times = [per_frame(vantrel, one) for one in (False, True)]
                times += [per_frame(opencv, one) for one in (False, True)]
                r["timing_ms_per_frame"] = times
                ratios = "%.1fx, %.1fx" % (times[2] / max(times[0], 1e-9),
                                           times[3] / max(times[1], 1e-9))
                print("| %s | %d | %.2f | %.2f | %.2f | %.2f | %s |" % tuple(
                    [s["name"], s["last"] + 1] + times + [ratios]))
        if args.json:
            with open(args.json, "w") as f:
                json.dump(results, f, indent=1)
    finally:
        if not keep:
            shutil.rmtree(args.work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
