#!/usr/bin/python3
"""Start-up and idle figures of the real program under Xvfb, beside a bare
reference window (bench/bare_window.c) run alternately in the same Xvfb:

- first paint: the time from start to the first drawing into the 1280x820
  window after which it shows more than a few colours (bench/first_frame_probe.c
  watches it);
- memory: the summed proportional memory (PSS) of the process and every
  process below it (the WebKit processes) ten seconds after start;
- idle CPU: the CPU time of all those processes over the next IDLE seconds, in
  percent of one core (no League client runs, the main page stays open).

    startup.py PROGRAM --probe FIRST_FRAME_PROBE [--reference BARE_WINDOW] [--runs N] [--idle S]

The reference runs twice per round: as it is, and calling a script every 2 s as
the program's page once received "lcu://status" (its page now gets the status
only when it changes, so an idle program is set beside the bare window; the
second figure shows what a wake-up every 2 s costs). One start before the rounds
(of the reference, or of the program when there is none) is not counted.
Medians and ratios are printed last."""
import os
import subprocess
import sys
import tempfile
import time

# The tests' reader of /proc/PID/stat.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "shell"))
from program_support import proc_stat  # noqa: E402


def descendants(root):
    children = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            children.setdefault(proc_stat(pid).parent, []).append(int(pid))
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


def thread_times(pids):
    """{(pid, tid): CPU nanoseconds} of every thread of `pids`, from the
    scheduler's own count (an idle program earns a few clock ticks a minute, too
    few to compare)."""
    times = {}
    for pid in pids:
        try:
            for task in os.listdir(f"/proc/{pid}/task"):
                with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                    times[(pid, task)] = int(f.read().split()[0])
        except (OSError, IndexError, ValueError):
            pass
    return times


def idle_cpu_seconds(root, pids, seconds):
    """The CPU time of `pids` and every process started below `root` over the
    next `seconds`. The threads are read every second: one that ends meanwhile
    (a resolver's, a worker's) counts up to its last reading."""
    start = thread_times(pids)
    last = dict(start)
    deadline = time.monotonic() + seconds
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            break
        time.sleep(min(1.0, left))
        last.update(thread_times(descendants(root)))
    return sum(ns - start.get(thread, 0) for thread, ns in last.items()) / 1e9


def run_once(argv, idle, probe):
    home = tempfile.mkdtemp(prefix="vorn-bench-")
    env = dict(os.environ)
    for var, sub in (("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                     ("XDG_RUNTIME_DIR", "run")):
        os.makedirs(os.path.join(home, sub), mode=0o700)
        env[var] = os.path.join(home, sub)
    # Connected before the program starts: it sees the window's first drawing.
    watcher = subprocess.Popen([probe], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    if watcher.stdout.readline().strip() != "ready":
        sys.exit("startup.py: the first-paint probe could not connect to the display")
    start = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stderr=subprocess.DEVNULL)
    first_paint = None
    try:
        painted = watcher.communicate(repr(start) + "\n", timeout=12)[0].strip()
        if watcher.returncode == 0 and painted:
            first_paint = float(painted)
    except subprocess.TimeoutExpired:
        watcher.kill()
        watcher.wait()
    time.sleep(max(0.0, 10 - (time.monotonic() - start)))
    pids = descendants(proc.pid)
    parts = [(comm(p), pss_kib(p)) for p in pids]
    cpu = None
    if idle > 0:
        t0 = time.monotonic()
        spent = idle_cpu_seconds(proc.pid, pids, idle)
        cpu = 100.0 * spent / (time.monotonic() - t0)
    proc.terminate()
    proc.wait()
    subprocess.run(["rm", "-rf", home])
    return first_paint, parts, cpu


def median(values):
    values = sorted(v for v in values if v is not None)
    if not values:
        return None
    mid = len(values) // 2
    return values[mid] if len(values) % 2 else (values[mid - 1] + values[mid]) / 2


def main():
    args = sys.argv[1:]
    program = os.path.realpath(args.pop(0))
    probe, reference, runs, idle = None, None, 5, 60.0
    while args:
        flag, value = args.pop(0), args.pop(0)
        if flag == "--probe":
            probe = os.path.realpath(value)
        elif flag == "--reference":
            reference = os.path.realpath(value)
        elif flag == "--runs":
            runs = int(value)
        elif flag == "--idle":
            idle = float(value)
    if not probe:
        sys.exit("startup.py: --probe names the first-paint probe (vorn_first_frame_probe)")
    subjects = [("program", [program])]
    if reference:
        subjects += [("bare", [reference]), ("bare+events", [reference, "--tick-ms", "2000"])]
    results = {name: [] for name, _ in subjects}
    # The first GTK start under the fresh session bus also starts the
    # accessibility bus, a desktop session's own: one start that is not counted.
    run_once(subjects[-1][1], 0, probe)
    for i in range(runs):
        for name, argv in subjects:
            paint, parts, cpu = run_once(argv, idle, probe)
            total = sum(k for _, k in parts) / 1024
            results[name].append((paint, total, cpu))
            detail = ", ".join(f"{n} {kib / 1024:.1f}" for n, kib in parts)
            paint_text = f"{paint:.3f} s" if paint is not None else "none in 10 s"
            cpu_text = f"; CPU {cpu:.2f} %" if cpu is not None else ""
            print(f"run {i + 1} {name}: first paint {paint_text}; PSS at 10 s {total:.1f} MB "
                  f"({detail}){cpu_text}", flush=True)
    print("medians:")
    med = {}
    for name, rows in results.items():
        med[name] = [median(col) for col in zip(*rows)]
        paint, pss, cpu = med[name]
        print(f"  {name}: first paint {paint if paint is None else round(paint, 3)} s; "
              f"PSS {pss:.1f} MB; CPU {cpu if cpu is None else round(cpu, 2)} %")
    if reference:
        def ratio(a, b):
            return "n/a" if a is None or not b else f"{a / b:.2f}"
        p, b, e = med["program"], med["bare"], med["bare+events"]
        print(f"ratios: first paint {ratio(p[0], b[0])} (program / bare), "
              f"PSS {ratio(p[1], b[1])} (program / bare), "
              f"idle CPU {ratio(p[2], b[2])} (program / bare; "
              f"{ratio(p[2], e[2])} beside the bare window woken every 2 s)")


if __name__ == "__main__":
    main()
