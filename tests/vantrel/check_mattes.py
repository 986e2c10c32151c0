#!/usr/bin/env python3
"""Reads Cryptomatte ID-matte files back through OpenImageIO and checks them
against what a test expects, independently of the program that wrote them.

Usage: check_mattes.py EXPECTED.json   (file names in it are relative to it)

EXPECTED.json: {"layer": "CryptoObject", "ranks": 6, "preview": false, "frames": [
    {"file": "m.0000.exr", "width": W, "height": H,
     "objects": {"track00": {"squares": [[x0, y0, x1, y1], ...]}   # exact pixels
                 "track01": {"area": N}}}]}                         # pixel count

Checked in every file: the channel names (the preview and the ranks, all
32-bit float), the metadata under the key made from the layer name's hash,
a manifest naming exactly the expected objects with ids recomputed here
(MurmurHash3_32 written anew below, exponent clamped to 1..254), rank 0
holding each object's id with coverage 1 on exactly its pixels, every other
pixel and rank 0, the preview (when written) with red 0 everywhere.
Then every object's matte is decoded as two kinds of readers decode it,
each exactly 1 on the object's pixels and 0 elsewhere:
  - by name: the channel groups <layer>00, <layer>01, ... only;
  - by prefix: every channel group whose name starts with the layer's name
    (the preview <layer>.RGB too), as some readers select them.
A group is read as id/coverage pairs, (R, G) then (B, A), a missing
channel as 0. Prints one line per failure and exits 1, or a summary and
exits 0.
"""
import json
import os
import struct
import sys

import numpy as np
import OpenImageIO as oiio


def murmur3_32(data: bytes, seed: int = 0) -> int:
    mask = 0xFFFFFFFF

    def rotl(v, r):
        return ((v << r) | (v >> (32 - r))) & mask

    def scramble(k):
        return (rotl((k * 0xCC9E2D51) & mask, 15) * 0x1B873593) & mask

    h = seed & mask
    whole = len(data) // 4
    for i in range(whole):
        h ^= scramble(int.from_bytes(data[4 * i:4 * i + 4], "little"))
        h = (rotl(h, 13) * 5 + 0xE6546B64) & mask
    tail = data[4 * whole:]
    if tail:
        h ^= scramble(int.from_bytes(tail, "little"))
    h ^= len(data) & mask
    h ^= h >> 16
    h = (h * 0x85EBCA6B) & mask
    h ^= h >> 13
    h = (h * 0xC2B2AE35) & mask
    h ^= h >> 16
    return h


def id_bits(name: str) -> int:
    h = murmur3_32(name.encode("utf-8"))
    exponent = min(max((h >> 23) & 0xFF, 1), 254)
    return (h & 0x807FFFFF) | (exponent << 23)


def reader_groups(channel_names, layer, rule):
    """The channel groups a reader takes as ranks, in name order: by "name"
    exactly <layer>NN, by "prefix" every group whose name starts with the
    layer's."""
    groups = {}
    for c in channel_names:
        group, _, part = c.rpartition(".")
        if rule == "name":
            taken = group[:len(layer)] == layer and len(group) == len(layer) + 2 and \
                group[len(layer):].isdigit()
        else:
            taken = group.startswith(layer)
        if taken:
            groups.setdefault(group, {})[part] = c
    return [groups[g] for g in sorted(groups)]


def decode_matte(pixels, bits, index, groups, wanted):
    """The coverage a reader adds up for the id `wanted`: each group's
    (R, G) and (B, A) pairs, a missing channel read as 0."""
    shape = pixels.shape[:2]
    matte = np.zeros(shape, dtype=np.float64)
    zero_bits = np.zeros(shape, dtype=np.uint32)
    zero = np.zeros(shape, dtype=np.float32)
    for group in groups:
        for id_part, cover_part in (("R", "G"), ("B", "A")):
            ids = bits[:, :, index[group[id_part]]] if id_part in group else zero_bits
            cover = pixels[:, :, index[group[cover_part]]] if cover_part in group else zero
            matte += np.where(ids == wanted, cover, 0.0)
    return matte


# Published MurmurHash3_x86_32 values: the reader's hash is checked first.
KNOWN = [(b"", 0, 0), (b"", 1, 0x514E28B7), (b"", 0xFFFFFFFF, 0x81F16F39),
         (b"\x21\x43\x65\x87", 0, 0xF55B516B), (b"\x21\x43\x65", 0, 0x7E4A8634),
         (b"\x21", 0, 0x72661CF4), (b"Hello, world!", 0x9747B28C, 0x24884CBA)]


