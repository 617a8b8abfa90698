#!/usr/bin/env python3
"""scripts/check-layers on small source trees made for each case."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "check-layers")

LAYERS = """\
# lowest first
base
mid
mid/deep
left right   # peers
top
allow right -> left/shared
"""


def run_check(files, layers=LAYERS):
    """Writes the files (path -> text) under a fresh root; the check's exit code and output."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in {"src/LAYERS": layers, **files}.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as file:
                file.write(textwrap.dedent(text))
        done = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True, check=False)
        return done.returncode, done.stdout, done.stderr


def with_loose_header(files):
    """The files, and the header outside every layer that one of them includes."""
    if any('"loose/x.h"' in text for text in files.values()):
        return {**files, "src/loose/x.h": ""}
    return files


def include(*targets):
    return "".join(f'#include "{target}"\n' for target in targets)


class LayerOrderTest(unittest.TestCase):
    def test_includes_against_the_order_are_named_with_file_line_and_layers(self):
        cases = [
            # (including file, its includes, the problem reported or None)
            ("src/mid/a.cc", include("base/b.h", "mid/c.h", "<vector>"), None),
            ("src/base/b.cc", include("mid/a.h"), "src/base/b.cc:1 includes mid/a.h, which is above base"),
            ("src/mid/deep/d.cc", include("mid/a.h", "base/b.h"), None),
            ("src/mid/a.cc", include("base/b.h", "mid/deep/d.h"),
             "src/mid/a.cc:2 includes mid/deep/d.h, which is above mid"),
            ("src/left/l.cc", include("right/r.h"),
             "src/left/l.cc:1 includes right/r.h, which is beside left (a peer, not below it)"),
            ("src/right/r.cc", include("left/shared/s.h"), None),
            ("src/right/r.cc", include("left/other/o.h"),
             "src/right/r.cc:1 includes left/other/o.h, which is beside right (a peer, not below it)"),
            ("src/left/shared/s.cc", include("right/r.h"),
             "src/left/shared/s.cc:1 includes right/r.h, which is beside left (a peer, not below it)"),
            ("src/top/t.cc", include("left/l.h", "right/r.h", "mid/deep/d.h"), None),
            ("src/loose/x.cc", include("base/b.h"), "src/loose/x.cc lies in no layer of src/LAYERS"),
            ("src/mid/a.cc", include("nowhere/n.h"), None),  # a library's own quoted header
            ("src/mid/a.cc", include("loose/x.h"), "src/mid/a.cc:1 includes loose/x.h, which lies in no layer"),
        ]
        for path, text, problem in cases:
            with self.subTest(path=path, text=text):
                code, out, _ = run_check(with_loose_header({path: text}))
                if problem is None:
                    self.assertEqual((code, out), (0, ""))
                else:
                    self.assertEqual(code, 1)
                    self.assertIn(problem, out)

    def test_every_problem_is_reported_not_only_the_first(self):
        code, out, err = run_check({"src/base/b.cc": include("mid/a.h", "top/t.h"), "src/left/l.h": include("top/t.h")})
        self.assertEqual(code, 1)
        self.assertEqual(len(out.splitlines()), 3, out)
        self.assertIn("3 include(s)", err)


class TestCodeTest(unittest.TestCase):
    def test_only_tests_use_test_support_and_test_code(self):
        support = {"tests/support/harness.h": "", "src/mid/testing/fixture.h": "", "tools/sim/sim.h": ""}
        cases = [
            ("src/mid/a_test.cc", include("support/harness.h", "mid/testing/fixture.h", "base/b.h"), None),
            ("src/mid/fuzz/a_fuzz.cc", include("support/harness.h"), None),
            ("src/mid/a_fixture.h", include("support/harness.h"), None),
            ("src/mid/testing/fixture.h", include("support/harness.h"), None),
            ("src/mid/a.cc", include("support/harness.h"),
             "src/mid/a.cc:1 includes support/harness.h, which is test support, from code that is no test"),
            ("src/top/t.cc", include("mid/testing/fixture.h"),
             "src/top/t.cc:1 includes mid/testing/fixture.h, which is test code, from code that is no test"),
            ("src/base/b_test.cc", include("mid/a.h"), "src/base/b_test.cc:1 includes mid/a.h, which is above base"),
            ("src/top/t.cc", include("sim/sim.h"),
             "src/top/t.cc:1 includes sim/sim.h, which is a tool above every layer"),
            ("tools/sim/sim.cc", include("top/t.h", "base/b.h", "support/harness.h"), None),
            ("tools/sim/sim.cc", include("loose/x.h"), "tools/sim/sim.cc:1 includes loose/x.h, which lies in no layer"),
        ]
        for path, text, problem in cases:
            with self.subTest(path=path, text=text):
                code, out, _ = run_check(with_loose_header({**support, path: text}))
                if problem is None:
                    self.assertEqual((code, out), (0, ""))
                else:
                    self.assertEqual(code, 1)
                    self.assertIn(problem, out)


class LayerFileTest(unittest.TestCase):
    def test_a_layer_file_that_cannot_be_meant_stops_the_check(self):
        cases = [
            ("base\nmid base\n", "base is listed twice"),
            ("base\nallow base -> nowhere\n", "names nowhere, which lies in no layer"),
            ("base\nallow base\n", 'an allowance reads "allow FOLDER -> FOLDER"'),
        ]
        for layers, message in cases:
            with self.subTest(layers=layers):
                code, _, err = run_check({"src/base/b.cc": ""}, layers)
                self.assertEqual(code, 2)
                self.assertIn(message, err)

    def test_a_missing_layer_file_stops_the_check(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "src"))
            done = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True, check=False)
        self.assertEqual(done.returncode, 2)
        self.assertIn("LAYERS", done.stderr)


if __name__ == "__main__":
    unittest.main()
