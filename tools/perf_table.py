#!/usr/bin/env python3
"""Runs vantrel_bench once (or reads its JSON output) and prints the
performance tables of docs/performance.md: per-stage medians at 720p, 1080p
and 4K, the cost per megapixel, the ratios ours / memcpy and ours / OpenCV,
and the speed goals (each a ratio with its limit, met or not), every ratio
taken from the same run.

    tools/perf_table.py [--bench build/release/bench/vantrel_bench]
                        [--repetitions 5] [--min-time 0.2] [--json saved.json] [--save out.json]
                        [--second-pass]
"""
import argparse
import json
import subprocess
import sys
import tempfile

SIZES = [(1280, 720), (1920, 1080), (3840, 2160)]
FMT16 = 0x36316561
FMT32 = 0x32336561

# (label, ours template, OpenCV template); {W} {H} are the frame size.
SIZED_ROWS = [
    ("memcpy of the frame (floor)", "BM_FrameMemcpy/{W}/{H}", None),
    ("memcpy of a 16-bit frame", "BM_FrameMemcpyDeep/w:{W}/h:{H}/bits:16", None),
    ("memcpy of a float frame", "BM_FrameMemcpyDeep/w:{W}/h:{H}/bits:32", None),
    ("Smart render, default settings, 8-bit", "BM_SmartRender/w:{W}/h:{H}/bits:8", "BM_CvPipeline/{W}/{H}"),
    ("Smart render, default settings, 16-bit", "BM_SmartRender/w:{W}/h:{H}/bits:16", None),
    ("Smart render, default settings, float", "BM_SmartRender/w:{W}/h:{H}/bits:32", None),
    ("OpenCV pipeline with all its threads", None, "BM_CvPipelineThreaded/{W}/{H}"),
    ("DownsampleToCells, Standard (scale 3)", "BM_DownsampleToCells/w:{W}/h:{H}/scale:3",
     "BM_CvResizeArea/w:{W}/h:{H}/scale:3"),
    ("DownsampleToCells, Extreme (scale 1)", "BM_DownsampleToCells/w:{W}/h:{H}/scale:1",
     "BM_CvResizeArea/w:{W}/h:{H}/scale:1"),
    ("Cell values, Luma Bright (Standard grid)", "BM_CellValues/w:{W}/h:{H}/mode:0", "BM_CvCvtColorGrey/{W}/{H}"),
    ("Cell values, Hue Range", "BM_CellValues/w:{W}/h:{H}/mode:10", None),
    ("Cell values, Edges", "BM_CellValues/w:{W}/h:{H}/mode:11", None),
    ("BoxBlurCells radius 1", "BM_BoxBlurCells/w:{W}/h:{H}/radius:1", "BM_CvBlur/w:{W}/h:{H}/radius:1"),
    ("BoxBlurCells radius 5", "BM_BoxBlurCells/w:{W}/h:{H}/radius:5", "BM_CvBlur/w:{W}/h:{H}/radius:5"),
    ("BoxBlurCells radius 10", "BM_BoxBlurCells/w:{W}/h:{H}/radius:10", "BM_CvBlur/w:{W}/h:{H}/radius:10"),
    ("Threshold (OpenCV only; ours is inside the maps)", None, "BM_CvThreshold/{W}/{H}"),
    ("LabelRegions, Standard mask", "BM_LabelRegions/w:{W}/h:{H}/quality:2",
     "BM_CvConnectedComponents/w:{W}/h:{H}/quality:2"),
    ("LabelRegions, Extreme mask", "BM_LabelRegions/w:{W}/h:{H}/quality:0",
     "BM_CvConnectedComponents/w:{W}/h:{H}/quality:0"),
    ("DetectBlobs, Standard", "BM_DetectBlobs/w:{W}/h:{H}/quality:2",
     "BM_CvConnectedComponents/w:{W}/h:{H}/quality:2"),
    ("DetectBlobs, Extreme", "BM_DetectBlobs/w:{W}/h:{H}/quality:0",
     "BM_CvConnectedComponents/w:{W}/h:{H}/quality:0"),
    ("DrawBlobGraphics 64, Rectangle", "BM_BlobGraphics64/w:{W}/h:{H}/style:0", None),
    ("DrawBlobGraphics 64, Rounded", "BM_BlobGraphics64/w:{W}/h:{H}/style:1", None),
    ("DrawBlobGraphics 64, Ellipse", "BM_BlobGraphics64/w:{W}/h:{H}/style:4", None),
    ("DrawBlobGraphics 64, Contour", "BM_BlobGraphics64/w:{W}/h:{H}/style:7", None),
    ("DrawConnections 64, Full Mesh", "BM_DrawConnections64/w:{W}/h:{H}/topology:2", None),
    ("DrawConnections 64, Delaunay", "BM_DrawConnections64/w:{W}/h:{H}/topology:5", None),
    ("DrawLabels 64", "BM_DrawLabels/{W}/{H}", None),
]
for mode, name in enumerate(["Invert", "Hue Rotate", "Posterize", "Blur", "Mosaic", "Block Shuffle",
                             "Diagonal Hatch", "Time Shift", "Glitch"], start=1):
    SIZED_ROWS.append((f"Region FX 64, {name}", f"BM_RegionEffects/w:{{W}}/h:{{H}}/mode:{mode}", None))
