#!/usr/bin/python3
"""Makes the ground-truth tracking scenes: real objects cut out of real photos
moving over real background photos, from Debian's opencv-doc and
python3-skimage.

Every object is an ellipse cut out of a photo (the ellipse inscribed in a
stated box: a hand box of coins.json or smarties.json, or a region of
fruits.jpg, astronaut.png, chelsea.png or coffee.png given below), scaled,
and moved along a scripted path (key frames, straight between them: a
repeated position is a stop, a change of spacing a change of speed).
Objects are drawn in list order, later ones on top; an occluder (a strip cut
out of another photo) is drawn above all of them. After compositing, each
frame gets the scene's events in this order: a global gain (light steps and
per-frame flicker), Gaussian sensor noise, and JPEG re-encoding.

Truth per frame: for each object, the box of its pixels left visible (inside
the frame, not covered by an object above it or the occluder). An object
with at least half of its pixels visible is an object the tracker must find
("objects": id and box); one with fewer but some visible is neither wanted
nor wrong ("ignore": its box).

Output, per scene, in OUT/NAME/: frame_0000.png ..., plate.png (the
background and the occluder without the objects, before any event: the
clean plate), truth.json
({"width","height","frames":{"N":{"objects":[{"id","box"}],"ignore":[box]}}},
boxes [x0, y0, x1, y1] in pixels, x1 and y1 one past the last pixel).
Deterministic: every random draw comes from the scene's own seed.

Usage: make_scenes.py OUT [--scenes a,b] [--frames N] [--list]
"""

import argparse
import io
import json
import os
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
OPENCV = "/usr/share/doc/opencv-doc/examples/data"
SKIMAGE = "/usr/lib/python3/dist-packages/skimage/data"
WIDTH, HEIGHT = 320, 240


def photo(path):
    if not os.path.exists(path):
        raise FileNotFoundError("%s is missing: install the Debian package %s" % (
            path, "opencv-doc" if path.startswith(OPENCV) else "python3-skimage"))
    return np.asarray(Image.open(path).convert("RGB"), dtype=np.float32)


def hand_boxes(name):
    with open(os.path.join(HERE, name)) as f:
        return json.load(f)["frames"]["0"]["objects"]


# Regions of photos (source box [x0, y0, x1, y1]): the inscribed ellipse is
# the object.
COINS = [(SKIMAGE + "/coins.png", b) for b in hand_boxes("coins.json")]
SWEETS = [(OPENCV + "/smarties.png", b) for b in hand_boxes("smarties.json")]
FRUIT = [
    (OPENCV + "/fruits.jpg", [355, 125, 505, 290]),   # lime
    (OPENCV + "/fruits.jpg", [335, 285, 512, 470]),   # lemon
    (OPENCV + "/fruits.jpg", [0, 290, 100, 470]),     # kiwi
    (OPENCV + "/fruits.jpg", [120, 110, 320, 420]),   # orange slice
    (OPENCV + "/fruits.jpg", [160, 0, 340, 80]),      # red cabbage
    (OPENCV + "/fruits.jpg", [0, 100, 90, 250]),      # cheese
]
FACES = [
    (SKIMAGE + "/astronaut.png", [160, 20, 260, 150]),  # the astronaut's face
    (SKIMAGE + "/chelsea.png", [80, 20, 320, 250]),     # the cat's head
    (SKIMAGE + "/coffee.png", [140, 40, 470, 330]),     # the cup from above
]


def cut_out(source, box, size):
    """(RGB, mask) of the ellipse inscribed in box, scaled to size pixels wide."""
    image = photo(source)
    x0, y0, x1, y1 = box
    patch = Image.fromarray(image[y0:y1, x0:x1].astype(np.uint8))
    height = max(4, int(round(size * (y1 - y0) / float(x1 - x0))))
    rgb = np.asarray(patch.resize((size, height), Image.LANCZOS), dtype=np.float32)
    yy, xx = np.mgrid[0:height, 0:size]
    mask = (((xx + 0.5 - size / 2.0) / (size / 2.0)) ** 2 +
            ((yy + 0.5 - height / 2.0) / (height / 2.0)) ** 2) <= 1.0
    return rgb, mask


def background(source, box=None):
    image = Image.fromarray(photo(source).astype(np.uint8))
    if box:
        image = image.crop(box)
    return np.asarray(image.resize((WIDTH, HEIGHT), Image.LANCZOS), dtype=np.float32)


def position(path, frame):
    """Centre on a path of (frame, x, y) key frames; None outside it."""
    if frame < path[0][0] or frame > path[-1][0]:
        return None
    for (f0, x0, y0), (f1, x1, y1) in zip(path, path[1:]):
        if f0 <= frame <= f1:
            t = 0.0 if f1 == f0 else (frame - f0) / float(f1 - f0)
            return x0 + t * (x1 - x0), y0 + t * (y1 - y0)
    return path[-1][1], path[-1][2]


def obj(region, size, path):
    return {"region": region, "size": size, "path": path}


