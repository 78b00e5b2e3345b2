#!/usr/bin/python3
"""Where the real program's web view keeps its website data: the page's local
storage (the chosen language) and WebKit's caches in the folders `webkit` of
the program's data and cache folders, and what an earlier build left in
WebKit's default folders (named after the program's former name, `vorn`)
moved there at the start: a linked old folder as a link to where it led, a cache
on another file system removed rather than copied, and what a killed move left
removed; whatever name the program was started under, nothing else is touched.

One case runs as program_support says: `ctest --test-dir build -R shell.program.CASE`.
"""
import contextlib
import glob
import os
import re
import subprocess
import shutil
import sqlite3
import stat
import sys
import tempfile

from program_support import (Session, check, log_text, post_close, run_cases, use_refusal_shim,
                             wait_until)

LANGUAGE_KEY = "quor-language"


def stored_language(website_data):
    """The language the page's local storage holds on disk in `website_data`, or
    None (WebKit writes it a moment after the page set it)."""
    for path in glob.glob(os.path.join(website_data, "localstorage", "*.localstorage")):
        with sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5) as db:
            row = db.execute("SELECT value FROM ItemTable WHERE key = ?", (LANGUAGE_KEY,)).fetchone()
        db.close()
        if row:
            return bytes(row[0]).decode("utf-16-le")
    return None


def page_language(s):
    return s.run("return document.documentElement.lang")


def choose_other_language(s, env):
    """Stores the language the page does not show on its own (English under
    zh_CN, Chinese under C) and waits until it is on disk; returns it."""
    shown = page_language(s)
    check(shown in ("en", "zh-CN"), f"the page's lang is {shown!r}")
    chosen = "zh-CN" if shown == "en" else "en"
    s.run(f"localStorage.setItem('{LANGUAGE_KEY}', arguments[0]); return null", chosen)
    website_data = os.path.join(env.data_dir, "webkit")
    wait_until(f"the language in {website_data}", lambda: stored_language(website_data) == chosen,
               timeout=30)
    return chosen


def close_program(s, program):
    """Ends the program as its window's close does without a tray, and waits for
    its end: the next start must not hand over to it."""
    check(s.program_pids(program), "program running")
    post_close(s)
    wait_until("the program to end", lambda: not s.program_pids(program), timeout=30)
    s.close()


def default_folders(program, env):
    """WebKit's folders for a context of its own, as earlier versions had them:
    named after the program's former name."""
    name = "vorn"
    return (os.path.join(env.vars["XDG_DATA_HOME"], name),
            os.path.join(env.vars["XDG_CACHE_HOME"], name))


def case_website_data_in_own_folders(program, env):
    s = Session(program, env)
    try:
        choose_other_language(s, env)
        cache = os.path.join(env.cache_dir, "webkit")
        wait_until(f"WebKit's caches in {cache}", lambda: os.path.isdir(cache))
        for home in ("XDG_DATA_HOME", "XDG_CACHE_HOME"):
            got = sorted(os.listdir(env.vars[home]))
            check(got == ["local.quor.app"], f"{home} holds {got}, want only local.quor.app")
    finally:
        s.close()


def leave_old_folders(program, env):
    """A home as an earlier build left it: the page's storage, with a language
    chosen, and WebKit's caches in the folders named after the binary. Made by
    this build, whose folders hold what WebKit writes there. Returns the chosen
    language and the two old folders."""
    s = Session(program, env)
    chosen = choose_other_language(s, env)
    close_program(s, program)
    old_data, old_cache = default_folders(program, env)
    shutil.move(os.path.join(env.data_dir, "webkit"), old_data)
    shutil.move(os.path.join(env.cache_dir, "webkit"), old_cache)
    return chosen, old_data, old_cache