SIZED_ROWS += [
    ("ConvertToWorking8, 16-bit", f"BM_ConvertToWorking8/{{W}}/{{H}}/{FMT16}", None),
    ("ConvertToWorking8, float", f"BM_ConvertToWorking8/{{W}}/{{H}}/{FMT32}", None),
    ("WriteBackChanged, 16-bit", f"BM_WriteBackChanged/{{W}}/{{H}}/{FMT16}", None),
    ("WriteBackChanged, float", f"BM_WriteBackChanged/{{W}}/{{H}}/{FMT32}", None),
]

# Rows timed on 1080p only.
FIXED_ROWS = [
    ("TrackBlobs, 512 blobs", "BM_TrackBlobs", None),
    ("64 Rectangle boxes, thickness 1", "BM_Boxes64/thickness:1", "BM_CvBoxes64/thickness:1"),
    ("64 Rectangle boxes, thickness 3", "BM_Boxes64/thickness:3", "BM_CvBoxes64/thickness:3"),
    ("64 Ring markers, thickness 1", "BM_Rings64/thickness:1", "BM_CvRings64/thickness:1"),
    ("64 Ring markers, thickness 3", "BM_Rings64/thickness:3", "BM_CvRings64/thickness:3"),
    ("200 connection lines, thickness 1", "BM_Lines200/thickness:1", "BM_CvLines200/thickness:1"),
    ("200 connection lines, thickness 3", "BM_Lines200/thickness:3", "BM_CvLines200/thickness:3"),
    ("200 bare segments, thickness 1", "BM_Segments200/thickness:1", "BM_CvLines200/thickness:1"),
    ("200 bare segments, thickness 3", "BM_Segments200/thickness:3", "BM_CvLines200/thickness:3"),
    ("Full Mesh 64 (2016 lines, thickness 1)", "BM_DrawConnections64/w:1920/h:1080/topology:2",
     "BM_CvFullMesh64"),
    ("Detection, Luma Bright, Standard", "BM_DetectMode/w:1920/h:1080/quality:2/mode:0", None),
    ("Detection, Background, Standard", "BM_DetectMode/w:1920/h:1080/quality:2/mode:12", None),
    ("Detection, Luma Bright, Extreme", "BM_DetectMode/w:1920/h:1080/quality:0/mode:0", None),
    ("Detection, Background, Extreme", "BM_DetectMode/w:1920/h:1080/quality:0/mode:12", None),
    ("Learning one frame into the background, Standard", "BM_LearnBackground/quality:2", None),
    ("Learning one frame into the background, Extreme", "BM_LearnBackground/quality:0", None),
    ("Smart render, Luma Bright, frame 1", "BM_SmartRenderBackground/mode:0", None),
    ("Smart render, Background learned, frame 1 (model cached)", "BM_SmartRenderBackground/mode:12",
     None),
    ("Smart render, no tracking, frame 1", "BM_SmartRenderTracking/mode:0", None),
    ("Smart render, Frame To Frame tracking, frame 1", "BM_SmartRenderTracking/mode:1", None),
    ("Smart render, Persistent tracking, frame 1 (state cached)", "BM_SmartRenderTracking/mode:2",
     None),
]
# Each Blob Filters control away from its default (bench/detect_bench.cpp), 1080p.
FILTERS = ["none", "Ignore Edge Blobs", "areas in percent", "shape filters", "Merge Distance",
           "Hysteresis", "ROI", "weighted centroids"]
