#!/usr/bin/env python3
"""The layer check on small trees: a clean one passes; a forbidden include fails with its file and line, a forbidden
target link with its edge, a stale layer picture and a bad table with their own messages."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None
CMAKE = "cmake"

TABLE = """# Layers of the fixture

## Areas

| Area | Folders | Targets |
|---|---|---|
| core | `src/core/**` | `core` |
| package | `src/package/**` | `package` |
| game | `src/game/**` | `game*` |
| composition | `src/game/compose.*` | `game_composition` |

## Rules

| Area | Knows no | Except | Why |
|---|---|---|---|
| core | package game | | the core knows no piece above it |
| package | game | | the package knows no game |
| game | package | `src/package/gate.h` `composition` | the game reaches the package only through the gate |
"""

CMAKELISTS = """cmake_minimum_required(VERSION 3.25)
project(fixture LANGUAGES NONE)
add_library(core INTERFACE)
add_library(package INTERFACE)
target_link_libraries(package INTERFACE core)
add_library(game INTERFACE)
target_link_libraries(game INTERFACE core)
add_library(game_composition INTERFACE)
target_link_libraries(game_composition INTERFACE game package)
#EXTRA
"""

FILES = {
    "src/core/clock.h": '#pragma once\n#include <chrono>\n#include "core/time.h"\n',
    "src/core/time.h": "#pragma once\n",
    "src/package/ads.h": '#pragma once\n#include "core/clock.h"\n',
    "src/package/gate.h": '#pragma once\n#include "ads.h"\n',
    "src/game/level.cpp": '#include "core/clock.h"\n#include "package/gate.h"\n\nint Level() { return 1; }\n',
    "docs/architecture.md": "# The fixture\n\n"
    "<!-- layer picture: written by scripts/check-layers.py --write-picture from docs/layers.md -->\n"
    "<!-- end of the layer picture -->\n",
}


class Fixture:
    """A scratch tree of FILES and TABLE with `changes` ({path: text}) written over it."""

    def __init__(self, changes=None, cmake_extra=""):
        self.root = tempfile.mkdtemp(prefix="check-layers-test-")
        files = dict(FILES)
        files["docs/layers.md"] = TABLE
        files["CMakeLists.txt"] = CMAKELISTS.replace("#EXTRA", cmake_extra)
        files.update(changes or {})
        for path, text in files.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)

    def Run(self, *args):
        run = subprocess.run([sys.executable, SCRIPT, "--root", self.root, "--cmake", CMAKE, *args],
                             capture_output=True, text=True)
        return run.returncode, run.stdout + run.stderr

    def Close(self):
        shutil.rmtree(self.root, ignore_errors=True)


class CheckLayers(unittest.TestCase):
    def Fixture(self, changes=None, cmake_extra="", picture=True):
        fixture = Fixture(changes, cmake_extra)
        self.addCleanup(fixture.Close)
        if picture:
            code, out = fixture.Run("--write-picture")
            self.assertEqual(code, 0, out)
        return fixture

    def test_a_clean_tree_passes_with_its_links_counted(self):
        code, out = self.Fixture().Run()
        self.assertEqual(code, 0, out)
        self.assertIn("check-layers: 5 includes and 4 target links follow docs/layers.md", out)

    def test_each_forbidden_link_fails_naming_its_file_and_line_or_its_edge(self):
        cases = [
            ("the core includes the game",
             {"src/core/clock.h": '#pragma once\n#include <chrono>\n#include "game/level.h"\n',
              "src/game/level.h": "#pragma once\n"}, "",
             "src/core/clock.h:3: includes src/game/level.h (game): the core knows no piece above it"),
            ("the game includes the package past the gate, by a relative path",
             {"src/game/level.cpp": '#include "core/clock.h"\n\n#include "../package/ads.h"\n'}, "",
             "src/game/level.cpp:3: includes src/package/ads.h (package): the game reaches the package only through"),
            ("the package includes the game, indented and spaced",
             {"src/package/ads.h": '#pragma once\n  #  include "game/level.h"\n', "src/game/level.h": ""}, "",
             "src/package/ads.h:2: includes src/game/level.h (game): the package knows no game"),
            ("a game target links the package", {}, "add_library(game_hud INTERFACE)\n"
             "target_link_libraries(game_hud INTERFACE package)",
             "target game_hud -> package (package): the game reaches the package only through the gate"),
            ("the core links the game", {}, "target_link_libraries(core INTERFACE game)",
             "target core -> game (game): the core knows no piece above it"),
        ]
        for name, changes, cmake_extra, expected in cases:
            with self.subTest(name):
                code, out = self.Fixture(changes, cmake_extra).Run()
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)
                self.assertIn("[docs/layers.md:", out)

    def test_links_the_rules_allow_pass(self):
        cases = [
            ("an include inside the area itself", {"src/game/hud.h": '#include "game/level.h"\n',
                                                    "src/game/level.h": ""}, ""),
            ("a commented-out include and a system include",
             {"src/core/time.h": '#pragma once\n// #include "game/level.h"\n#include <game/level.h>\n',
              "src/game/level.h": ""}, ""),
            ("an include of a file that is not in the tree", {"src/core/time.h": '#include "game/missing.h"\n'}, ""),
            ("the composition target, an exception by its area, links the package", {}, ""),
            ("the composition file, in the excepted area, includes the package",
             {"src/game/compose.cpp": '#include "package/ads.h"\n'}, ""),
        ]
        for name, changes, cmake_extra in cases:
            with self.subTest(name):
                code, out = self.Fixture(changes, cmake_extra).Run()
                self.assertEqual(code, 0, out)

    def test_the_picture_cannot_drift_from_the_table(self):
        fixture = self.Fixture()
        code, out = fixture.Run()
        self.assertEqual(code, 0, out)
        with open(os.path.join(fixture.root, "docs/architecture.md"), encoding="utf-8") as f:
            page = f.read()
        self.assertIn("core         src/core/** [core]", page)
        self.assertIn("- game -> package: never but through `src/package/gate.h`, `composition`", page)
        # A rule of the table reworded, the picture not written again.
        table = os.path.join(fixture.root, "docs/layers.md")
        with open(table, encoding="utf-8") as f:
            text = f.read()
        with open(table, "w", encoding="utf-8") as f:
            f.write(text.replace("the package knows no game", "the package never calls the game"))
        code, out = fixture.Run()
        self.assertEqual(code, 1, out)
        self.assertIn("the layer picture differs from docs/layers.md", out)
        code, out = fixture.Run("--write-picture")
        self.assertEqual(code, 0, out)
        code, out = fixture.Run()
        self.assertEqual(code, 0, out)

    def test_bad_input_is_one_clear_line_and_exit_code_2(self):
        cases = [
            ("a rule naming an unknown area",
             {"docs/layers.md": TABLE + "| game | ride | | x |\n"},
             "docs/layers.md:19: rule names area ride, which the areas table lacks"),
            ("an area row without its targets cell",
             {"docs/layers.md": TABLE.replace("| core | `src/core/**` | `core` |", "| core | `src/core/**` |")},
             "docs/layers.md:7: an area row has 3 cells"),
            ("no rules at all", {"docs/layers.md": TABLE.split("## Rules")[0]}, "needs an `## Areas` and a `## Rules`"),
            ("a tree cmake cannot configure", {"CMakeLists.txt": "this is not cmake(\n"},
             "cmake could not configure"),
            ("a picture page without its markers", {"docs/architecture.md": "# no markers\n"},
             "no place for the picture"),
        ]
        for name, changes, expected in cases:
            with self.subTest(name):
                fixture = Fixture(changes)
                self.addCleanup(fixture.Close)
                code, out = fixture.Run("--write-picture")
                if code == 0:
                    code, out = fixture.Run()
                self.assertEqual(code, 2, out)
                self.assertIn(expected, out)
                self.assertTrue(out.startswith("check-layers: "), out)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--cmake", default="cmake")
    args, rest = parser.parse_known_args()
    SCRIPT, CMAKE = args.script, args.cmake
    unittest.main(argv=[sys.argv[0]] + rest)