def check_moved(program, env):
    chosen, old_data, old_cache = leave_old_folders(program, env)
    s = Session(program, env)
    try:
        wait_until(f"the page in {chosen}", lambda: page_language(s) == chosen)
        for old, new in ((old_data, os.path.join(env.data_dir, "webkit")),
                         (old_cache, os.path.join(env.cache_dir, "webkit"))):
            check(not os.path.exists(old), f"{old} stays")
            check(os.path.isdir(new), f"no {new}")
        check(stored_language(os.path.join(env.data_dir, "webkit")) == chosen,
              "the moved storage lost the language")
        wait_until("the move in the log", lambda: f"website data moved from {old_data}"
                   in log_text(env))
    finally:
        s.close()


def refuse_rename(env, path, errno_name):
    """From the next start on, the program's rename() of `path` fails with
    `errno_name`, as the file system says no."""
    use_refusal_shim(env, rename=(path, errno_name))


def case_website_data_old_folders_move(program, env):
    check_moved(program, env)


def case_website_data_move_across_file_systems(program, env):
    # A data folder on another file system than XDG_DATA_HOME: the folder is
    # copied, and the language survives all the same.
    old_data, _ = default_folders(program, env)
    refuse_rename(env, old_data, "EXDEV")
    check_moved(program, env)


def case_website_data_move_refused(program, env):
    # A move the file system refuses outright: the program starts all the same,
    # in the language it shows on its own, and says so in the log.
    s = Session(program, env)
    shown = page_language(s)
    s.close()
    chosen, old_data, _ = leave_old_folders(program, env)
    check(chosen != shown, "the chosen language is the one shown anyway")
    refuse_rename(env, old_data, "EACCES")
    s = Session(program, env)
    try:
        check(page_language(s) == shown, f"the page is in {page_language(s)!r}, want {shown!r}")
        check(stored_language(old_data) == chosen, "the old folder lost the language")
        wait_until("the refusal in the log", lambda: f"website data not moved: cannot move "
                   f"{old_data}: Permission denied (os error 13)" in log_text(env))
    finally:
        s.close()


def case_website_data_old_folder_relative_link(program, env):
    # The old folder is a relative link, as a person makes one beside it to keep
    # the data on another disk: moved as it stands, it would point nowhere from
    # the new place.
    chosen, old_data, _ = leave_old_folders(program, env)
    real = os.path.join(env.root, "elsewhere", "vorn-data")
    os.makedirs(os.path.dirname(real))
    shutil.move(old_data, real)
    os.symlink(os.path.relpath(real, os.path.dirname(old_data)), old_data)
    s = Session(program, env)
    try:
        wait_until(f"the page in {chosen}", lambda: page_language(s) == chosen)
        new = os.path.join(env.data_dir, "webkit")
        check(not os.path.lexists(old_data), f"{old_data} stays")
        check(os.path.realpath(new) == os.path.realpath(real),
              f"{new} leads to {os.path.realpath(new)}, want {real}")
        check(stored_language(new) == chosen, "the storage lost the language")
        wait_until("the move in the log", lambda: f"website data moved from {old_data}"
                   in log_text(env))
    finally:
        s.close()


def case_website_cache_across_file_systems_not_copied(program, env):
    # The old cache on another file system than the new one: it is a cache (590 MB
    # seen), so it goes instead of being copied on the UI thread before the window;
    # the website data beside it still moves, with the language.
    chosen, old_data, old_cache = leave_old_folders(program, env)
    # Inside one of WebKit's own folders: a file of another name beside them
    # would make the folder not WebKit's, and it would stay.
    marker = os.path.join(old_cache, "WebKitCache", "vorn-test-marker")
    os.makedirs(os.path.dirname(marker), mode=0o700, exist_ok=True)
    with open(marker, "wb") as f:
        f.write(b"\0" * 65536)
    refuse_rename(env, old_cache, "EXDEV")
    s = Session(program, env)
    try:
        wait_until(f"the page in {chosen}", lambda: page_language(s) == chosen)
        new_cache = os.path.join(env.cache_dir, "webkit")
        check(not os.path.exists(old_cache), f"{old_cache} stays")
        check(not os.path.exists(os.path.join(new_cache, "WebKitCache", "vorn-test-marker")),
              f"the old cache was copied into {new_cache}")
        check(not os.path.exists(old_data), f"{old_data} stays")
        wait_until("the removal in the log", lambda: f"website cache {old_cache} removed, not "
                   "copied" in log_text(env))
    finally:
        s.close()