for quality, qname in ((2, "Standard"), (0, "Extreme")):
    for index, name in enumerate(FILTERS):
        FIXED_ROWS.append((f"DetectBlobs {qname}, filter: {name}",
                           f"BM_DetectBlobFilters/filter:{index}/quality:{quality}", None))


# The benchmarks the second pass's targets read (tools/perf_table.py --second-pass).
SECOND_PASS_FILTER = ("BM_FrameMemcpy/|BM_FrameMemcpyDeep/w:3840|BM_SmartRender/w:(1920|3840)|"
                      "BM_DrawConnections64/w:1920/h:1080/topology:2|BM_CvFullMesh64|"
                      "Rings64|Lines200|Segments200|BM_DetectMode|BM_LearnBackground|"
                      "BM_SmartRenderBackground|BM_SmartRenderTracking/|BM_DetectBlobFilters")


def run_bench(binary, repetitions, min_time, save, only=None):
    out = save or tempfile.mktemp(suffix=".json")
    command = [binary, f"--benchmark_repetitions={repetitions}", f"--benchmark_min_time={min_time}",
               "--benchmark_report_aggregates_only=true",
               f"--benchmark_out={out}", "--benchmark_out_format=json"]
    if only:
        command.append(f"--benchmark_filter={only}")
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return out


def medians(path):
    with open(path) as f:
        data = json.load(f)
    result = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name", "median") != "median":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        result[b.get("run_name", b["name"])] = b["real_time"] * scale  # milliseconds
    return data.get("context", {}), result


def fmt(ms):
    if ms is None:
        return "-"
    return f"{ms:.3f}" if ms < 10 else f"{ms:.1f}"


