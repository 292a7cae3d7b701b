#!/usr/bin/env python3
"""Fails when a folder of the program includes a folder above it.

The layers, from the bottom up, are listed in LAYERS: a file in one of them
may include files of its own layer and of the layers below, never above.
Every include names its folder from the top of the tree ("link/Frames.h"), so
the folder is read off the include line itself; a quoted include without a
folder inside a layer is an error too, since it hides where the name comes
from. Prints every offending line and exits with 1 if there is any."""
import pathlib
import re
import sys

LAYERS = ["texts", "platform", "link", "tables", "journal", "output", "windows", "app"]
# Folders beside the layers: what they may include besides the layers.
# sim/ serves the meter's side and may use the records and checksums below it.
BESIDE = {"sim": "link", "cli": "output"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
GENERATED = {"VersionInfo.h"}  # made by the build from resources/version


def rank(folder):
    return LAYERS.index(folder) if folder in LAYERS else None


def allowed_rank(top):
    if top in LAYERS:
        return rank(top)
    return rank(BESIDE[top])


def check_file(path, top, root):
    problems = []
    ceiling = allowed_rank(top)
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        target = match.group(1)
        where = f"{path.relative_to(root)}:{number}: {line.strip()}"
        if "/" not in target:
            if target not in GENERATED:
                problems.append(f"{where}: the include does not name its folder")
            continue
        folder = target.split("/", 1)[0]
        if folder == top:
            continue
        if rank(folder) is None:
            problems.append(f"{where}: {folder}/ is no layer {top}/ may use")
        elif rank(folder) > ceiling:
            problems.append(f"{where}: {top}/ may not use {folder}/, a layer above it")
    return problems


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    problems = []
    for top in LAYERS + list(BESIDE):
        folder = root / top
        if not folder.is_dir():
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix in (".h", ".cpp"):
                problems.extend(check_file(path, top, root))
    for problem in problems:
        print(problem)
    print(f"{len(problems)} include(s) against the layers" if problems else "the layers hold")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
