#!/usr/bin/python3
"""The folders the real program makes on a fresh home: every one of them is the
user's alone (0700), also under the usual umask 022 of older systems, from the
first start on.

One case runs as program_support says: `ctest --test-dir build -R shell.program.CASE`.
"""
import os
import stat
import sys

from program_support import Session, check, run_cases, wait_until


def folders_under(top):
    """Every folder at and under `top` with its mode, links not followed. Inside
    a `webkit` folder WebKit's processes make folders of their own with the
    umask's modes; only the `webkit` folder itself, which keeps them from
    everyone else, is the program's."""
    found = {}
    for root, dirs, _ in os.walk(top):
        found[root] = stat.S_IMODE(os.lstat(root).st_mode)
        if os.path.basename(root) == "webkit":
            dirs.clear()
        for d in list(dirs):
            if os.path.islink(os.path.join(root, d)):
                dirs.remove(d)
    return found


def case_every_folder_private(program, env):
    tops = [env.data_dir, env.cache_dir,
            os.path.join(env.vars["XDG_RUNTIME_DIR"], "local.quor.app")]
    # Made before the first window: the data folder's own, WebKit's two, the log's,
    # the tray icon's. WebKit made the cache's webkit/ with its parents 0755.
    want = [os.path.join(env.data_dir, "webkit"), os.path.join(env.data_dir, "logs"),
            os.path.join(env.data_dir, "mayhem-recommendations"),
            os.path.join(env.cache_dir, "webkit"), os.path.join(tops[2], "tray")]
    old_mask = os.umask(0o022)
    try:
        s = Session(program, env)
    finally:
        os.umask(old_mask)
    try:
        wait_until("the program's folders", lambda: all(os.path.isdir(d) for d in want))
        found = {}
        for top in tops:
            found.update(folders_under(top))
        wide = {path: oct(mode) for path, mode in found.items() if mode != 0o700}
        check(not wide, f"folders open to others: {wide}")
    finally:
        s.close()


CASES = {
    "every_folder_private": case_every_folder_private,
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
