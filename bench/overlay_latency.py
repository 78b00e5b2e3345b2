#!/usr/bin/python3
"""The overlay's key latency in the real program under Xvfb: the fake League
client in an ARAM Mayhem game, the fake game window and statistics site of the
overlay's real-program tests, and bench/overlay_key_latency.c pressing and
releasing the grave-accent key ROUNDS times. Printed: the median, 90th
percentile and largest time from key down to the overlay mapped (target under
50 ms) and from key up to it unmapped. The first press, which also realizes the
window, is left out of the figures and shown on its own.

    dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" bench/overlay_latency.py \\
        build/src/shell/vorn build/tests/peers/LeagueClientUx build/tests/peers/fake_web \\
        build/bench/vorn_overlay_key_latency [--rounds N] [--scale S]"""
import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "shell"))
from program_support import Env, wait_until  # noqa: E402
from overlay_program_test import OVERLAY_SIZE, Stage  # noqa: E402


def figures(name, values):
    values = sorted(values)
    p90 = values[min(len(values) - 1, int(round(0.9 * (len(values) - 1))))]
    print(f"{name}: median {statistics.median(values):.1f} ms, p90 {p90:.1f} ms, "
          f"max {values[-1]:.1f} ms ({len(values)} rounds)")


def main():
    ap = argparse.ArgumentParser()
    for name in ("program", "fake_lcu", "fake_web", "latency"):
        ap.add_argument(name)
    ap.add_argument("--rounds", type=int, default=50)
    ap.add_argument("--scale", type=int, default=1)
    a = ap.parse_args()
    env = Env()
    env.fake_lcu, env.fake_web = a.fake_lcu, a.fake_web
    st = Stage(os.path.realpath(a.program), env, (0, 0, 1920, 1080), scale=a.scale)
    try:
        st.phase("ChampSelect")
        wait_until("the champion's recommendations fetched", st.champion_fetched, timeout=30)
        seen = len(st.lcu.requests())
        st.phase("InProgress")
        wait_until("the game's session read", lambda: any(
            r["path"] == "/lol-gameflow/v1/session" for r in st.lcu.requests()[seen:]), timeout=30)
        time.sleep(1.0)  # four context passes: the game is active
        w, h = OVERLAY_SIZE[0] * a.scale, OVERLAY_SIZE[1] * a.scale
        out = subprocess.run([a.latency, str(a.rounds + 1), str(w), str(h)], capture_output=True,
                             text=True)
        if out.returncode != 0:
            sys.exit(f"latency run failed: {out.stderr.strip()}")
        rows = [tuple(map(float, line.split())) for line in out.stdout.split("\n") if line.strip()]
        print(f"first press (realizes the window): down {rows[0][0]:.1f} ms, up {rows[0][1]:.1f} ms")
        figures("key down to mapped", [r[0] for r in rows[1:]])
        figures("key up to unmapped", [r[1] for r in rows[1:]])
    finally:
        st.close()
        env.close()


if __name__ == "__main__":
    main()
