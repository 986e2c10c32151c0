#!/usr/bin/python3
"""The tracking benchmark end to end on one short scene: the generator, the
scorer, the OpenCV baseline and a Vantrel preset run, and their scores are
in range and agree with each other.

Usage: track_bench_smoke.py BUILD_DIR   (exit 77: skipped, with the reason)
"""

import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOLS = os.path.join(ROOT, "tools", "detection_eval")
sys.path.insert(0, TOOLS)
SKIP = 77
FRAMES = 24


def skip(reason):
    print("skipped: " + reason)
    sys.exit(SKIP)


def main():
    build = sys.argv[1]
    try:
        import numpy  # noqa: F401
        import PIL  # noqa: F401
    except ImportError:
        skip("python3-numpy and python3-pil are needed")
    import make_scenes
    scene = next(s for s in make_scenes.SCENES if s["name"] == "coins_gravel")
    for path in (make_scenes.SKIMAGE + "/gravel.png", make_scenes.SKIMAGE + "/coins.png"):
        if not os.path.exists(path):
            skip("%s is missing (Debian package python3-skimage)" % path)
    cv_baseline = os.path.join(build, "tools", "cv_baseline", "cv_baseline")
    if not os.path.exists(cv_baseline):
        skip("cv_baseline was not built (OpenCV, Debian package libopencv-dev, is missing)")
    mot_score = os.path.join(build, "tools", "track_eval", "mot_score")

    def score(truth, hypotheses):
        out = subprocess.run([mot_score, truth, hypotheses], capture_output=True, text=True,
                             check=True).stdout
        return json.loads(out)

    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    with tempfile.TemporaryDirectory(prefix="track_bench_smoke_") as work:
        folder = os.path.join(work, "scene")
        make_scenes.render_scene(scene, folder, FRAMES)
        truth_path = os.path.join(folder, "truth.json")
        with open(truth_path) as f:
            truth = json.load(f)
        check(len(truth["frames"]) == FRAMES, "one truth entry per frame")
        check(sum(len(f["objects"]) for f in truth["frames"].values()) > FRAMES,
              "several objects per frame")
        check(all(os.path.exists(os.path.join(folder, "frame_%04d.png" % n))
                  for n in range(FRAMES)), "every frame written")

        # The truth scored against itself, and against itself with the ids of
        # two objects swapped half way.
        perfect = {"frames": {k: [[o["id"]] + o["box"] for o in f["objects"]]
                              for k, f in truth["frames"].items()}}
        swapped = json.loads(json.dumps(perfect))
        for k, boxes in swapped["frames"].items():
            if int(k) >= FRAMES // 2:
                for b in boxes:
                    b[0] = {1: 2, 2: 1}.get(b[0], b[0])
        for name, hyp in (("perfect", perfect), ("swapped", swapped)):
            with open(os.path.join(work, name + ".json"), "w") as f:
                json.dump(hyp, f)
        s = score(truth_path, os.path.join(work, "perfect.json"))
        check(s["mota"] == 1.0 and s["idf1"] == 1.0 and s["precision"] == 1.0 and
              s["recall"] == 1.0 and s["idSwitches"] == 0, "the truth scores 1: %s" % s)
        s = score(truth_path, os.path.join(work, "swapped.json"))
        both = sum(1 for b in perfect["frames"][str(FRAMES // 2)] if b[0] in (1, 2))
        check(s["idSwitches"] == both and s["recall"] == 1.0 and s["idf1"] < 1.0,
              "swapped ids are id switches: %s" % s)

        # The whole driver: a preset, a --set run with the plate, the baseline.
        results = os.path.join(work, "results.json")
        subprocess.run([sys.executable, os.path.join(TOOLS, "track_bench.py"), "--build", build,
                        "--scenes", "coins_gravel", "--frames", str(FRAMES), "--presets",
                        "patrol", "--set", "Detection Mode=Background", "--set",
                        "Threshold=10", "--quick", "--no-timing", "--jobs", "2", "--work",
                        os.path.join(work, "bench"), "--json", results], check=True,
                       stdout=subprocess.DEVNULL)
        with open(results) as f:
            r = json.load(f)["coins_gravel"]
        runs = [r["presets"]["patrol"], r["set"], r["plate"], r["cv_tuned"]["scores"],
                r["cv_shared"]]
        for x in runs:
            check(x["mota"] <= 1.0 and 0.0 <= x["idf1"] <= 1.0 and
                  0.0 <= x["precision"] <= 1.0 and 0.0 <= x["recall"] <= 1.0 and
                  x["trueObjects"] == s["trueObjects"], "scores in range: %s" % x)
        # Its model learns from frame 0 on, so a short scene keeps early misses.
        check(r["cv_tuned"]["scores"]["recall"] > 0.5 and r["cv_tuned"]["scores"]["mota"] > 0.2,
              "the baseline finds the coins: %s" % r["cv_tuned"]["scores"])
        # A run of the baseline with its tuned setting scores what the search said.
        settings = r["cv_tuned"]["settings"]
        hyp = os.path.join(work, "cv.json")
        command = [cv_baseline, "run", os.path.join(folder, "frame_%04d.png"), "-o", hyp]
        for key, option in (("method", "--method"), ("history", "--history"),
                            ("threshold", "--threshold"), ("kernel", "--kernel"),
                            ("minArea", "--min-area"), ("maxDistance", "--max-distance"),
                            ("coast", "--coast"), ("confirm", "--confirm")):
            command += [option, str(settings[key])]
        subprocess.run(command, check=True)
        check(score(truth_path, hyp) == r["cv_tuned"]["scores"],
              "the baseline's run scores what its search found")
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
