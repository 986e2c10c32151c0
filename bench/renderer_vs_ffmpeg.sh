#!/usr/bin/env bash
# The renderer against FFmpeg on 1080p H.264 clips, in one run:
#   - H.264 out: `vantrel render clip.mp4 out.mp4` (default look and
#     --preset showcase) against `ffmpeg -i clip.mp4 -c:v libx264 -crf 16
#     -pix_fmt yuv420p out.mp4` given the renderer's other settings too
#     (vantrel/video_io.cpp: libx264 preset medium, CRF 16, high profile,
#     4:2:0, the index moved to the front), and against a plain decode
#     (`-f null`), the floor of any transcode;
#   - PNG out: `vantrel render clip.mp4 out.%04d.png` against
#     `ffmpeg -i clip.mp4 -pix_fmt rgba out.%04d.png` (the same RGBA files),
#     with the files' total size;
#   - --jobs 1, 2, 4, 8 on a 1920x1080 PNG sequence (PNG in and out).
# Clips are made here: testsrc2 (synthetic) and the OpenCV sample vtest.avi
# scaled to 1080p (a real scene; opencv-doc), 300 frames each.
#   bench/renderer_vs_ffmpeg.sh [BUILD_DIR] [BEFORE_BUILD_DIR] [ROUNDS]
# BEFORE_BUILD_DIR (optional) is another build's folder (vantrel/vantrel and
# lib/Vantrel.so), timed in the same rounds; each figure is the best of
# ROUNDS (default 2) runs, the programs taking turns. SECTIONS (default
# "h264 png jobs") picks the tables to make.
set -euo pipefail
sections=" ${SECTIONS:-h264 png jobs} "
build=${1:-build/release}
before=${2:-}
rounds=${3:-2}
frames=300
pngFrames=$frames
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sample=/usr/share/doc/opencv-doc/examples/data/vtest.avi

ffmpeg -v error -f lavfi -i testsrc2=size=1920x1080:rate=30 -frames:v $frames \
    -c:v libx264 -crf 16 -pix_fmt yuv420p "$work/synthetic.mp4"
clips=(synthetic)
if [ -f "$sample" ]; then
    ffmpeg -v error -i "$sample" -vf scale=1920:1080:flags=bicubic -frames:v $frames \
        -c:v libx264 -crf 16 -pix_fmt yuv420p "$work/real.mp4"
    clips+=(real)
fi