def case_website_data_killed_move_leftover(program, env):
    # A move killed while it copied left its copy under a name of its process's
    # own; the next start removes it.
    leftovers = [os.path.join(env.data_dir, ".webkit.moving-4242"),
                 os.path.join(env.cache_dir, ".webkit.moving-4243")]
    for left in leftovers:
        os.makedirs(os.path.join(left, "localstorage"), mode=0o700)
        with open(os.path.join(left, "localstorage", "half.localstorage"), "wb") as f:
            f.write(b"half a copy")
    s = Session(program, env)
    try:
        for left in leftovers:
            check(not os.path.exists(left), f"{left} stays")
    finally:
        s.close()


def home_files(root):
    """Every file and link under `root` (the run's home), by path."""
    found = set()
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            if not os.path.isdir(path) or os.path.islink(path):
                found.add(path)
    return found


def started_as(env, argv0, program):
    """A launcher for the driver that starts `program` with `argv0` as its
    argv[0], as any launcher may pass one."""
    launcher = os.path.join(env.root, "launch-as")
    with open(launcher, "w") as f:
        f.write(f'#!/bin/bash\nexec -a {argv0!r} {program!r} "$@"\n')
    os.chmod(launcher, stat.S_IRWXU)
    return launcher


def check_home_stays(program, env, argv0):
    # The cache folder links to another file system, where a rename across says
    # EXDEV; the old WebKit folders' names once came from argv[0].
    other = "/dev/shm"
    if os.stat(other).st_dev == os.stat(env.root).st_dev:
        print(f"SKIP: needs {other} on another file system than {env.root}")
        return
    elsewhere = tempfile.mkdtemp(prefix="vorn-linked-cache-", dir=other)
    try:
        os.symlink(elsewhere, env.cache_dir)
        for path, text in ((os.path.join(env.root, "Documents", "thesis.txt"), "mine"),
                           (os.path.join(env.vars["XDG_CACHE_HOME"], "other-app", "blob"), "x"),
                           (os.path.join(env.vars["XDG_DATA_HOME"], "other-app", "notes"), "y")):
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        before = home_files(env.root)
        # A guard, should the program go wrong: nothing outside the run's own
        # folders can be removed.
        use_refusal_shim(env, removals_under=[env.root, elsewhere])
        s = Session(program, env, binary=started_as(env, argv0, program))
        try:
            check(page_language(s) in ("en", "zh-CN"), "no page")
            gone = sorted(p for p in before if not os.path.lexists(p))
            check(not gone, f"started as {argv0!r}, the start removed {gone}")
            check(os.path.isdir(os.path.join(env.data_dir, "webkit")), "no website data folder")
            check("removed, not copied" not in log_text(env), "the log tells of a removal")
        finally:
            s.close()
        gone = sorted(p for p in before if not os.path.lexists(p))
        check(not gone, f"after the quit, gone: {gone}")
    finally:
        shutil.rmtree(elsewhere, ignore_errors=True)


def case_website_data_started_as_parent_folder(program, env):
    check_home_stays(program, env, "..")


def case_website_data_started_as_root_folder(program, env):
    check_home_stays(program, env, "/")


