#!/usr/bin/env python3
"""Fails when a source file is not as the project's .clang-format writes it,
or when a line is longer than 120 characters (comments too, which the
formatter leaves alone).

Usage: check_format.py ROOT CLANG_FORMAT"""
import pathlib
import subprocess
import sys

FOLDERS = ["texts", "platform", "link", "tables", "journal", "output", "windows", "app", "cli", "sim", "resources",
           "tests", "bench", "fuzz"]
LIMIT = 120


def sources(root):
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in (".h", ".cpp") and "fixture" not in path.parts:
                yield path


def long_lines(path, root):
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if len(line) > LIMIT:
            yield f"{path.relative_to(root)}:{number}: {len(line)} characters, more than {LIMIT}"


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    formatter = sys.argv[2]
    files = list(sources(root))
    problems = [problem for path in files for problem in long_lines(path, root)]
    for problem in problems:
        print(problem)
    # In batches, so the command line stays within the system's limit.
    unformatted = 0
    for start in range(0, len(files), 200):
        batch = [str(path) for path in files[start:start + 200]]
        run = subprocess.run([formatter, "--dry-run", "-Werror", f"--style=file:{root / '.clang-format'}", *batch],
                             capture_output=True, text=True)
        if run.returncode != 0:
            unformatted += 1
            print(run.stderr[:20000])
    if problems or unformatted:
        print("the sources are not as .clang-format writes them: run clang-format -i on them (STYLE.md)")
        return 1
    print(f"{len(files)} files formatted")
    return 0


if __name__ == "__main__":
    sys.exit(main())
