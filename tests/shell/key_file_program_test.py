#!/usr/bin/python3
"""The key that protects the lobby password at rest, in a data folder whose file
system makes no hard links (FAT, VirtualBox shared folders, CIFS without unix
extensions answer link(2) with EPERM): the save succeeds and the file holds the
password only protected.

One case runs as program_support says: `ctest --test-dir build -R shell.program.CASE`.
"""
import os
import stat
import sys

from program_support import (Session, bridge_call, check, read_config, run_cases,
                             use_refusal_shim)


def case_lobby_password_without_hard_links(program, env):
    env.vars["VORN_SECRET_BACKEND"] = "file"
    use_refusal_shim(env, linkat="EPERM")
    password = "Qu1et-Lobby-7f3k"
    s = Session(program, env)
    try:
        got = bridge_call(s, "get_aux_config")
        check(got["ok"], f"get_aux_config: {got}")
        cfg = dict(got["data"], lobbyPassword=password)
        saved = bridge_call(s, "set_aux_config", {"cfg": cfg})
        check(saved["ok"], f"the save with a lobby password failed: {saved}")
        text, pairs = read_config(env)
        stored = dict(pairs)["lobbyPassword"]
        check(stored.startswith("vorn-protected:file:"), f"lobbyPassword stored as {stored!r}")
        check(password not in text, "config.json holds the password in the clear")
        key = os.path.join(env.data_dir, "secret.key")
        st = os.lstat(key)
        check(stat.S_ISREG(st.st_mode) and stat.S_IMODE(st.st_mode) == 0o600 and st.st_size == 32,
              f"the key file: mode {stat.S_IMODE(st.st_mode):o}, {st.st_size} bytes")
        leftovers = [n for n in os.listdir(env.data_dir) if n.startswith(".secret.key")]
        check(not leftovers, f"temporaries left: {leftovers}")
        back = bridge_call(s, "get_aux_config")
        check(back["ok"] and back["data"]["lobbyPassword"] == password, f"read back: {back}")
    finally:
        s.close()


CASES = {
    "lobby_password_without_hard_links": case_lobby_password_without_hard_links,
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
