#!/usr/bin/python3
"""vantrel preview in headless Chromium.

Loads the page, changes a popup, a slider and a colour, waits for the new
frame and checks that the canvas holds exactly the pixels `vantrel render`
writes for that frame with those settings; saves a preset and checks its
file; scrubs to another frame and checks it too. With --latency it measures
the time from a control change to the new frame on screen (the page's own
clock: the change event to the animation frame after the pixels were put)
on synthetic clips of the given sizes. With --screenshot it saves a picture
of the page.

Exit codes: 0 passed, 1 failed, 77 Chromium, its driver or Selenium missing.
"""
import argparse
import base64
import json
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import time
import zlib

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.support.ui import Select
except ImportError:
    print("SKIP: python3-selenium is not installed")
    sys.exit(77)

CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
DRIVER = shutil.which("chromedriver")


def write_png(path, width, height, rgb_rows):
    raw = b"".join(b"\x00" + row for row in rgb_rows)
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 1)))
        f.write(chunk(b"IEND", b""))


def read_png_rgba(path):
    """8-bit RGB or RGBA, non-interlaced (what vantrel writes for 8-bit frames)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, (depth, colour)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    out = bytearray()
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = row
        if channels == 4:
            out += row
        else:
            for x in range(width):
                out += row[x * 3:x * 3 + 3] + b"\xff"
    return width, height, bytes(out)


def write_blob_clip(folder, stem, width, height, frames):
    """Bright rectangles drifting on a dark ground: stem.N.png."""
    os.makedirs(folder, exist_ok=True)
    for n in range(frames):
        rows = []
        dark = b"\x1e\x1e\x1e"
        boxes = [((97 * k + 13 * n) % (width - 80), (53 * k + 7 * n) % (height - 60), 40 + k % 5 * 8,
                  30 + k % 3 * 10) for k in range(24)]
        for y in range(height):
            row = bytearray(dark * width)
            for (x0, y0, w, h) in boxes:
                if y0 <= y < y0 + h:
                    row[x0 * 3:(x0 + w) * 3] = b"\xf0\xe0\xd0" * w
            rows.append(bytes(row))
        write_png(os.path.join(folder, "%s.%d.png" % (stem, n)), width, height, rows)


class Preview:
    """A running `vantrel preview`, with the URL it printed."""

    def __init__(self, program, args, cwd):
        self.process = subprocess.Popen([program, "preview"] + args, cwd=cwd, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, start_new_session=True)
        line = self.process.stdout.readline()
        if "open http" not in line:
            self.stop()
            raise RuntimeError("vantrel preview did not start: %r %s" % (line, self.process.stderr.read()))
        self.url = line.split("open ", 1)[1].strip()

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()


def browser(width, height):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--window-size=%d,%d" % (width, height), "--force-device-scale-factor=1",
                "--no-first-run", "--disable-extensions", "--disable-background-networking"):
        options.add_argument(arg)
    return webdriver.Chrome(service=Service(DRIVER), options=options)


def wait_for(driver, script, seconds=30, what="the page"):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = driver.execute_script(script)
        if value:
            return value
        time.sleep(0.01)
    errors = driver.execute_script("return window.vantrel && window.vantrel.errors")
    raise AssertionError("timed out waiting for %s (%s); page errors: %s" % (what, script, errors))


def wait_shown(driver, frame=None):
    condition = "const v = window.vantrel; return v.shown.request >= (v.changeRequest || 1)"
    if frame is not None:
        condition += " && v.shown.frame === %d" % frame
    wait_for(driver, condition + ";", what="the new frame")


def canvas_rgba(driver):
    encoded = driver.execute_script("""
        const c = document.getElementById('frame');
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let s = '';
        for (let i = 0; i < d.length; i += 32768) s += String.fromCharCode.apply(null, d.subarray(i, i + 32768));
        return [c.width, c.height, btoa(s)];""")
    return encoded[0], encoded[1], base64.b64decode(encoded[2])


def set_input(driver, key, selector, value, event):
    driver.execute_script("""
        const e = document.querySelector('.row[data-key="' + arguments[0] + '"] ' + arguments[1]);
        e.value = arguments[2]; e.dispatchEvent(new Event(arguments[3], {bubbles: true}));""",
                          key, selector, value, event)


def render_reference(program, work, clip, frame, sets, extra=()):
    args = [program, "render", clip, "ref.png", "--frames", "%d:%d" % (frame, frame), "-y", "-q"]
    for key, value in sets.items():
        args += ["--set", "%s=%s" % (key, value)]
    args += list(extra)
    subprocess.run(args, cwd=work, check=True, timeout=60)
    return read_png_rgba(os.path.join(work, "ref.png"))


def check_frame(driver, program, work, clip, frame, sets, extra=()):
    width, height, shown = canvas_rgba(driver)
    rw, rh, expected = render_reference(program, work, clip, frame, sets, extra)
    assert (width, height) == (rw, rh), ((width, height), (rw, rh))
    differing = sum(1 for a, b in zip(shown, expected) if a != b)
    assert differing == 0, "frame %d: %d of %d samples differ from vantrel render" % (
        frame, differing, len(expected))
    print("frame %d: the canvas equals vantrel render (%dx%d)" % (frame, width, height))


def editor(driver, program, work, clip):
    """A bundled preset loaded from the page is the frame `--preset` renders;
    undo and redo give back the exact frames before and after a change; the
    right arrow steps one frame."""
    Select(driver.find_element("css selector", '.row[data-key="Background/Clean Plate"] select')
           ).select_by_value("")
    wait_shown(driver, 4)
    wait_for(driver, "return document.querySelectorAll('#presets option').length > 1;",
             what="the presets listed")
    driver.execute_script("""const s = document.getElementById('presets');
        s.value = JSON.stringify({name: 'blueprint', saved: false});
        s.dispatchEvent(new Event('change', {bubbles: true}));""")
    wait_for(driver, "return window.vantrel.loadedPreset === 'blueprint';", what="the preset loaded")
    wait_shown(driver, 4)
    check_frame(driver, program, work, clip, 4, {}, ["--preset", "blueprint"])
    _, _, loaded = canvas_rgba(driver)
    set_input(driver, "Detection/Threshold", "input[type=range]", "20", "input")
    wait_shown(driver, 4)
    _, _, changed = canvas_rgba(driver)
    assert changed != loaded, "the change shows"
    for button, expected, what in (("undo", loaded, "undo"), ("redo", changed, "redo")):
        driver.find_element("id", button).click()
        wait_shown(driver, 4)
        assert canvas_rgba(driver)[2] == expected, what + " gives back the exact frame"
    driver.find_element("id", "undo").click()
    wait_shown(driver, 4)
    driver.find_element("id", "frame").click()
    driver.execute_script("document.activeElement.blur();")
    driver.find_element("css selector", "body").send_keys("\ue012")  # left arrow
    wait_shown(driver, 3)
    check_frame(driver, program, work, clip, 3, {}, ["--preset", "blueprint"])
    driver.find_element("css selector", "body").send_keys("\ue014")  # right arrow
    wait_shown(driver, 4)
    # Before: the source frame while B is held.
    driver.execute_script("window.dispatchEvent(new KeyboardEvent('keydown', {key: 'b'}));")
    wait_for(driver, "return window.vantrel.shown.source === true && window.vantrel.shown.frame === 4;",
             what="the source frame")
    width, height, source = canvas_rgba(driver)
    assert (width, height, source) == read_png_rgba(clip % 4), "the source frame is the clip's own"
    driver.execute_script("window.dispatchEvent(new KeyboardEvent('keyup', {key: 'b'}));")
    wait_for(driver, "return window.vantrel.shown.source === false;", what="the frame after")
    # Search: only the rows that match are shown.
    driver.execute_script("""const s = document.getElementById('search');
        s.value = 'key color'; s.dispatchEvent(new Event('input', {bubbles: true}));""")
    shown = driver.execute_script("""return Array.from(document.querySelectorAll('.row'))
        .filter(r => !r.classList.contains('hidden') && !r.closest('details').classList.contains('hidden'))
        .map(r => r.dataset.key);""")
    assert shown == ["Detection/Key Color"], shown
    # Key Color applies in Color Key mode alone; Percent areas take the table's unit and slider.
    assert driver.execute_script(
        "return document.querySelector('.row[data-key=\"Detection/Key Color\"]').classList.contains('na');")
    driver.execute_script("""const s = document.getElementById('search');
        s.value = ''; s.dispatchEvent(new Event('input', {bubbles: true}));
        const units = document.querySelector('.row[data-key="Blob Filters/Area Units"] select');
        units.value = 'Percent of Frame'; units.dispatchEvent(new Event('change', {bubbles: true}));""")
    wait_shown(driver, 4)
    area = driver.execute_script("""const r = document.querySelector('.row[data-key="Detection/Min Blob Area"]');
        return [r.querySelector('input[type=range]').max, r.querySelector('.unit').textContent.trim()];""")
    assert area == ["5", "percent of the frame"], area
    # In and out points: Home and End go to them, Render takes them.
    driver.find_element("css selector", "body").send_keys("\ue012i\ue014o\ue011")  # left, I, right, O, Home
    wait_shown(driver, 3)
    assert driver.execute_script("return window.vantrel.range;") == [3, 4]
    assert driver.find_element("id", "rfirst").get_attribute("value") == "3"
    driver.find_element("css selector", "body").send_keys("\ue010")  # End
    wait_shown(driver, 4)
    print("preset loaded as --preset renders it; undo and redo exact; an arrow steps one frame; "
          "B shows the source; search finds the control; Key Color greyed; Percent units; in and out")


def far_frame(program, work):
    """Persistent tracking on a clip longer than a draft's reach: a far frame
    is drawn first as a draft, then exact (the frame vantrel render writes);
    a still has no time bar."""
    folder = os.path.join(work, "long")
    write_blob_clip(folder, "long", 96, 64, 40)
    clip = os.path.join(folder, "long.%d.png")
    sets = {"Tracking/Track Mode": "Persistent", "Detection/Track IDs": "on", "Trails/Enable Trails": "on"}
    args = [clip] + sum((["--set", "%s=%s" % kv] for kv in sets.items()), [])
    preview = Preview(program, args, work)
    driver = browser(1000, 700)
    try:
        driver.get(preview.url)
        wait_for(driver, "return window.vantrel && window.vantrel.ready;")
        wait_shown(driver, 0)
        driver.execute_script("""window.vantrel.drafts = 0;
            new MutationObserver(() => { if (!document.getElementById('draft').hidden) window.vantrel.drafts++; })
              .observe(document.getElementById('draft'), {attributes: true});""")
        driver.find_element("css selector", "body").send_keys("\ue010")  # End
        wait_for(driver, "const v = window.vantrel; return v.shown.frame === 39 && v.shown.draft === false;",
                 what="the exact far frame")
        assert driver.execute_script("return window.vantrel.drafts;") >= 1, "a draft came first"
        check_frame(driver, program, work, clip, 39, sets)
    finally:
        driver.quit()
        preview.stop()
    preview = Preview(program, [os.path.join(work, "clip", "ground.png")], work)
    driver = browser(800, 600)
    try:
        driver.get(preview.url)
        wait_for(driver, "return window.vantrel && window.vantrel.ready;")
        assert driver.execute_script("return document.getElementById('time').hidden;"), "no time bar"
    finally:
        driver.quit()
        preview.stop()
    print("far frame: a draft, then exactly vantrel render's; a still without a time bar")


def clean_plate(driver, program, work, clip, clip_folder, sets):
    """Background mode against a Clean Plate picked from the clip's folder:
    the frame `vantrel render --plate` writes; an image that cannot be read
    is refused by the control alone, the frames still drawn."""
    Select(driver.find_element("css selector", '.row[data-key="Detection/Detection Mode"] select')
           ).select_by_visible_text("Background")
    row = '.row[data-key="Background/Clean Plate"] '
    driver.execute_script("document.querySelector('details[data-group=\"Background\"]').open = true;")
    wait_for(driver, "return document.querySelector('%s option[value=\"ground.png\"]');" % row,
             what="the folder's images")
    Select(driver.find_element("css selector", row + "select")).select_by_value("ground.png")
    wait_for(driver, "return window.vantrel.plate;", what="the plate checked")
    wait_shown(driver, 4)
    sets = dict(sets, **{"Detection/Detection Mode": "Background"})
    check_frame(driver, program, work, clip, 4, sets, ["--plate", os.path.join(clip_folder, "ground.png")])
    blobs = driver.execute_script("return window.vantrel.shown.blobs;")
    assert blobs > 0 and driver.find_element("id", "blobs").text == str(blobs), blobs
    typed = driver.find_element("css selector", row + "input[type=text]")
    typed.clear()
    typed.send_keys("broken.png")
    driver.find_element("css selector", row + ".wide button").click()
    refused = wait_for(driver, "return window.vantrel.plateRefused;", what="the refusal")
    assert "broken.png" in refused, refused
    set_input(driver, "Detection/Threshold", "input[type=range]", "38", "input")
    wait_shown(driver, 4)
    sets["Detection/Threshold"] = "38"
    check_frame(driver, program, work, clip, 4, sets, ["--plate", os.path.join(clip_folder, "ground.png")])
    print("Clean Plate: picked, equal to vantrel render --plate; a broken image refused alone")


def functional(program, work):
    clip_folder = os.path.join(work, "clip")
    write_blob_clip(clip_folder, "blobs", 160, 96, 6)
    presets = os.path.join(work, "presets")
    os.makedirs(presets, exist_ok=True)
    clip = os.path.join(clip_folder, "blobs.%d.png")
    write_png(os.path.join(clip_folder, "ground.png"), 160, 96, [b"\x1e\x1e\x1e" * 160] * 96)
    with open(os.path.join(clip_folder, "broken.png"), "w") as f:
        f.write("not a picture")
    preview = Preview(program, [clip, "--presets-dir", presets], work)
    driver = browser(1200, 800)
    try:
        driver.get(preview.url)
        wait_for(driver, "return window.vantrel && window.vantrel.ready;")
        wait_shown(driver, 0)
        # A popup, a slider and a colour.
        Select(driver.find_element("css selector", '.row[data-key="Blob Boxes/Shape Style"] select')
               ).select_by_visible_text("Brackets")
        set_input(driver, "Detection/Threshold", "input[type=range]", "37", "input")
        set_input(driver, "Blob Boxes/Border Color", "input[type=color]", "#20c0ff", "input")
        wait_shown(driver)
        sets = {"Blob Boxes/Shape Style": "Brackets", "Detection/Threshold": "37",
                "Blob Boxes/Border Color": "#20C0FF"}
        check_frame(driver, program, work, clip, 0, sets)
        blobs = driver.execute_script("return window.vantrel.shown.blobs;")
        assert blobs > 0, blobs
        # Save a preset of the changed values.
        driver.find_element("id", "presetname").send_keys("browser look")
        driver.find_element("id", "savepreset").click()
        wait_for(driver, "return window.vantrel.savedPreset;", what="the preset")
        saved = json.load(open(os.path.join(presets, "browser look.json")))
        assert saved == {"Detection/Threshold": 37, "Blob Boxes/Shape Style": "Brackets",
                         "Blob Boxes/Border Color": "#20C0FF"}, saved
        print("preset saved:", saved)
        # The command line shown is the render just compared.
        driver.find_element("id", "copycmd").click()
        command = wait_for(driver, "return window.vantrel.command;", what="the command")
        assert "--set Detection/Threshold=37" in command and "'Blob Boxes/Shape Style=Brackets'" in command, command
        # Scrub to another frame.
        driver.execute_script("""const s = document.getElementById('scrub');
            s.value = 4; s.dispatchEvent(new Event('input', {bubbles: true}));""")
        wait_shown(driver, 4)
        check_frame(driver, program, work, clip, 4, sets)
        clean_plate(driver, program, work, clip, clip_folder, sets)
        editor(driver, program, work, clip)
    finally:
        driver.quit()
        preview.stop()


def latency(program, work, sizes, changes, preset):
    results = []
    for width, height in sizes:
        folder = os.path.join(work, "latency_%dx%d" % (width, height))
        if not os.path.exists(os.path.join(folder, "lat.1.png")):
            write_blob_clip(folder, "lat", width, height, 2)
        preview = Preview(program, [os.path.join(folder, "lat.%d.png")] +
                          (["--preset", preset] if preset else []), work)
        driver = browser(1600, 1000)
        try:
            driver.get(preview.url)
            wait_for(driver, "return window.vantrel && window.vantrel.ready;")
            wait_shown(driver, 0)
            for i in range(changes):
                before = driver.execute_script("return window.vantrel.latencies.length;")
                set_input(driver, "Detection/Threshold", "input[type=range]", str(30 + i % 40), "input")
                wait_for(driver, "return window.vantrel.latencies.length > %d;" % before,
                         what="the frame after change %d" % i)
            samples = driver.execute_script("return window.vantrel.latencies;")
            render_ms = driver.execute_script("return window.vantrel.shown.renderMs;")
        finally:
            driver.quit()
            preview.stop()
        samples = sorted(samples)
        median = statistics.median(samples)
        p95 = samples[min(len(samples) - 1, int(round(0.95 * (len(samples) - 1))))]
        results.append({"size": "%dx%d" % (width, height), "look": preset or "default",
                        "changes": len(samples),
                        "median_ms": round(median, 1), "p95_ms": round(p95, 1),
                        "last_render_ms": render_ms})
        print("latency %dx%d, %s look, over %d changes: median %.1f ms, p95 %.1f ms "
              "(plug-in render %.1f ms)" % (width, height, preset or "default", len(samples), median,
                                            p95, render_ms))
    return results


def screenshot(program, work, clip, path, preset):
    args = [clip] + (["--preset", preset] if preset else [])
    preview = Preview(program, args, work)
    driver = browser(1280, 720)
    try:
        driver.get(preview.url)
        wait_for(driver, "return window.vantrel && window.vantrel.ready;")
        driver.execute_script("""const s = document.getElementById('scrub');
            s.value = 120; s.dispatchEvent(new Event('input', {bubbles: true}));""")
        wait_shown(driver)
        time.sleep(0.3)
        driver.save_screenshot(path)
    finally:
        driver.quit()
        preview.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vantrel", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--latency", default="", help="sizes, e.g. 1280x720,1920x1080")
    parser.add_argument("--changes", type=int, default=50)
    parser.add_argument("--latency-json", default="")
    parser.add_argument("--latency-preset", default="", help="a look other than the defaults")
    parser.add_argument("--no-functional", action="store_true")
    parser.add_argument("--screenshot", default="")
    parser.add_argument("--screenshot-clip", default="")
    parser.add_argument("--screenshot-preset", default="")
    args = parser.parse_args()
    if not CHROMIUM or not DRIVER:
        print("SKIP: chromium or chromedriver is not installed (Debian: chromium chromium-driver)")
        return 77
    os.makedirs(args.work, exist_ok=True)
    if not args.no_functional:
        functional(args.vantrel, args.work)
        far_frame(args.vantrel, args.work)
    if args.latency:
        sizes = [tuple(int(v) for v in s.split("x")) for s in args.latency.split(",")]
        results = latency(args.vantrel, args.work, sizes, args.changes, args.latency_preset)
        if args.latency_json:
            json.dump(results, open(args.latency_json, "w"), indent=2)
    if args.screenshot:
        screenshot(args.vantrel, args.work, args.screenshot_clip, args.screenshot, args.screenshot_preset)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
