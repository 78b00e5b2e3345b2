#!/usr/bin/python3
"""Runs a command under an Xvfb of its own, DISPLAY and XAUTHORITY set for it,
and ends the server after it. Exits with the command's status, 128 + the
signal's number for one that a signal ended.

    with_x_display.py [--server-args "-screen 0 1920x1080x24"] COMMAND [ARGS...]

The server picks its display number itself (-displayfd) and tells it once it
takes connections: the first number it can lock and listen on. xvfb-run -a
takes the first number without a lock file and, when its server then finds
the number taken, tries the next; with many starting at once its command has
run against a display whose server was not up, or was another test's
("unable to open display", "Authorization required"): the window manager or
the program ended at its first X connection. --timeout bounds the server's
start on a loaded machine."""
import argparse
import os
import secrets
import select
import shlex
import struct
import subprocess
import sys
import tempfile

FAMILY_WILD = 0xFFFF


def auth_entry(cookie):
    """An Xauthority record of MIT-MAGIC-COOKIE-1 `cookie` for any host and any
    display number (the number is not known before the server has chosen it)."""
    def field(data):
        return struct.pack(">H", len(data)) + data
    return (struct.pack(">H", FAMILY_WILD) + field(b"") + field(b"") + field(b"MIT-MAGIC-COOKIE-1")
            + field(cookie))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--server-args", default="-screen 0 1920x1080x24")
    ap.add_argument("--timeout", type=float, default=60)
    ap.add_argument("command", nargs=argparse.REMAINDER)
    a = ap.parse_args()
    with tempfile.TemporaryDirectory(prefix="vorn-x-display-") as folder:
        auth = os.path.join(folder, "Xauthority")
        with open(auth, "wb") as f:
            f.write(auth_entry(secrets.token_bytes(16)))
        read_end, write_end = os.pipe()
        with open(os.path.join(folder, "Xvfb.log"), "w+") as log:
            server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-auth", auth,
                                       "-nolisten", "tcp", *shlex.split(a.server_args)],
                                      pass_fds=(write_end,), stdout=log, stderr=log)
            os.close(write_end)
            try:
                ready, _, _ = select.select([read_end], [], [], a.timeout)
                number = os.read(read_end, 64).decode().strip() if ready else ""
                if not number.isdigit():
                    log.seek(0)
                    print(f"with_x_display: Xvfb gave no display number within {a.timeout} s: "
                          f"{log.read().strip()!r}", file=sys.stderr)
                    return 1
                env = dict(os.environ, DISPLAY=f":{number}", XAUTHORITY=auth)
                code = subprocess.run(a.command, env=env).returncode
                return code if code >= 0 else 128 - code
            finally:
                os.close(read_end)
                server.terminate()
                server.wait()


if __name__ == "__main__":
    sys.exit(main())
