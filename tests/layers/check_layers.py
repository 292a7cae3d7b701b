#!/usr/bin/env python3
"""Fails when a folder of the program includes a folder above it.

The layers, from the bottom up, are listed in LAYERS: a file in one of them
may include files of its own layer and of the layers below, never above.
Every include names its folder from the top of the tree ("link/Frames.h"), so
the folder is read off the include line itself; a quoted include without a
folder inside a layer is an error too, since it hides where the name comes
from.

Inside cli/ the files stand in layers of their own (CLI_ORDER, from the
bottom up; a file not listed is a command file): a file includes only its own
header and files below it, so command files never include each other and no
two files include each other.

A layer's process-wide variables are its own: a non-const `extern` variable
declared in a header of one folder may not be named in a file of another
folder (comments aside), so no layer reads or writes state another layer
keeps. SHARED lists the few the design shares on purpose.

Prints every offending line and exits with 1 if there is any."""
import pathlib
import re
import sys

LAYERS = ["texts", "platform", "link", "tables", "journal", "output", "windows", "app"]
# Folders beside the layers: what they may include besides the layers.
# sim/ serves the meter's side and may use the records and checksums below it.
BESIDE = {"sim": "link", "cli": "output"}
# tlm-cli's files from the bottom up: the exit statuses, texts, arguments,
# output, sessions; then every command file (Cli<Area>); the dispatcher and
# main on top.
CLI_BELOW_COMMANDS = ["CliExitCodes", "CliTexts", "CliArguments", "CliOutput", "MeasurementOutput", "TableOutput",
                      "MeterSession", "JournalSession"]
CLI_ABOVE_COMMANDS = ["CliDispatcher", "main"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
GENERATED = {"VersionInfo.h"}  # made by the build from resources/version
# Process-wide variables other folders may name, and why.
SHARED = {
    "Lang": "the interface language, which every layer shows its texts in",
    "SortDirection": "the main window's last sort direction, kept beside the sort it steers",
}
EXTERN = re.compile(r'^\s*extern\s+(?!const\b|constexpr\b|"C")[^;(=]*?\b(\w+)\s*(?:\[[^\]]*\])?\s*;')
COMMENT = re.compile(r"//.*")


def rank(folder):
    return LAYERS.index(folder) if folder in LAYERS else None


def cli_rank(stem):
    if stem in CLI_BELOW_COMMANDS:
        return CLI_BELOW_COMMANDS.index(stem)
    if stem in CLI_ABOVE_COMMANDS:
        return len(CLI_BELOW_COMMANDS) + 1 + CLI_ABOVE_COMMANDS.index(stem)
    return len(CLI_BELOW_COMMANDS)  # a command file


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
        if folder == top == "cli":
            included = pathlib.PurePosixPath(target).stem
            if included != path.stem and cli_rank(included) >= cli_rank(path.stem):
                problems.append(f"{where}: {path.stem} may not include {included}, "
                                f"which is not below it in cli/'s order")
            continue
        if folder == top:
            continue
        if rank(folder) is None:
            problems.append(f"{where}: {folder}/ is no layer {top}/ may use")
        elif rank(folder) > ceiling:
            problems.append(f"{where}: {top}/ may not use {folder}/, a layer above it")
    return problems


def source_files(root):
    for top in LAYERS + list(BESIDE):
        folder = root / top
        if not folder.is_dir():
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix in (".h", ".cpp"):
                yield path, top


def process_wide_variables(files):
    """Name -> the folder whose header declares it extern and writable."""
    owners = {}
    for path, top in files:
        if path.suffix != ".h":
            continue
        for line in path.read_text(encoding="utf-8").splitlines():
            match = EXTERN.match(line)
            if match and match.group(1) not in SHARED:
                owners[match.group(1)] = top
    return owners


def check_globals(path, top, root, owners):
    problems = []
    foreign = {name: owner for name, owner in owners.items() if owner != top}
    if not foreign:
        return problems
    pattern = re.compile(r"\b(" + "|".join(map(re.escape, foreign)) + r")\b")
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        for name in pattern.findall(COMMENT.sub("", line)):
            problems.append(f"{path.relative_to(root)}:{number}: {line.strip()}: "
                            f"{top}/ names {name}, a process-wide variable of {foreign[name]}/")
    return problems


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    files = list(source_files(root))
    problems = []
    for path, top in files:
        problems.extend(check_file(path, top, root))
    owners = process_wide_variables(files)
    for path, top in files:
        problems.extend(check_globals(path, top, root, owners))
    for problem in problems:
        print(problem)
    print(f"{len(problems)} line(s) against the layers" if problems else "the layers hold")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
