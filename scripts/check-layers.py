#!/usr/bin/env python3
"""Checks the links between the areas of the tree against the table in docs/layers.md.

Two kinds of link are read: the `#include "..."` lines of the sources, and the target graph CMake writes with
--graphviz. Each rule of the table says that one area knows no other (optionally except some files or targets); a
link from a file or target of the first area to one of the second, which is not itself in the first, breaks it. Each
broken rule is printed as FILE:LINE (or the target edge) with the rule's reason, and the exit code is 1.

The layer picture in docs/architecture.md is written from the same table (--write-picture); the check fails when
the committed picture differs from what the table gives.

Exit codes: 0 all links allowed, 1 a rule broken or the picture out of date, 2 bad input (table, tree, cmake).
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field

PICTURE_BEGIN = "<!-- layer picture: written by scripts/check-layers.py --write-picture from docs/layers.md -->"
PICTURE_END = "<!-- end of the layer picture -->"
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


class InputError(Exception):
    """Input the check cannot work from: reported on one line, exit code 2."""


@dataclass
class Area:
    name: str
    globs: list
    targets: list
    patterns: list = field(default_factory=list)

    def HasFile(self, path):
        return any(p.fullmatch(path) for p in self.patterns)

    def HasTarget(self, target):
        return any(GlobToRegex(t).fullmatch(target) for t in self.targets)


@dataclass
class Rule:
    area: str
    knows_no: list
    except_: list
    why: str
    line: int


def GlobToRegex(glob):
    """`**` is any run of folders, `*` and `?` stay inside one path segment."""
    out = []
    i = 0
    while i < len(glob):
        if glob.startswith("**/", i):
            out.append("(?:.*/)?")
            i += 3
        elif glob.startswith("**", i):
            out.append(".*")
            i += 2
        elif glob[i] == "*":
            out.append("[^/]*")
            i += 1
        elif glob[i] == "?":
            out.append("[^/]")
            i += 1
        else:
            out.append(re.escape(glob[i]))
            i += 1
    return re.compile("".join(out))


def Cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def Words(cell):
    return [w.strip("`") for w in cell.split() if w.strip("`")]


def ReadTable(path):
    """The areas and the rules of the table: the rows of its `## Areas` and `## Rules` tables."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise InputError(f"{path}: cannot read the layer table: {e.strerror}")
    areas, rules = {}, []
    section = None
    for number, line in enumerate(lines, 1):
        if line.startswith("## "):
            section = line[3:].strip().lower()
            continue
        if not line.lstrip().startswith("|") or section not in ("areas", "rules"):
            continue
        cells = Cells(line)
        if not cells or set("".join(cells)) <= set("-: ") or cells[0].lower() == "area":
            continue
        if section == "areas":
            if len(cells) != 3:
                raise InputError(f"{path}:{number}: an area row has 3 cells (area, folders, targets)")
            name = cells[0].strip("`")
            if name in areas:
                raise InputError(f"{path}:{number}: area {name} is named twice")
            globs = Words(cells[1])
            if not globs and not Words(cells[2]):
                raise InputError(f"{path}:{number}: area {name} has neither folders nor targets")
            areas[name] = Area(name, globs, Words(cells[2]), [GlobToRegex(g) for g in globs])
        else:
            if len(cells) != 4:
                raise InputError(f"{path}:{number}: a rule row has 4 cells (area, knows no, except, why)")
            rule = Rule(cells[0].strip("`"), Words(cells[1]), Words(cells[2]), cells[3], number)
            for name in [rule.area] + rule.knows_no:
                if name not in areas:
                    raise InputError(f"{path}:{number}: rule names area {name}, which the areas table lacks")
            if not rule.knows_no:
                raise InputError(f"{path}:{number}: rule of {rule.area} names no area it must not know")
            rules.append(rule)
    if not areas or not rules:
        raise InputError(f"{path}: the layer table needs an `## Areas` and a `## Rules` table")
    return areas, rules


def SourceFiles(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and d != "build" and d != "node_modules")
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def ResolveInclude(root, including, name, include_dirs):
    """The tree path an include names: beside the including file first, then under each include folder."""
    candidates = [os.path.join(os.path.dirname(including), name)] + [os.path.join(d, name) for d in include_dirs]
    for c in candidates:
        path = os.path.normpath(c).replace(os.sep, "/")
        if os.path.isfile(os.path.join(root, path)):
            return path
    return None


