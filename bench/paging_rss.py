#!/usr/bin/env python3
# Paging memory: starts the reader on a PDF under its own Xvfb (1920 x 1080), presses Page Down
# once per page (every INTERVAL ms) through the whole document, back to the top with Home, and
# through it again, and prints the resident memory (VmRSS) and its peak (VmHWM) after the open
# and after each pass. The reader must stay flat on the second pass. The reader gets empty XDG
# folders of its own (no remembered place, mode or sidebar applies) and the load average is
# printed before and after, the machine being shared. Run by hand:
#   bench/paging_rss.py build-release/quillmere /work/shared/pdfs/memoir-manual.pdf [INTERVAL [PAGES]]
# (PAGES: the page count; without it quillmere-inspect beside the binary counts them)
import os
import subprocess
import sys
import tempfile
import time


def status(pid):
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0]) / 1024.0
    return values


def page_count(binary, pdf):
    inspect = os.path.join(os.path.dirname(os.path.abspath(binary)), "tools", "quillmere-inspect")
    out = subprocess.run([inspect, "info", pdf], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    raise SystemExit("cannot count the pages (quillmere-inspect info)")


def free_display():
    for n in range(73, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return f":{n}"
    raise SystemExit("no free X display number")


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__ or "usage: paging_rss.py BINARY PDF [INTERVAL_MS]")
    binary, pdf = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    interval = (int(sys.argv[3]) if len(sys.argv) > 3 else 40) / 1000.0
    pages = int(sys.argv[4]) if len(sys.argv) > 4 else page_count(binary, pdf)
    display = free_display()
    folders = tempfile.TemporaryDirectory(prefix="paging_rss.")
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1080x24"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=display)
    for name in ("XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
        env[name] = os.path.join(folders.name, name.lower())
    app = None
    try:
        time.sleep(1.0)
        app = subprocess.Popen([binary, pdf], env=env, cwd="/tmp", stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        time.sleep(3.0)
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.pid)],
                             env=env, capture_output=True, text=True).stdout.split()
        subprocess.run(["xdotool", "mousemove", "960", "540", "windowfocus", "--sync", ids[-1]],
                       env=env, capture_output=True)
        s = status(app.pid)
        print(f"{os.path.basename(pdf)}: {pages} pages, Page Down every {interval * 1000:.0f} ms"
              f", load average {load_average()}")
        print(f"after open      RSS {s['VmRSS']:7.1f} MiB  peak {s['VmHWM']:7.1f} MiB")
        for p in (1, 2):
            subprocess.run(["xdotool", "key", "Home"], env=env)
            start = time.monotonic()
            for _ in range(pages):
                subprocess.run(["xdotool", "key", "Next"], env=env)
                time.sleep(interval)
            time.sleep(2.0)
            s = status(app.pid)
            print(f"after pass {p}    RSS {s['VmRSS']:7.1f} MiB  peak {s['VmHWM']:7.1f} MiB"
                  f"  ({time.monotonic() - start:.0f} s, load average {load_average()})")
    finally:
        if app:
            app.kill()
            app.wait()
        xvfb.kill()
        xvfb.wait()
        folders.cleanup()


if __name__ == "__main__":
    main()
