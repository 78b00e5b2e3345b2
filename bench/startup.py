#!/usr/bin/python3
"""Start-up figures of the real program under Xvfb: the time from start to the
first painted frame of the main window (the window's X capture shows more than
a few colours), and the summed proportional memory (PSS) of the program and
every process below it (the WebKit processes) ten seconds after start.

    scripts/bench-startup [runs]"""
import os
import subprocess
import sys
import tempfile
import time


def descendants(root):
    children = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            children.setdefault(ppid, []).append(int(pid))
        except OSError:
            pass
    out, todo = [], [root]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def painted():
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    ids = [l.split()[0] for l in tree.splitlines() if " 1280x820+" in l]
    if not ids:
        return False
    xwd = subprocess.run(["xwd", "-silent", "-id", ids[0]], capture_output=True).stdout
    if not xwd:
        return False
    colours = subprocess.run(["convert", "xwd:-", "-format", "%k", "info:"], input=xwd,
                             capture_output=True).stdout
    return int(colours or 0) > 8


def run_once(program):
    home = tempfile.mkdtemp(prefix="vorn-bench-")
    env = dict(os.environ)
    for var, sub in (("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                     ("XDG_RUNTIME_DIR", "run")):
        os.makedirs(os.path.join(home, sub), mode=0o700)
        env[var] = os.path.join(home, sub)
    start = time.monotonic()
    proc = subprocess.Popen([program], env=env, stderr=subprocess.DEVNULL)
    first_paint = None
    while time.monotonic() - start < 10:
        if first_paint is None and painted():
            first_paint = time.monotonic() - start
        if first_paint is not None:
            break
    time.sleep(max(0.0, 10 - (time.monotonic() - start)))
    parts = [(comm(p), pss_kib(p)) for p in descendants(proc.pid)]
    proc.terminate()
    proc.wait()
    subprocess.run(["rm", "-rf", home])
    return first_paint, parts


def main():
    program = os.path.realpath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    for i in range(runs):
        paint, parts = run_once(program)
        total = sum(k for _, k in parts) / 1024
        detail = ", ".join(f"{name} {kib / 1024:.1f}" for name, kib in parts)
        paint_text = f"{paint:.3f} s" if paint is not None else "none in 10 s"
        print(f"run {i + 1}: first paint {paint_text}; PSS at 10 s {total:.1f} MB ({detail})")


if __name__ == "__main__":
    main()