def main() -> int:
    for data, seed, want in KNOWN:
        if murmur3_32(data, seed) != want:
            print(f"check_mattes: own MurmurHash3 is wrong for {data!r}")
            return 1
    expected_path = sys.argv[1]
    base = os.path.dirname(os.path.abspath(expected_path))
    with open(expected_path) as f:
        expected = json.load(f)
    layer = expected["layer"]
    ranks = expected["ranks"]
    key = "%08x" % murmur3_32(layer.encode())
    key = key[:7]
    preview = expected.get("preview", False)
    channels = [f"{layer}.R", f"{layer}.G", f"{layer}.B"] if preview else []
    for group in range(ranks // 2):
        channels += [f"{layer}{group:02d}.{c}" for c in "RGBA"]

    failures = []
    objects_seen = 0

    def fail(where, text):
        failures.append(f"{where}: {text}")

    for frame in expected["frames"]:
        where = frame["file"]
        image = oiio.ImageInput.open(os.path.join(base, frame["file"]))
        if image is None:
            fail(where, "cannot be opened: " + oiio.geterror())
            continue
        spec = image.spec()
        if (spec.width, spec.height) != (frame["width"], frame["height"]):
            fail(where, f"is {spec.width}x{spec.height}")
        if sorted(spec.channelnames) != sorted(channels):
            fail(where, f"channels {list(spec.channelnames)}")
            continue
        formats = spec.channelformats or [spec.format] * spec.nchannels
        if any(str(t) != "float" for t in formats):
            fail(where, f"channel types {[str(t) for t in formats]}")
        attributes = {a.name: a.value for a in spec.extra_attribs
                      if a.name.startswith("cryptomatte/")}
        want = {f"cryptomatte/{key}/name": layer,
                f"cryptomatte/{key}/hash": "MurmurHash3_32",
                f"cryptomatte/{key}/conversion": "uint32_to_float32"}
        for name, value in want.items():
            if attributes.get(name) != value:
                fail(where, f"{name} is {attributes.get(name)!r}")
        extra = set(attributes) - set(want) - {f"cryptomatte/{key}/manifest"}
        if extra:
            fail(where, f"unexpected metadata {sorted(extra)}")
        try:
            manifest = json.loads(attributes.get(f"cryptomatte/{key}/manifest", ""))
        except ValueError:
            fail(where, "the manifest is not JSON")
            continue
        if sorted(manifest) != sorted(frame["objects"]):
            fail(where, f"manifest names {sorted(manifest)}, "
                        f"expected {sorted(frame['objects'])}")
        for name, value in manifest.items():
            if value != "%08x" % id_bits(name):
                fail(where, f"manifest id of {name} is {value}, not {id_bits(name):08x}")

        pixels = image.read_image(0, 0, 0, spec.nchannels, "float")
        image.close()
        if pixels is None:
            fail(where, "pixels cannot be read: " + oiio.geterror())
            continue
        bits = np.ascontiguousarray(pixels, dtype=np.float32).view(np.uint32)
        index = {name: i for i, name in enumerate(spec.channelnames)}
        rank0 = bits[:, :, index[f"{layer}00.R"]]
        cover0 = pixels[:, :, index[f"{layer}00.G"]]
        covered = np.zeros(rank0.shape, dtype=bool)
        for name, shape in frame["objects"].items():
            objects_seen += 1
            mine = rank0 == id_bits(name)
            if "squares" in shape:
                want_mask = np.zeros(rank0.shape, dtype=bool)
                for x0, y0, x1, y1 in shape["squares"]:
                    want_mask[max(y0, 0):y1, max(x0, 0):x1] = True
                if not np.array_equal(mine, want_mask):
                    wrong = int(np.count_nonzero(mine != want_mask))
                    fail(where, f"{name}: {wrong} pixels differ from its label-map pixels")
            if "area" in shape and int(np.count_nonzero(mine)) != shape["area"]:
                fail(where, f"{name}: {int(np.count_nonzero(mine))} pixels, "
                            f"its blob's area is {shape['area']}")
            covered |= mine
        if np.any(rank0[~covered] != 0):
            fail(where, f"{int(np.count_nonzero(rank0[~covered]))} pixels hold an id "
                        "of no expected object")
        if np.any(cover0[covered] != 1.0) or np.any(cover0[~covered] != 0.0):
            fail(where, "rank 0's coverage is not 1 on the objects and 0 elsewhere")
        exponents = (rank0[covered] >> 23) & 0xFF
        if np.any(exponents < 1) or np.any(exponents > 254):
            fail(where, "an id is zero, denormal, infinite or NaN")
        for name in channels:
            if name in (f"{layer}00.R", f"{layer}00.G") or name.startswith(f"{layer}."):
                continue
            if np.any(bits[:, :, index[name]] != 0):
                fail(where, f"{name} is not 0 everywhere")
        if preview:
            if np.any(bits[:, :, index[f"{layer}.R"]] != 0):
                fail(where, "the preview's red is not 0")
            for name in (f"{layer}.G", f"{layer}.B"):
                if np.any(bits[:, :, index[name]][~covered] != 0):
                    fail(where, f"{name} is not 0 outside the objects")
        for rule in ("name", "prefix"):
            groups = reader_groups(spec.channelnames, layer, rule)
            for name in frame["objects"]:
                matte = decode_matte(pixels, bits, index, groups, id_bits(name))
                mine = rank0 == id_bits(name)
                if np.any(matte[mine] != 1.0) or np.any(matte[~mine] != 0.0):
                    fail(where, f"{name}: a reader by {rule} gets a matte of "
                                f"{sorted(set(matte[mine].tolist()))} on the object")

    for line in failures[:50]:
        print("check_mattes:", line)
    if failures:
        return 1
    print(f"check_mattes: {len(expected['frames'])} frames, {objects_seen} object mattes match")
    return 0


if __name__ == "__main__":
    sys.exit(main())
