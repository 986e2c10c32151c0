#!/usr/bin/env bash
# Renders the README stills of the presets designed on real footage, each
# on a frame of the footage it was designed on (Debian's opencv-doc and
# python3-skimage), 640 pixels wide, to docs/presets/NAME-footage.jpg.
# Usage: tools/detection_eval/render_stills.sh   (after a release build)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
vantrel="$root/build/release/vantrel/vantrel"
opencv=/usr/share/doc/opencv-doc
skimage=/usr/lib/python3/dist-packages/skimage/data
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$root/docs/presets"

# INPUT PRESET FRAME: one rendered frame, scaled to 640 pixels wide.
still() {
    "$vantrel" render "$1" "$scratch/$2.png" --preset "$root/presets/$2.json" \
        --frames "$3:$3" --force --quiet
    ffmpeg -v error -y -i "$scratch/$2.png" -vf scale=640:-2:flags=lanczos -q:v 4 \
        "$root/docs/presets/$2-footage.jpg"
    echo "docs/presets/$2-footage.jpg"
}

still "$opencv/examples/data/vtest.avi" patrol 180
gunzip -c "$opencv/opencv4/html/cup.mp4.gz" > "$scratch/cup.mp4"
still "$scratch/cup.mp4" silhouette 100
# The coins photo is 384 pixels wide: doubled first, so the HUD is drawn at
# the still's size (the preset's areas are in percent of the frame).
ffmpeg -v error -y -i "$skimage/coins.png" -vf scale=768:-2:flags=lanczos "$scratch/coins.png"
still "$scratch/coins.png" spotlight 0