def direct_io_home(env):
    """Moves the run's home (data, cache and settings folders) onto a bindfs
    mount with direct_io, where no file can be mapped shared, as some FUSE homes
    are; returns the function that unmounts it, or None where FUSE is missing."""
    source = os.path.join(env.root, "home-source")
    point = os.path.join(env.root, "home")
    os.makedirs(source, mode=0o700)
    os.makedirs(point, mode=0o700)
    if not os.path.exists("/dev/fuse") or not shutil.which("bindfs"):
        return None  # no FUSE here (scripts/setup installs bindfs)
    mounted = subprocess.run(["bindfs", "-o", "direct_io", source, point], capture_output=True)
    check(mounted.returncode == 0, f"bindfs: {mounted.stderr!r}")
    for name, sub in (("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                      ("XDG_CONFIG_HOME", "config")):
        env.vars[name] = os.path.join(point, sub)
        os.makedirs(env.vars[name], mode=0o700)
    env.data_dir = os.path.join(env.vars["XDG_DATA_HOME"], "local.quor.app")
    env.cache_dir = os.path.join(env.vars["XDG_CACHE_HOME"], "local.quor.app")

    def unmount():
        for tool in ("fusermount3", "fusermount"):
            if subprocess.run([tool, "-u", "-z", point], capture_output=True).returncode == 0:
                return
    return unmount


def processes_of(env):
    """The live processes started with this run's data home (the program and
    WebKit's processes, which inherit its environment)."""
    mark = f"XDG_DATA_HOME={env.vars['XDG_DATA_HOME']}".encode()
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        with contextlib.suppress(OSError):
            with open(f"/proc/{pid}/environ", "rb") as f:
                if mark in f.read().split(b"\0"):
                    found.append(pid)
    return found


WORKING_FOLDER = re.compile(r"WebKit works in (\S+), copied back at the quit")


def case_website_data_survives_on_direct_io_home(program, env):
    # WebKit's local storage is SQLite in WAL mode, which needs shared memory:
    # on such a home the chosen language must still be there after a restart.
    unmount = direct_io_home(env)
    if unmount is None:
        print("SKIP: needs FUSE and bindfs")
        return
    working = None
    try:
        s = Session(program, env)
        try:
            found = wait_until("the log to name WebKit's working folder",
                               lambda: WORKING_FOLDER.search(log_text(env)), timeout=30)
            working = found.group(1)
            shown = page_language(s)
            chosen = "zh-CN" if shown == "en" else "en"
            s.run(f"localStorage.setItem('{LANGUAGE_KEY}', arguments[0]); return null", chosen)
            wait_until(f"the language in {working}", lambda: stored_language(working) == chosen,
                       timeout=30)
        except BaseException:
            s.close()
            raise
        close_program(s, program)
        wait_until("the copy back in the log",
                   lambda: "website data copied back to" in log_text(env), timeout=30)
        s = Session(program, env)
        try:
            wait_until(f"the page in {chosen}", lambda: page_language(s) == chosen, timeout=30)
        finally:
            s.close()
    finally:
        # The working copy of the last run, which a kill leaves behind, once the
        # program's processes (WebKit's outlive the program a moment) have ended.
        if working and working.startswith(f"/var/tmp/local.quor.app-{os.geteuid()}/"):
            with contextlib.suppress(AssertionError):
                wait_until("the run's processes to end", lambda: not processes_of(env))
            shutil.rmtree(working, ignore_errors=True)
        unmount()


CASES = {
    "website_data_in_own_folders": case_website_data_in_own_folders,
    "website_data_old_folders_move": case_website_data_old_folders_move,
    "website_data_move_across_file_systems": case_website_data_move_across_file_systems,
    "website_data_move_refused": case_website_data_move_refused,
    "website_data_old_folder_relative_link": case_website_data_old_folder_relative_link,
    "website_cache_across_file_systems_not_copied":
        case_website_cache_across_file_systems_not_copied,
    "website_data_killed_move_leftover": case_website_data_killed_move_leftover,
    "website_data_started_as_parent_folder": case_website_data_started_as_parent_folder,
    "website_data_started_as_root_folder": case_website_data_started_as_root_folder,
    "website_data_survives_on_direct_io_home": case_website_data_survives_on_direct_io_home,
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
