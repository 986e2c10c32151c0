#!/usr/bin/env bash
# Compares what two builds of the renderer write, for a change that must
# leave every output byte the same: params and params --json, the built-in
# demo in every shipped preset (its decoded frames), the demo's track file,
# blob list, mattes and every export format.
#
# Usage: tools/code_shape/compare_outputs.sh OLD_VANTREL OLD_PLUGIN NEW_VANTREL NEW_PLUGIN [WORK]
# Prints one line per output, "same" or "DIFFERS", and exits 1 when any differs.
set -euo pipefail
old="$1" oldPlugin="$2" new="$3" newPlugin="$4"
work="${5:-$(mktemp -d)}"
cd "$(dirname "$0")/../.."
presets="$PWD/presets"
mkdir -p "$work/old" "$work/new"
status=0

run() {  # side command...
    local side="$1"; shift
    local program plugin
    if [ "$side" = old ]; then program="$old" plugin="$oldPlugin"; else program="$new" plugin="$newPlugin"; fi
    (cd "$work/$side" && "$program" "$@" --plugin "$plugin")
}

same() {  # name: compares work/old/name with work/new/name
    if cmp -s "$work/old/$1" "$work/new/$1"; then echo "same     $1"; else echo "DIFFERS  $1"; status=1; fi
}

for side in old new; do
    run "$side" params > "$work/$side/params.txt"
    run "$side" params --json > "$work/$side/params.json"
done
same params.txt
same params.json

for preset in "$presets"/*.json; do
    name=$(basename "$preset" .json)
    for side in old new; do
        run "$side" demo "demo_$name.mp4" --preset "$preset" -q -y
        ffmpeg -v error -i "$work/$side/demo_$name.mp4" -f rawvideo -pix_fmt rgb24 - |
            md5sum > "$work/$side/demo_$name.frames"
    done
    same "demo_$name.frames"
done

# The demo's clean footage, then the analysis commands on it.
for side in old new; do
    run "$side" demo plate.mp4 --set "Overlay Opacity=0" -q -y
    run "$side" track plate.mp4 -o tracks.jsonl --preset "$presets/tracker.json" -q -y
    run "$side" blobs plate.mp4 -o blobs.json --preset "$presets/patrol.json" -q -y
    run "$side" blobs plate.mp4 -o blobs.csv --format csv --preset "$presets/tracker.json" -q -y
    run "$side" blobs plate.mp4 -o background.json --set "Detection Mode=Background" -q -y
    run "$side" mattes plate.mp4 "mattes.%04d.exr" --frames 0:9 --preset "$presets/tracker.json" -q -y
    for format in csv json ae-keyframes ae-script nuke; do
        mkdir -p "$work/$side/export_$format"
        (cd "$work/$side" && "$( [ "$side" = old ] && echo "$old" || echo "$new")" export tracks.jsonl \
            --format "$format" -o "export_$format/$( [ "$format" = ae-script ] && echo out.jsx || echo out)" -y)
    done
    run "$side" render plate.mp4 data.mp4 --data data.csv --preset "$presets/tracker.json" -q -y
    ffmpeg -v error -i "$work/$side/data.mp4" -f rawvideo -pix_fmt rgb24 - | md5sum > "$work/$side/data.frames"
    (cd "$work/$side" && find mattes.*.exr export_* data*.csv -type f | sort | xargs md5sum) > "$work/$side/files.md5"
done
for f in tracks.jsonl blobs.json blobs.csv background.json data.frames files.md5; do same "$f"; done
exit $status