# The scenes. held_out: not to be used for tuning any setting that is meant
# to work on footage it has not seen (score them, never fit to them).
SCENES = [
    {"name": "coins_gravel", "held_out": False, "seed": 11,
     "what": "8 coins over gravel: crossings, two stops, noise",
     "background": (SKIMAGE + "/gravel.png", None),
     "noise": 3.0,
     "objects": [
         obj(COINS[0], 30, [(0, -20, 60), (40, 120, 60), (70, 120, 60), (119, 340, 60)]),
         obj(COINS[5], 34, [(0, 340, 70), (119, -20, 70)]),
         obj(COINS[8], 28, [(5, 40, -20), (60, 60, 120), (119, 80, 260)]),
         obj(COINS[12], 30, [(0, 200, 260), (50, 200, 150), (90, 200, 150), (119, 210, -20)]),
         obj(COINS[16], 32, [(10, 260, 200), (119, 40, 200)]),
         obj(COINS[18], 36, [(0, 60, 200), (119, 280, 120)]),
         obj(COINS[21], 30, [(20, -20, 140), (119, 340, 100)]),
         obj(COINS[23], 30, [(0, 160, 30), (60, 260, 30), (119, 160, 30)]),
     ]},
    {"name": "sweets_pillar", "held_out": True, "seed": 12,
     "what": "9 sweets past a pillar over a coffee photo: occlusion, crossings, noise",
     "background": (SKIMAGE + "/coffee.png", None),
     "occluder": (OPENCV + "/building.jpg", [400, 0, 440, 600], [150, 0, 178, 240]),
     "noise": 2.0,
     "objects": [obj(SWEETS[i], 26, [(s, -20, 30 + 22 * i), (s + 100, 340, 30 + 22 * i)])
                 for i, s in enumerate([0, 5, 10, 3, 8, 14, 1, 19, 6])],
     },
    {"name": "fruit_board", "held_out": False, "seed": 13,
     "what": "6 fruit over a circuit board: speed changes, a +12 % light step, flicker",
     "background": (OPENCV + "/board.jpg", None),
     "gain_steps": [(60, 1.12)], "flicker": 0.02, "noise": 2.0,
     "objects": [
         obj(FRUIT[0], 40, [(0, 40, 50), (30, 80, 50), (45, 200, 50), (119, 260, 60)]),
         obj(FRUIT[1], 42, [(0, 280, 190), (60, 160, 190), (75, 60, 190), (119, 40, 140)]),
         obj(FRUIT[2], 30, [(0, 160, 120), (40, 160, 120), (119, 300, 120)]),
         obj(FRUIT[3], 36, [(10, -30, 130), (119, 250, 200)]),
         obj(FRUIT[4], 44, [(0, 260, 30), (119, 60, 110)]),
         obj(FRUIT[5], 24, [(30, 100, 260), (119, 120, 20)]),
     ]},
    {"name": "faces_grass", "held_out": True, "seed": 14,
     "what": "3 faces and a cup over grass: long stops, JPEG quality 40",
     "background": (SKIMAGE + "/grass.png", None),
     "jpeg": 40, "noise": 1.5,
     "objects": [
         obj(FACES[0], 40, [(0, 60, 60), (40, 60, 60), (80, 200, 80), (119, 200, 80)]),
         obj(FACES[1], 54, [(0, 250, 170), (30, 160, 170), (90, 160, 170), (119, 60, 170)]),
         obj(FACES[2], 46, [(20, 340, 60), (70, 250, 60), (119, 250, 60)]),
         obj(SWEETS[3], 26, [(0, 20, 200), (119, 300, 20)]),
     ]},
    {"name": "coins_brick", "held_out": False, "seed": 15,
     "what": "7 coins over brick: speed changes, crossings, flicker, noise, JPEG quality 60",
     "background": (SKIMAGE + "/brick.png", None),
     "flicker": 0.04, "noise": 4.0, "jpeg": 60,
     "objects": [
         obj(COINS[1], 30, [(0, -20, 40), (20, 40, 40), (30, 160, 40), (119, 340, 40)]),
         obj(COINS[3], 30, [(0, 340, 90), (60, 250, 90), (70, 100, 90), (119, -20, 90)]),
         obj(COINS[6], 28, [(0, 100, -20), (119, 160, 260)]),
         obj(COINS[9], 32, [(0, 220, 260), (119, 120, -20)]),
         obj(COINS[13], 30, [(10, 40, 200), (119, 300, 200)]),
         obj(COINS[17], 36, [(0, 300, 150), (50, 250, 150), (119, 20, 150)]),
         obj(COINS[20], 30, [(30, 160, 150), (119, 160, 150)]),
     ]},
    {"name": "market_home", "held_out": True, "seed": 16,
     "what": "fruit and sweets over a living room: many crossings, a -12 % light step, "
             "an occluder, noise",
     "background": (OPENCV + "/home.jpg", None),
     "occluder": (OPENCV + "/board.jpg", [300, 0, 360, 480], [230, 0, 262, 240]),
     "gain_steps": [(70, 0.88)], "noise": 3.0,
     "objects": [
         obj(FRUIT[0], 32, [(0, -20, 60), (119, 340, 180)]),
         obj(FRUIT[1], 34, [(0, 340, 60), (119, -20, 180)]),
         obj(FRUIT[3], 30, [(0, 160, -20), (119, 160, 260)]),
         obj(SWEETS[0], 24, [(0, 40, 120), (119, 300, 120)]),
         obj(SWEETS[4], 24, [(0, 300, 30), (40, 200, 120), (119, 40, 200)]),
         obj(SWEETS[7], 24, [(15, 40, 30), (119, 290, 220)]),
     ]},
]