def Includes(root, include_dirs):
    """(file, line, included file) for every quoted include that names a file of the tree."""
    for path in SourceFiles(root):
        try:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE_LINE.match(line)
                    if m:
                        target = ResolveInclude(root, path, m.group(1), include_dirs)
                        if target:
                            yield path, number, target
        except OSError as e:
            raise InputError(f"{path}: cannot read: {e.strerror}")


def ReadDot(path):
    """The (from, to) target pairs of a CMake --graphviz file."""
    label = {}
    edges = []
    node_line = re.compile(r'^\s*"([^"]+)"\s*\[\s*label\s*=\s*"([^"]*)"')
    edge_line = re.compile(r'^\s*"([^"]+)"\s*->\s*"([^"]+)"')
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                if m := edge_line.match(line):
                    edges.append((m.group(1), m.group(2)))
                elif m := node_line.match(line):
                    label[m.group(1)] = m.group(2)
    except OSError as e:
        raise InputError(f"{path}: cannot read the target graph: {e.strerror}")
    return sorted({(label.get(a, a), label.get(b, b)) for a, b in edges})


def TargetGraph(cmake, source, build):
    """Runs CMake's configure step with --graphviz: in `build` when given (an existing build folder keeps its cache),
    else in a scratch folder that is removed afterwards."""
    with tempfile.TemporaryDirectory(prefix="check-layers-") as scratch:
        dot = os.path.join(scratch, "targets.dot")
        command = [cmake, f"--graphviz={dot}", "-S", source, "-B", build or os.path.join(scratch, "build")]
        try:
            run = subprocess.run(command, capture_output=True, text=True)
        except OSError as e:
            raise InputError(f"cannot run cmake: {e.strerror}")
        if run.returncode != 0:
            tail = "\n".join((run.stdout + run.stderr).strip().splitlines()[-15:])
            raise InputError(f"cmake could not configure {source} for its target graph:\n{tail}")
        return ReadDot(dot)


def AreasOfFile(areas, path):
    return {a.name for a in areas.values() if a.HasFile(path)}


def AreasOfTarget(areas, target):
    return {a.name for a in areas.values() if a.HasTarget(target)}


def Excepted(areas, rule, source, target, of):
    """An exception names either end of the link: the file or target it comes from or the one it reaches, or an area
    that holds either end. `of` gives the areas of an end."""
    for e in rule.except_:
        if e in areas:
            if e in of(areas, source) or e in of(areas, target):
                return True
        elif GlobToRegex(e).fullmatch(source) or GlobToRegex(e).fullmatch(target):
            return True
    return False


def Broken(areas, rules, includes, edges, table):
    """Every link a rule forbids, as printable lines."""
    found = []
    for path, number, target in includes:
        from_areas, to_areas = AreasOfFile(areas, path), AreasOfFile(areas, target)
        for rule in rules:
            if rule.area not in from_areas or rule.area in to_areas:
                continue
            hit = [a for a in rule.knows_no if a in to_areas]
            if hit and not Excepted(areas, rule, path, target, AreasOfFile):
                found.append(f"{path}:{number}: includes {target} ({hit[0]}): {rule.why} [{table}:{rule.line}]")
    for a, b in edges:
        from_areas, to_areas = AreasOfTarget(areas, a), AreasOfTarget(areas, b)
        for rule in rules:
            if rule.area not in from_areas or rule.area in to_areas:
                continue
            hit = [x for x in rule.knows_no if x in to_areas]
            if hit and not Excepted(areas, rule, a, b, AreasOfTarget):
                found.append(f"target {a} -> {b} ({hit[0]}): {rule.why} [{table}:{rule.line}]")
    return found


