"""Run inside Blender: loads each matte file of a `vantrel mattes` sequence
into the compositor's Cryptomatte node (image source), picks every expected
object by name, and compares the matte Blender makes with the object's
pixels: exactly 1 on them, exactly 0 elsewhere, on every frame.

    blender -b --factory-startup --python-exit-code 2 -P blender_mattes.py -- EXPECTED.json

EXPECTED.json is check_mattes.py's (file names relative to it; objects with
"squares"). Prints one line per failure and exits 1, or a summary.
"""
import json
import os
import sys

import bpy


def main():
    expected_path = sys.argv[sys.argv.index("--") + 1]
    base = os.path.dirname(os.path.abspath(expected_path))
    with open(expected_path) as f:
        expected = json.load(f)

    scene = bpy.context.scene
    first = expected["frames"][0]
    scene.render.resolution_x = first["width"]
    scene.render.resolution_y = first["height"]
    scene.render.resolution_percentage = 100
    scene.render.use_compositing = True
    camera = bpy.data.objects.new("camera", bpy.data.cameras.new("camera"))
    scene.collection.objects.link(camera)
    scene.camera = camera
    scene.use_nodes = True
    tree = scene.node_tree
    for node in list(tree.nodes):
        tree.nodes.remove(node)
    crypto = tree.nodes.new("CompositorNodeCryptomatteV2")
    crypto.source = "IMAGE"
    composite = tree.nodes.new("CompositorNodeComposite")
    viewer = tree.nodes.new("CompositorNodeViewer")
    tree.links.new(crypto.outputs["Matte"], composite.inputs[0])
    tree.links.new(crypto.outputs["Matte"], viewer.inputs[0])

    failures, mattes = [], 0
    for frame in expected["frames"]:
        width, height = frame["width"], frame["height"]
        image = bpy.data.images.load(os.path.join(base, frame["file"]), check_existing=False)
        crypto.image = image
        crypto.layer_name = expected["layer"]
        for name, shape in frame["objects"].items():
            crypto.matte_id = name
            bpy.ops.render.render()
            pixels = bpy.data.images["Viewer Node"].pixels[:]
            if len(pixels) != width * height * 4:
                failures.append(f"{frame['file']} {name}: a {len(pixels) // 4}-pixel matte")
                continue
            wrong = 0
            for y in range(height):
                row = (height - 1 - y) * width  # Blender's rows run bottom to top
                for x in range(width):
                    inside = any(x0 <= x < x1 and y0 <= y < y1
                                 for x0, y0, x1, y1 in shape["squares"])
                    if pixels[4 * (row + x)] != (1.0 if inside else 0.0):
                        wrong += 1
            if wrong:
                failures.append(f"{frame['file']} {name}: {wrong} pixels are not exactly 0 or 1 "
                                "as the object's pixels say")
            mattes += 1
        bpy.data.images.remove(image)
    for line in failures[:50]:
        print("blender_mattes:", line)
    if failures:
        sys.exit(1)
    print(f"blender_mattes: {len(expected['frames'])} frames, {mattes} mattes exact")


main()
