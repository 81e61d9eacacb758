#!/usr/bin/env python3
# Key latency on the screen itself: starts a viewer on a PDF under its own Xvfb (1920 x 1080,
# framebuffer in a file) with a session bus and empty XDG folders, as the timing scripts of
# ../shared/tools do, waits until the screen is still, then presses each key ROUNDS times. For
# each press it prints when `xdotool key` exited and when the screen first changed, both from
# the moment `xdotool` started: the framebuffer is read every 2 ms from that moment on, where
# interaction_timing.py only starts looking once `xdotool` has exited. With --trace the reader
# runs with QUILLMERE_FRAME_TRACE=1 and its trace lines (input received, frames drawn, stalls)
# are printed under each press, in milliseconds from the press. Run by hand:
#   bench/key_latency.py [--rounds N] [--trace] KEYS -- VIEWER [ARGS...] PDF
#   bench/key_latency.py Next,plus -- build/quillmere /work/shared/pdfs/reportlab-userguide.pdf
#   bench/key_latency.py Next,plus -- zathura /work/shared/pdfs/reportlab-userguide.pdf
# KEYS are xdotool key names separated by commas; each round presses them in order.
import argparse
import mmap
import os
import re
import shutil
import signal
import statistics
import struct
import subprocess
import tempfile
import threading
import time


def free_display():
    for n in range(73, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return f":{n}"
    raise SystemExit("no free X display number")


def framebuffer(path):
    f = open(path, "rb")
    mm = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
    header = struct.unpack(">25I", bytes(mm[:100]))  # an XWD file: pixels after header and colours
    start = header[0] + 12 * header[19]
    size = header[12] * header[5]
    return lambda: mm[start:start + size]


def wait_still(grab, quiet, limit=60.0):
    last = grab()
    changed = t0 = time.monotonic()
    while time.monotonic() - t0 < limit:
        time.sleep(0.01)
        now = grab()
        if now != last:
            last, changed = now, time.monotonic()
        elif time.monotonic() - changed >= quiet:
            return


def press(grab, env, key):
    """(xdotool's exit, first change on the screen), in ms from xdotool's start."""
    before = grab()
    seen = {}

    def watch():
        while "stop" not in seen:
            if grab() != before:
                seen["first"] = time.monotonic()
                return
            time.sleep(0.002)

    watcher = threading.Thread(target=watch)
    t0 = time.monotonic()
    watcher.start()
    subprocess.run(["xdotool", "key", key], env=env)
    exited = time.monotonic()
    watcher.join(2.0)
    seen["stop"] = True
    first = seen.get("first")
    return t0, (exited - t0) * 1000.0, (first - t0) * 1000.0 if first else None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--trace", action="store_true")
    p.add_argument("keys")
    p.add_argument("viewer", nargs=argparse.REMAINDER)
    a = p.parse_args()
    viewer = a.viewer[1:] if a.viewer and a.viewer[0] == "--" else a.viewer
    if not viewer:
        raise SystemExit("no viewer given")
    # The viewer runs in its own folder: paths given relative to here are made whole.
    viewer = [os.path.abspath(v) if (i == 0 and "/" in v) or (i > 0 and os.path.exists(v)) else v
              for i, v in enumerate(viewer)]
    keys = a.keys.split(",")
    home = tempfile.mkdtemp(prefix="key-latency-")
    os.makedirs(os.path.join(home, "fb"))
    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1080x24", "-fbdir",
                             os.path.join(home, "fb"), "-nolisten", "tcp", "-noreset"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    bus = None
    app = None
    try:
        time.sleep(1.0)
        env = dict(os.environ, DISPLAY=display, HOME=home, XDG_RUNTIME_DIR=home,
                   XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_STATE_HOME=os.path.join(home, "state"), NO_AT_BRIDGE="1",
                   QT_QPA_PLATFORM="xcb", LANG="C.UTF-8")
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        if a.trace:
            env["QUILLMERE_FRAME_TRACE"] = "1"
        grab = framebuffer(os.path.join(home, "fb", "Xvfb_screen0"))
        app = subprocess.Popen(viewer, cwd=home, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        wait_still(grab, 2.0)
        # Without a window manager nothing gives the viewer the keyboard: focus its window.
        ids = []
        for _ in range(50):
            ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.pid)],
                                 env=env, capture_output=True, text=True).stdout.split()
            if ids:
                break
            time.sleep(0.1)
        if not ids:
            raise SystemExit("the viewer showed no window")
        subprocess.run(["xdotool", "mousemove", "960", "540", "windowfocus", "--sync", ids[-1]],
                       env=env, capture_output=True)
        wait_still(grab, 1.0)
        presses = []
        for _ in range(a.rounds):
            for key in keys:
                presses.append((key,) + press(grab, env, key))
                wait_still(grab, 1.2)
        for key in keys:
            mine = [p for p in presses if p[0] == key]
            exits = [p[2] for p in mine]
            firsts = [p[3] for p in mine if p[3] is not None]
            print(f"{os.path.basename(viewer[0])}\t{key}\txdotool exits "
                  f"{statistics.median(exits):.1f} ms\tfirst change "
                  + (f"{statistics.median(firsts):.1f} ms" if firsts else "none")
                  + f"\t(n = {len(mine)}, the first press {mine[0][2]:.1f} / "
                  + (f"{mine[0][3]:.1f} ms)" if mine[0][3] is not None else "none)"))
        if a.trace:
            log = os.path.join(home, "state", "quillmere", "quillmere.log")
            lines = open(log, errors="replace").read().splitlines() if os.path.exists(log) else []
            for key, t0, _, _ in presses:
                start = t0 * 1000.0
                print(f"-- {key}")
                for line in lines:
                    if not re.search(r"Trace: (input|frame|stall)", line):
                        continue
                    # The largest number is the clock's reading (reception, the frame's or
                    # the stall's end); the others are durations.
                    times = [float(x) for x in re.findall(r"([0-9]+\.[0-9]+) ms", line)]
                    if not times:
                        continue
                    at = max(times)
                    if 0.0 <= at - start < 200.0:
                        print(f"   +{at - start:6.1f}  {line.split('Trace: ', 1)[1]}")
    finally:
        if app:
            app.send_signal(signal.SIGKILL)
            app.wait()
        if bus:
            bus.terminate()
            bus.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
