"""scripts/check-layers on small trees of its own: what the table allows passes,
any other include, an include that names a file of src/ by another spelling than
its path under src/, a cycle in the table, a use the table names that no include
makes and a file of no unit fail."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers")

TABLE = """\
shell: app *
app: *
@base: host util
feature/part: feature/records @base
feature/records: @base
feature/: @base
host: util
util:
"""

# Files of a tree that passes, each with its includes.
GOOD = {
    "shell/main.cpp": ["app/setup.h", "util/clock.h"],
    "app/setup.h": ["feature/part.h", "host/app.h", "<vector>"],
    "feature/part.h": ["feature/records.h", "feature/part/inner.h", "util/clock.h"],
    "feature/part/inner.h": ["host/app.h"],
    "feature/records.h": ["util/clock.h"],
    "feature/loop/run.cpp": ["feature/loop/run.h", "host/app.h", "generated/bundle.h"],
    "feature/loop/run.h": [],
    "host/app.h": ["util/clock.h"],
    "util/clock.h": [],
}


def write_tree(root, files, table):
    os.makedirs(os.path.join(root, "scripts"))
    with open(os.path.join(root, "scripts", "layers.txt"), "w") as f:
        f.write(table)
    for path, includes in files.items():
        full = os.path.join(root, "src", path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            for inc in includes:
                # "<...>" is written in brackets, "#..." as the whole line, the rest in quotes.
                if inc.startswith("#"):
                    f.write(inc + "\n")
                elif inc.startswith("<"):
                    f.write(f"#include {inc}\n")
                else:
                    f.write(f'#include "{inc}"\n')


def run(files, table=TABLE):
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files, table)
        done = subprocess.run([sys.executable, SCRIPT, "--root", root],
                              capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class CheckLayers(unittest.TestCase):
    def test_a_tree_that_keeps_the_table_passes(self):
        code, out = run(GOOD)
        self.assertEqual(code, 0, out)
        self.assertIn("check-layers: ok", out)

    def test_includes_the_table_does_not_allow_fail(self):
        cases = [
            # (name, file, its includes, what the message must name)
            ("a base library includes a subsystem", "util/clock.h", ["feature/part.h"],
             "util may not include feature/part"),
            ("a subsystem includes the wiring", "feature/records.h", ["app/setup.h"],
             "feature/records may not include app"),
            ("the wiring includes the shell", "app/setup.h", ["shell/main.cpp"],
             "app may not include shell"),
            ("a sibling use the table does not name", "feature/records.h", ["feature/part.h"],
             "feature/records may not include feature/part"),
            ("a slash unit holds only its folder", "feature/loop/run.cpp", ["feature/part.h"],
             "feature/ may not include feature/part"),
        ]
        for name, path, includes, want in cases:
            with self.subTest(name):
                files = dict(GOOD)
                files[path] = includes
                code, out = run(files)
                self.assertEqual(code, 1, out)
                self.assertIn(want, out)
                self.assertIn(f"src/{path}:1:", out)

    def test_includes_resolve_as_the_compiler_finds_them(self):
        """Each include names a file the compiler would reach (its own folder first,
        then src/) by another spelling than that file's path under src/."""
        cases = [
            # (name, files planted over GOOD, the file whose line 1 fails, what the message must name)
            ("a path up from the including folder", {"util/clock.cpp": ["../app/setup.h"]},
             "util/clock.cpp", ['names src/app/setup.h; write "app/setup.h"', "util may not include app"]),
            ("a name beside the including file", {"host/app.cpp": ["app.h"]},
             "host/app.cpp", ['names src/host/app.h; write "host/app.h"']),
            ("a dotted path found under src/", {"feature/records.h": ["util/../host/app.h"]},
             "feature/records.h", ['names src/host/app.h; write "host/app.h"']),
            ("a folder beside the file comes before src/",
             {"feature/loop/util/clock.h": [], "feature/loop/run.cpp": ["util/clock.h"]},
             "feature/loop/run.cpp", ['names src/feature/loop/util/clock.h; write "feature/loop/util/clock.h"']),
            ("a file of src/ in brackets", {"util/clock.cpp": ["<app/setup.h>"]},
             "util/clock.cpp", ['names src/app/setup.h; write "app/setup.h"', "util may not include app"]),
            ("no space after the directive", {"util/clock.cpp": ['#include"app/setup.h"']},
             "util/clock.cpp", ["util may not include app"]),
            ("a file out of src/", {"util/clock.cpp": ["../../scripts/layers.txt"]},
             "util/clock.cpp", ["reaches a file out of src/"]),
            ("a file named by a macro", {"util/clock.cpp": ["#include CLOCK_HEADER"]},
             "util/clock.cpp", ["CLOCK_HEADER: names no file in quotes or brackets"]),
            ("a header of another suffix", {"util/clock.inc": ["app/setup.h"]},
             "util/clock.inc", ["util may not include app"]),
        ]
        for name, planted, path, wants in cases:
            with self.subTest(name):
                code, out = run({**GOOD, **planted})
                self.assertEqual(code, 1, out)
                for want in wants:
                    self.assertIn(want, out)
                self.assertIn(f"src/{path}:1:", out)

    def test_a_cycle_in_the_table_fails_even_unused(self):
        table = TABLE.replace("feature/records: @base", "feature/records: feature/part @base")
        code, out = run(GOOD, table)
        self.assertEqual(code, 1, out)
        self.assertIn("cycle: feature/part -> feature/records -> feature/part", out)

    def test_a_file_of_no_unit_fails(self):
        files = dict(GOOD)
        files["stray/thing.cpp"] = []
        code, out = run(files)
        self.assertEqual(code, 1, out)
        self.assertIn("src/stray/thing.cpp", out)

    def test_a_named_use_no_include_makes_fails(self):
        """A use on a unit's own line must be made by some include; a group's are
        only allowed (feature/records uses util of @base, not host)."""
        table = TABLE.replace("feature/: @base", "feature/: feature/records @base")
        code, out = run(GOOD, table)
        self.assertEqual(code, 1, out)
        self.assertIn("names uses that no include makes", out)
        self.assertIn("  feature/ -> feature/records", out)
        self.assertNotIn("-> host", out)

    def test_a_use_of_no_unit_fails(self):
        code, out = run(GOOD, TABLE.replace("host: util", "host: util nowhere"))
        self.assertEqual(code, 1, out)
        self.assertIn("host uses nowhere", out)


if __name__ == "__main__":
    unittest.main()