def ratio(a, b):
    return f"{a / b:.2f}" if a is not None and b else "-"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", default="build/release/bench/vantrel_bench")
    ap.add_argument("--repetitions", type=int, default=5)
    ap.add_argument("--min-time", type=float, default=0.2, help="seconds per repetition")
    ap.add_argument("--json", help="read this benchmark JSON instead of running")
    ap.add_argument("--save", help="keep the benchmark JSON here")
    ap.add_argument("--second-pass", action="store_true",
                    help="run only the benchmarks of the second pass's targets (rows of other "
                         "stages stay empty)")
    args = ap.parse_args()
    only = SECOND_PASS_FILTER if args.second_pass else None
    path = args.json or run_bench(args.bench, args.repetitions, args.min_time, args.save, only)
    context, m = medians(path)
    get = lambda t, w, h: m.get(t.format(W=w, H=h)) if t else None

    print(f"Machine: {context.get('num_cpus', '?')} CPUs at {context.get('mhz_per_cpu', '?')} MHz, "
          f"load {context.get('load_avg', '?')}; medians in ms")
    print()
    print("| Stage | 720p | 1080p | 4K | ms/Mpx (1080p) | x memcpy 720p | x memcpy 1080p | x memcpy 4K |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for label, ours, _ in SIZED_ROWS:
        if ours is None:
            continue
        cells = [get(ours, w, h) for w, h in SIZES]
        floors = [m.get(f"BM_FrameMemcpy/{w}/{h}") for w, h in SIZES]
        per_mpx = cells[1] / (1920 * 1080 / 1e6) if cells[1] is not None else None
        print(f"| {label} | " + " | ".join(fmt(c) for c in cells) + f" | {fmt(per_mpx)} | " +
              " | ".join(ratio(c, f) for c, f in zip(cells, floors)) + " |")
    for label, ours, _ in FIXED_ROWS:
        c = m.get(ours)
        print(f"| {label} (1080p) | - | {fmt(c)} | - | - | - | {ratio(c, m.get('BM_FrameMemcpy/1920/1080'))} | - |")
    print()
    print("| Stage | ours 720p | OpenCV 720p | ratio | ours 1080p | OpenCV 1080p | ratio | ours 4K | OpenCV 4K | ratio |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for label, ours, cv in SIZED_ROWS:
        if cv is None:
            continue
        parts = []
        for w, h in SIZES:
            a, b = get(ours, w, h), get(cv, w, h)
            parts += [fmt(a), fmt(b), ratio(a, b)]
        print(f"| {label} | " + " | ".join(parts) + " |")
    for label, ours, cv in FIXED_ROWS:
        if cv is None:
            continue
        a, b = m.get(ours), m.get(cv)
        print(f"| {label} | - | - | - | {fmt(a)} | {fmt(b)} | {ratio(a, b)} | - | - | - |")
    print()

    def target(text, value, limit, at_most=True):
        ok = value is not None and (value <= limit if at_most else value >= limit)
        shown = "-" if value is None else f"{value:.2f}"
        print(f"| {text} | {shown} | {'<=' if at_most else '>='} {limit} | {'met' if ok else 'NOT met'} |")

    def r(a, b):
        return a / b if a is not None and b else None

    print("| Target | measured | wanted | |")
    print("|---|---:|---:|---|")
    render8 = m.get("BM_SmartRender/w:1920/h:1080/bits:8")
    target("smart render 1080p / memcpy 1080p", r(render8, m.get("BM_FrameMemcpy/1920/1080")), 4)
    target("OpenCV pipeline 1080p / smart render 1080p", r(m.get("BM_CvPipeline/1920/1080"), render8), 5, False)
    target("DetectBlobs Extreme 4K / connectedComponentsWithStats 4K",
           r(m.get("BM_DetectBlobs/w:3840/h:2160/quality:0"),
             m.get("BM_CvConnectedComponents/w:3840/h:2160/quality:0")), 0.5)
    for w, h in SIZES:
        target(f"DownsampleToCells Standard {w}x{h} / memcpy",
               r(m.get(f"BM_DownsampleToCells/w:{w}/h:{h}/scale:3"), m.get(f"BM_FrameMemcpy/{w}/{h}")), 2)
    for label, ours, cv in FIXED_ROWS[1:7]:
        target(f"{label}: ours / OpenCV", r(m.get(ours), m.get(cv)), 1)
    target("smart render float 4K / 8-bit 4K", r(m.get("BM_SmartRender/w:3840/h:2160/bits:32"),
                                                    m.get("BM_SmartRender/w:3840/h:2160/bits:8")), 2.5)
    floor32 = m.get("BM_FrameMemcpyDeep/w:3840/h:2160/bits:32")

    # The second pass's targets, every ratio from this run.
    print()
    print("| Second-pass target | measured | wanted | |")
    print("|---|---:|---:|---|")
    render8_4k = m.get("BM_SmartRender/w:3840/h:2160/bits:8")
    for bits in (16, 32):
        deep = m.get(f"BM_SmartRender/w:3840/h:2160/bits:{bits}")
        copy = m.get(f"BM_FrameMemcpyDeep/w:3840/h:2160/bits:{bits}")
        floor = render8_4k + 2 * copy if render8_4k is not None and copy is not None else None
        name = "16-bit" if bits == 16 else "float"
        target(f"1. {name} render 4K / (8-bit render 4K + 2 x {name} frame copy)", r(deep, floor), 1)
    target("3. Full Mesh 64, 1080p / OpenCV's 2016 antialiased lines",
           r(m.get("BM_DrawConnections64/w:1920/h:1080/topology:2"), m.get("BM_CvFullMesh64")), 1)
    for label, ours, cv in (FIXED_ROWS[3], FIXED_ROWS[5], FIXED_ROWS[7]):
        target(f"4. {label}: ours / OpenCV", r(m.get(ours), m.get(cv)), 2)
    for quality, qname in ((2, "Standard"), (0, "Extreme")):
        luma = m.get(f"BM_DetectMode/w:1920/h:1080/quality:{quality}/mode:0")
        background = m.get(f"BM_DetectMode/w:1920/h:1080/quality:{quality}/mode:12")
        learn = m.get(f"BM_LearnBackground/quality:{quality}")
        target(f"5. Background detection / Luma Bright detection, 1080p {qname}",
               r(background, luma), 1.5)
        both = background + learn if background is not None and learn is not None else None
        print(f"| (5. Background detection + learning the frame / Luma Bright detection, "
              f"{qname}: {ratio(both, luma)}) | | | |")
    target("5. render with a learned background / Luma Bright render, 1080p",
           r(m.get("BM_SmartRenderBackground/mode:12"), m.get("BM_SmartRenderBackground/mode:0")),
           1.5)
    target("5. Persistent tracking render / Frame To Frame render, warm cache",
           r(m.get("BM_SmartRenderTracking/mode:2"), m.get("BM_SmartRenderTracking/mode:1")), 1.05)
    print()
    print(f"Float 4K bound: one memcpy of the float frame / 8-bit smart render = "
          f"{ratio(floor32, m.get('BM_SmartRender/w:3840/h:2160/bits:8'))}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