def render_scene(scene, out, frames):
    rng = np.random.RandomState(scene["seed"])
    plate = background(*scene["background"])
    cut = [cut_out(o["region"][0], o["region"][1], o["size"]) for o in scene["objects"]]
    occluder = None
    if "occluder" in scene:
        source, box, place = scene["occluder"]
        strip = Image.fromarray(photo(source).astype(np.uint8)).crop(box)
        occluder = (np.asarray(strip.resize((place[2] - place[0], place[3] - place[1]),
                                            Image.LANCZOS), dtype=np.float32), place)
    os.makedirs(out, exist_ok=True)
    still = plate.copy()
    if occluder:
        pixels, (x0, y0, x1, y1) = occluder
        still[y0:y1, x0:x1] = pixels
    Image.fromarray(still.astype(np.uint8)).save(os.path.join(out, "plate.png"))
    truth = {}
    for frame in range(frames):
        image = plate.copy()
        owner = np.full((HEIGHT, WIDTH), -1, dtype=np.int32)  # top object per pixel
        full_area = []
        for index, (o, (rgb, mask)) in enumerate(zip(scene["objects"], cut)):
            full_area.append(int(mask.sum()))
            centre = position(o["path"], frame)
            if centre is None:
                continue
            h, w = mask.shape
            left = int(round(centre[0] - w / 2.0))
            top = int(round(centre[1] - h / 2.0))
            fx0, fy0 = max(0, left), max(0, top)
            fx1, fy1 = min(WIDTH, left + w), min(HEIGHT, top + h)
            if fx0 >= fx1 or fy0 >= fy1:
                continue
            m = mask[fy0 - top:fy1 - top, fx0 - left:fx1 - left]
            region = image[fy0:fy1, fx0:fx1]
            region[m] = rgb[fy0 - top:fy1 - top, fx0 - left:fx1 - left][m]
            owner[fy0:fy1, fx0:fx1][m] = index
        if occluder:
            pixels, (x0, y0, x1, y1) = occluder
            image[y0:y1, x0:x1] = pixels
            owner[y0:y1, x0:x1] = -1
        objects, ignore = [], []
        for index in range(len(scene["objects"])):
            ys, xs = np.nonzero(owner == index)
            if len(xs) == 0:
                continue
            box = [int(xs.min()), int(ys.min()), int(xs.max()) + 1, int(ys.max()) + 1]
            if 2 * len(xs) >= full_area[index]:
                objects.append({"id": index + 1, "box": box})
            else:
                ignore.append(box)
        truth[str(frame)] = {"objects": objects, "ignore": ignore}

        gain = 1.0
        for start, factor in scene.get("gain_steps", []):
            if frame >= start:
                gain *= factor
        if scene.get("flicker"):
            gain *= 1.0 + scene["flicker"] * rng.uniform(-1.0, 1.0)
        image = image * gain
        if scene.get("noise"):
            image = image + rng.normal(0.0, scene["noise"], image.shape)
        picture = Image.fromarray(np.clip(np.round(image), 0, 255).astype(np.uint8))
        if scene.get("jpeg"):
            encoded = io.BytesIO()
            picture.save(encoded, format="JPEG", quality=scene["jpeg"])
            encoded.seek(0)
            picture = Image.open(encoded).convert("RGB")
        picture.save(os.path.join(out, "frame_%04d.png" % frame))
    with open(os.path.join(out, "truth.json"), "w") as f:
        json.dump({"width": WIDTH, "height": HEIGHT, "frames": truth}, f)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out", nargs="?")
    parser.add_argument("--scenes", help="comma-separated names (default: all)")
    parser.add_argument("--frames", type=int, default=120, help="frames per scene")
    parser.add_argument("--list", action="store_true", help="print the scene list as JSON")
    args = parser.parse_args()
    if args.list:
        print(json.dumps([{k: s[k] for k in ("name", "held_out", "what")} for s in SCENES]))
        return 0
    if not args.out:
        parser.error("OUT is required")
    names = args.scenes.split(",") if args.scenes else [s["name"] for s in SCENES]
    for scene in SCENES:
        if scene["name"] in names:
            render_scene(scene, os.path.join(args.out, scene["name"]), args.frames)
    return 0


if __name__ == "__main__":
    sys.exit(main())