seconds() {  # wall time of a command, its output discarded
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2> "$work/err.txt" || { cat "$work/err.txt" >&2; return 1; }
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN {printf "%.2f", b - a}'
}
best() {  # best of $rounds runs of a command
    local b="" s
    for _ in $(seq "$rounds"); do
        s=$(seconds "$@")
        if [ -z "$b" ] || awk -v s="$s" -v b="$b" 'BEGIN {exit !(s < b)}'; then b=$s; fi
    done
    echo "$b"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

after=("$build/vantrel/vantrel" render -q -y)
old=()
[ -n "$before" ] && old=("$before/vantrel/vantrel" render -q -y --plugin "$before/lib/Vantrel.so")

if [[ $sections == *" h264 "* ]]; then
echo "## H.264 in, H.264 out ($frames frames, 1920x1080; seconds, best of $rounds)"
echo
if [ -n "$before" ]; then
    printf '| clip | decode only | ffmpeg transcode | look | before | after | before / ffmpeg | after / ffmpeg |\n'
    printf '|---|---:|---:|---|---:|---:|---:|---:|\n'
else
    printf '| clip | decode only | ffmpeg transcode | look | vantrel | vantrel / ffmpeg |\n'
    printf '|---|---:|---:|---|---:|---:|\n'
fi
for clip in "${clips[@]}"; do
    in="$work/$clip.mp4"
    decode=$(best ffmpeg -v error -i "$in" -f null -)
    ff=$(best ffmpeg -v error -y -i "$in" -c:v libx264 -preset medium -crf 16 -profile:v high \
        -pix_fmt yuv420p -movflags +faststart "$work/ff.mp4")
    for look in default showcase; do
        preset=()
        [ "$look" = showcase ] && preset=(--preset showcase)
        now=$(best "${after[@]}" "${preset[@]}" "$in" "$work/v.mp4")
        if [ -n "$before" ]; then
            was=$(best "${old[@]}" "${preset[@]}" "$in" "$work/b.mp4")
            printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$clip" "$decode" "$ff" "$look" \
                "$was" "$now" "$(ratio "$was" "$ff")" "$(ratio "$now" "$ff")"
        else
            printf '| %s | %s | %s | %s | %s | %s |\n' "$clip" "$decode" "$ff" "$look" "$now" \
                "$(ratio "$now" "$ff")"
        fi
    done
done

echo
fi

if [[ $sections == *" png "* ]]; then
echo "## H.264 in, PNG sequence out ($pngFrames frames, 1920x1080 RGBA; seconds, best of $rounds; MB written)"
echo
printf '| clip | ffmpeg | MB | vantrel (level) | seconds | MB | vantrel / ffmpeg |\n'
printf '|---|---:|---:|---|---:|---:|---:|\n'
megabytes() { du -sm "$1" | awk '{print $1}'; }
for clip in "${clips[@]}"; do
    in="$work/$clip.mp4"
    rm -rf "$work/png" && mkdir "$work/png"
    ff=$(best ffmpeg -v error -y -i "$in" -frames:v $pngFrames -pix_fmt rgba "$work/png/f.%04d.png")
    ffSize=$(megabytes "$work/png")
    runs=("after:fast" "after:balanced" "after:small")
    [ -n "$before" ] && runs=("before:(before, 6)" "${runs[@]}")
    for run in "${runs[@]}"; do
        who=${run%%:*}
        level=${run#*:}
        rm -rf "$work/png" && mkdir "$work/png"
        if [ "$who" = before ]; then
            s=$(best "${old[@]}" --frames 0:$((pngFrames - 1)) "$in" "$work/png/f.%04d.png")
        else
            s=$(best "${after[@]}" --png-compression "$level" --frames 0:$((pngFrames - 1)) "$in" \
                "$work/png/f.%04d.png")
        fi
        printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$clip" "$ff" "$ffSize" "$level" "$s" \
            "$(megabytes "$work/png")" "$(ratio "$s" "$ff")"
    done
done

echo
fi

if [[ $sections == *" jobs "* ]]; then
echo "## --jobs N on a 1920x1080 PNG sequence (96 frames of the benchmark scene, PNG out)"
echo
# fps: the renderer's own summary (frames over the time from the start of the
# render to the last file written, so without the program's start-up: loading the
# plug-in and the libraries, about a second on a busy machine); wall: the
# whole run. Best of $rounds each.
mkdir -p "$work/seq"
"$build/bench/vantrel_scene_frames" "$work/seq" 96
printf '| jobs | wall seconds | fps | fps / one-job fps |\n|---:|---:|---:|---:|\n'
base=""
for n in 1 2 4 8; do
    [ "$n" -le "$(nproc)" ] || continue
    bestFps=""
    bestWall=""
    for _ in $(seq "$rounds"); do
        rm -rf "$work/out" && mkdir "$work/out"
        start=$(date +%s.%N)
        "$build/vantrel/vantrel" render -y --jobs "$n" "$work/seq/scene.%04d.png" \
            "$work/out/o.%04d.png" 2> "$work/summary.txt" > /dev/null
        wall=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN {printf "%.2f", b - a}')
        fps=$(tr '\r' '\n' < "$work/summary.txt" | sed -n 's/.*s (\([0-9.]*\) fps).*/\1/p' | tail -1)
        if [ -z "$bestFps" ] || awk -v f="$fps" -v b="$bestFps" 'BEGIN {exit !(f > b)}'; then
            bestFps=$fps
            bestWall=$wall
        fi
    done
    [ -z "$base" ] && base=$bestFps
    printf '| %s | %s | %s | %s |\n' "$n" "$bestWall" "$bestFps" "$(ratio "$bestFps" "$base")"
done
fi