def Picture(areas, rules):
    """The layer picture: every area with what it holds, and a grid of which area may know which."""
    names = list(areas)
    width = max(len(n) for n in names)
    lines = ["```"]
    for a in areas.values():
        holds = " ".join(a.globs + [f"[{t}]" for t in a.targets])
        lines.append(f"{a.name.ljust(width)}  {holds}")
    lines.append("")
    lines.append(("knows ->".ljust(width) + "  " + " ".join(n.ljust(width) for n in names)).rstrip())
    for row in names:
        cells = []
        for column in names:
            mark = "."
            if row != column:
                for rule in rules:
                    if rule.area == row and column in rule.knows_no:
                        mark = "via" if rule.except_ else "no"
            cells.append(mark.ljust(width))
        lines.append((f"{row.ljust(width)}  " + " ".join(cells)).rstrip())
    lines.append("")
    lines.append("no: never (but what is also its own area); via: only through the exceptions below; .: allowed")
    lines.append("```")
    lines.append("")
    for rule in rules:
        text = f"- {rule.area} -> {', '.join(rule.knows_no)}: never"
        if rule.except_:
            text += " but through " + ", ".join(f"`{e}`" for e in rule.except_)
        lines.append(f"{text} ({rule.why})")
    return "\n".join(lines)


def PictureIn(doc_text):
    begin, end = doc_text.find(PICTURE_BEGIN), doc_text.find(PICTURE_END)
    if begin < 0 or end < begin:
        return None
    return doc_text[begin + len(PICTURE_BEGIN) : end].strip("\n")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                        help="the tree to check (default: this repository)")
    parser.add_argument("--table", help="the layer table (default: ROOT/docs/layers.md)")
    parser.add_argument("--include-dir", action="append", default=None,
                        help="a folder of ROOT quoted includes are found under (default: src)")
    group = parser.add_mutually_exclusive_group()
    group.add_argument("--build", help="a build folder of ROOT to re-run CMake's configure step in for its graph")
    group.add_argument("--dot", help="a --graphviz file already written, in place of running cmake")
    group.add_argument("--no-targets", action="store_true", help="check the includes only")
    parser.add_argument("--cmake", default="cmake", help="the cmake program to run (default: cmake)")
    parser.add_argument("--picture", help="the page holding the layer picture (default: ROOT/docs/architecture.md)")
    parser.add_argument("--no-picture", action="store_true", help="do not compare the layer picture")
    parser.add_argument("--write-picture", action="store_true", help="write the layer picture and check nothing")
    args = parser.parse_args(argv)

    root = os.path.abspath(args.root)
    table = args.table or os.path.join(root, "docs", "layers.md")
    picture_page = args.picture or os.path.join(root, "docs", "architecture.md")
    table_name = os.path.relpath(table, root) if table.startswith(root + os.sep) else table
    try:
        if not os.path.isdir(root):
            raise InputError(f"{root}: no such folder")
        areas, rules = ReadTable(table)
        picture = Picture(areas, rules)
        if args.write_picture:
            try:
                with open(picture_page, encoding="utf-8") as f:
                    text = f.read()
            except OSError as e:
                raise InputError(f"{picture_page}: cannot read: {e.strerror}")
            if PictureIn(text) is None:
                raise InputError(f"{picture_page}: no place for the picture (the two marker lines)")
            begin, end = text.find(PICTURE_BEGIN) + len(PICTURE_BEGIN), text.find(PICTURE_END)
            with open(picture_page, "w", encoding="utf-8") as f:
                f.write(text[:begin] + "\n" + picture + "\n" + text[end:])
            print(f"check-layers: wrote the layer picture into {picture_page}")
            return 0

        problems = []
        include_dirs = args.include_dir or ["src"]
        includes = list(Includes(root, include_dirs))
        if args.no_targets:
            edges = []
        elif args.dot:
            edges = ReadDot(args.dot)
        else:
            edges = TargetGraph(args.cmake, root, os.path.abspath(args.build) if args.build else None)
        problems += Broken(areas, rules, includes, edges, table_name)
        if not args.no_picture:
            try:
                with open(picture_page, encoding="utf-8") as f:
                    committed = PictureIn(f.read())
            except OSError as e:
                raise InputError(f"{picture_page}: cannot read: {e.strerror}")
            if committed != picture:
                problems.append(f"{picture_page}: the layer picture differs from {table_name}: run "
                                "`python3 scripts/check-layers.py --write-picture`")
    except InputError as e:
        print(f"check-layers: {e}", file=sys.stderr)
        return 2
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print(f"check-layers: {len(problems)} problem(s) with the layers of {table_name}", file=sys.stderr)
        return 1
    print(f"check-layers: {len(includes)} includes and {len(edges)} target links follow {table_name}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
