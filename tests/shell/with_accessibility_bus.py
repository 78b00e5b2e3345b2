#!/usr/bin/python3
"""Runs a command with an accessibility bus of its own up first, its address in
AT_SPI_BUS_ADDRESS, and ends the bus after it: for the shell's GoogleTest
programs, whose web views would otherwise have the session bus start one late
(program_support.AccessibilityBus says what that cost). Exits with the
command's status, 128 + the signal's number for one that a signal ended.

    with_accessibility_bus.py COMMAND [ARGS...]
"""
import os
import subprocess
import sys
import tempfile

from program_support import AccessibilityBus


def main():
    with tempfile.TemporaryDirectory(prefix="vorn-a11y-bus-") as folder:
        bus = AccessibilityBus(folder)
        try:
            code = subprocess.run(sys.argv[1:],
                                  env=dict(os.environ, AT_SPI_BUS_ADDRESS=bus.address)).returncode
            return code if code >= 0 else 128 - code
        finally:
            bus.close()


if __name__ == "__main__":
    sys.exit(main())
