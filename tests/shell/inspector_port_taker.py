#!/usr/bin/python3
"""Started by WebKitWebDriver in place of the program: the first time (no file
TAKEN_MARK yet), a child of this script first listens on the inspector port the
driver chose (WEBKIT_INSPECTOR_SERVER) and accepts without ever answering, as
another test's server that took the number would; then, every time, this
process becomes the program (TAKEN_PROGRAM) with the driver's arguments. The
child writes its pid to TAKEN_MARK and ends after 120 s at the latest."""
import os
import socket
import sys
import time

mark, program = os.environ["TAKEN_MARK"], os.environ["TAKEN_PROGRAM"]
if not os.path.exists(mark):
    host, port = os.environ["WEBKIT_INSPECTOR_SERVER"].rsplit(":", 1)
    sock = socket.socket()
    sock.bind((host, int(port)))
    sock.listen(16)
    if os.fork() == 0:
        with open(mark, "w") as f:
            f.write(str(os.getpid()))
        sock.settimeout(1)
        held, end = [], time.monotonic() + 120
        while time.monotonic() < end:
            try:
                held.append(sock.accept()[0])
            except OSError:
                pass
        os._exit(0)
    sock.close()
    while not os.path.exists(mark):
        time.sleep(0.01)
os.execv(program, [program, *sys.argv[1:]])
