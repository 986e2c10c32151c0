#!/usr/bin/env bash
# Frames per second and peak memory of `vantrel render --jobs N` on a
# 1920x1080 PNG sequence of the benchmark scene, for N = 1, 2, 4, 8 (those
# the machine has cores for), and the same at twice the sequence length to
# show that memory follows the frame window, not the sequence.
#   bench/jobs_scaling.sh [BUILD_DIR] [FRAMES]
set -euo pipefail
build=${1:-build/release}
frames=${2:-48}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/in2"
"$build/bench/vantrel_scene_frames" "$work/in" "$frames"
"$build/bench/vantrel_scene_frames" "$work/in2" $((frames * 2))
cores=$(nproc)
printf '| jobs | frames | seconds | fps | fps / (N x one-job fps) | peak RSS MB |\n|---:|---:|---:|---:|---:|---:|\n'
base=""
for n in 1 2 4 8; do
    [ "$n" -le "$cores" ] || continue
    for input in in in2; do
        count=$frames
        [ "$input" = in2 ] && count=$((frames * 2))
        rm -rf "$work/out" && mkdir -p "$work/out"
        /usr/bin/time -v "$build/vantrel/vantrel" render -q -y --jobs "$n" \
            "$work/$input/scene.%04d.png" "$work/out/out.%04d.png" 2> "$work/time.txt"
        secs=$(awk -F': ' '/Elapsed \(wall clock\)/ {split($2, t, ":"); s = 0; for (i = 1; i <= length(t); i++) s = s * 60 + t[i]; print s}' "$work/time.txt")
        rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2 / 1024}' "$work/time.txt")
        fps=$(awk -v c="$count" -v s="$secs" 'BEGIN {printf "%.2f", c / s}')
        if [ "$input" = in ] && [ -z "$base" ]; then base=$fps; fi
        scale=$(awk -v f="$fps" -v b="$base" -v n="$n" 'BEGIN {printf "%.2f", f / (n * b)}')
        printf '| %s | %s | %s | %s | %s | %s |\n' "$n" "$count" "$secs" "$fps" "$scale" "$rss"
    done
done
