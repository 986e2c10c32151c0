#!/usr/bin/python3
"""Latency of vantrel preview's frame route on a real clip.

Starts `vantrel preview CLIP [--preset P]`, shows a frame (as the page
does when it scrubs there), then changes a detection control (Threshold)
and times the answer of the frame with the new value, at each frame asked
for, several times; prints a table row per frame (median, 95th percentile,
the cold first showing). Time is the route's answer as the page receives
it (the RGBA bytes over the loopback), not the page's drawing.

  bench/preview_latency.py --vantrel build/x/vantrel/vantrel --clip clip.mp4 \\
      --preset patrol --frames 50,400,790 --changes 7
"""
import argparse
import http.client
import json
import signal
import statistics
import subprocess
import time
import urllib.parse


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vantrel", required=True)
    parser.add_argument("--clip", required=True)
    parser.add_argument("--preset", default="")
    parser.add_argument("--frames", default="50,400,790")
    parser.add_argument("--changes", type=int, default=7)
    parser.add_argument("--control", default="Detection/Threshold")
    parser.add_argument("--memory", default="")
    args = parser.parse_args()
    command = [args.vantrel, "preview", args.clip] + (["--preset", args.preset] if args.preset else [])
    command += ["--memory", args.memory] if args.memory else []
    process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True, start_new_session=True)
    try:
        url = urllib.parse.urlparse(process.stdout.readline().split("open ", 1)[1].strip())
        token = urllib.parse.parse_qs(url.query)["t"][0]
        connection = http.client.HTTPConnection(url.hostname, url.port, timeout=120)
        counter = [0]

        def ask(index, values, exact):
            counter[0] += 1
            body = json.dumps({"frame": index, "request": counter[0], "tab": "bench", "values": values,
                               "exact": exact})
            connection.request("POST", "/api/frame", body, {"Content-Type": "application/json",
                                                             "X-Vantrel-Token": token})
            response = connection.getresponse()
            response.read()
            assert response.status == 200, response.status
            return response.getheader("X-Draft") == "1"

        def frame(index, values):
            """(ms to the first frame shown, ms to the exact frame), as the page asks."""
            start = time.perf_counter()
            draft = ask(index, values, False)
            shown = (time.perf_counter() - start) * 1000.0
            if draft:
                ask(index, values, True)
            return shown, (time.perf_counter() - start) * 1000.0

        connection.request("GET", "/api/info", headers={"X-Vantrel-Token": token})
        info = json.loads(connection.getresponse().read())
        values = info["values"]
        base = values.get(args.control, 10)
        print("| frame | cold scrub: shown / exact | change: shown, median | 95th pct | "
              "change: exact, median | 95th pct | changes |")
        print("|---|---|---|---|---|---|---|")
        step = 0
        for index in [int(f) for f in args.frames.split(",")]:
            cold = frame(index, values)
            shown, exact = [], []
            for i in range(args.changes):
                step += 1
                values = dict(values, **{args.control: base + step})
                a, b = frame(index, values)
                shown.append(a)
                exact.append(b)

            def p95(samples):
                samples = sorted(samples)
                return samples[min(len(samples) - 1, int(round(0.95 * (len(samples) - 1))))]
            print("| %d | %.0f / %.0f ms | %.0f ms | %.0f ms | %.0f ms | %.0f ms | %d |" % (
                index, cold[0], cold[1], statistics.median(shown), p95(shown),
                statistics.median(exact), p95(exact), len(shown)))
            values = dict(values, **{args.control: base})
    finally:
        process.send_signal(signal.SIGTERM)
        process.wait(10)


if __name__ == "__main__":
    main()
