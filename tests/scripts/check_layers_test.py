#!/usr/bin/env python3
"""scripts/check-layers refuses an include that breaks the layer table, naming
file and line, and passes the real tree."""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(ROOT, "scripts", "check-layers")

TABLE = """\
engine/core:
engine/render: engine/core
game: engine/core
game/run: game
game/level: game/run
allow game/run game/level/Up.h  # by design
only SDL in engine/render
never engine/render/Gl in game
"""

# A tree that keeps the table; each case plants one more file in it.
TREE = {
    "engine/core/Ref.h": "#pragma once\n",
    "engine/render/GlThing.h": '#include "engine/core/Ref.h"\n#include <SDL.h>\n',
    "game/Tags.h": "#include <string>\n",
    "game/run/Stack.h": '#include "game/Tags.h"\n',
    "game/run/Stack.cpp": '#include "game/run/Stack.h"\n#include "engine/core/Ref.h"\n',
    "game/level/Up.h": '#include "game/run/Stack.h"\n',
    "game/level/Level.h": "#pragma once\n",
}


def run(tree, table=TABLE):
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        with open(os.path.join(root, "layers.txt"), "w") as f:
            f.write(table)
        done = subprocess.run([sys.executable, CHECK, "--root", root, "--table",
                               os.path.join(root, "layers.txt")], capture_output=True, text=True)
        return done.returncode, done.stderr


class CheckLayersTest(unittest.TestCase):
    def test_a_tree_that_keeps_the_table_passes(self):
        self.assertEqual(run(TREE), (0, ""))

    def test_breaking_includes_are_named_by_file_and_line(self):
        cases = [
            # planted file, its text, where the report points
            ("game/run/Bad.cpp", '#include "game/Tags.h"\n\n#include "game/level/Level.h"\n',
             "game/run/Bad.cpp:3:"),
            ("engine/core/Bad.h", '#include "game/Tags.h"\n', "engine/core/Bad.h:1:"),
            ("game/level/Sdl.cpp", "#include <string>\n#include <SDL.h>\n", "game/level/Sdl.cpp:2:"),
            ("game/Gl.h", '#  include "engine/render/GlThing.h"\n', "game/Gl.h:1:"),
            ("engine/core/Odd.h", '#include "engine/odd/Thing.h"\n', "engine/core/Odd.h:1:"),
            ("engine/odd/Thing.h", "#pragma once\n", "engine/odd/Thing.h:1:"),
            ("game/level/Moved.cpp", '#include "game/run/Tags.h"\n', "game/level/Moved.cpp:1:"),
        ]
        for path, text, where in cases:
            with self.subTest(path=path):
                code, err = run({**TREE, path: text})
                self.assertEqual(code, 1, err)
                self.assertEqual(len(err.splitlines()), 2, err)
                self.assertTrue(err.startswith(where), err)

    def test_upward_includes_need_their_own_line(self):
        code, err = run({**TREE, "game/run/Call.cpp": '#include "game/level/Up.h"\n'})
        self.assertEqual(code, 0, err)
        code, err = run({**TREE, "game/Call.cpp": '#include "game/level/Up.h"\n'})
        self.assertEqual(code, 1, err)

    def test_a_wrong_table_is_refused_with_its_line(self):
        cases = [
            (TABLE + "game/promo: game/screens\n", "layers.txt:9: game/screens names no row"),
            (TABLE.replace("game: engine/core", "game: engine/core game/level"),
             "reaches itself"),
            (TABLE + "game/run: game\n", "layers.txt:9: game/run has a row already"),
            (TABLE + "only SDL engine/render\n", "layers.txt:9:"),
        ]
        for table, message in cases:
            with self.subTest(message=message):
                code, err = run(TREE, table)
                self.assertEqual(code, 2, err)
                self.assertIn(message, err)

    def test_the_source_tree_keeps_its_own_table(self):
        done = subprocess.run([sys.executable, CHECK], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)


if __name__ == "__main__":
    unittest.main()
