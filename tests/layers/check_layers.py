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

No state of our own is kept for the whole process: what a piece of code
needs is owned by the object that uses it. Every variable of static storage
that is not const is refused (a non-const `extern`, a variable at namespace
scope, a `static` local, a static data member), except the names the meter's
first program shared (SPECIFIED) and the few stand-ins for what the operating
system keeps once per process (MIRRORS, each with its reason). A per-thread
variable (`thread_local`) is no process-wide state.

Of those, a non-const `extern` variable declared in a header of one folder
may not be named in a file of another folder (comments aside), so no layer
reads or writes state another layer keeps. SHARED lists the few the design
shares on purpose.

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
# The process-wide names of the meter's first program, which stay as they are.
SPECIFIED = {"Lang", "SortDirection", "LibUSB", "ReportLineIndex", "ReportRowCount"}
# Stand-ins for what the operating system keeps once for the whole process:
# (file, name) and why.
MIRRORS = {
    ("platform/Locale.cpp", "settings"):
        "the regional formats: the process's locale, which the C library and Qt keep one of per process",
    ("platform/CodePage1251.cpp", "converter"):
        "the C library's code page converter, opened once and reused: a pure function of the bytes",
    ("platform/WorkerThread.cpp", "registryMutex"): "the process's own threads, which all end before the application",
    ("platform/WorkerThread.cpp", "workers"): "the process's own threads, which all end before the application",
    ("platform/WorkerThread.cpp", "watching"): "the process's own threads, which all end before the application",
    ("sim/InProcessLane.cpp", "mutex"): "the C library's ioctl, which the lane stands in for, is one per process",
    ("sim/InProcessLane.cpp", "entries"): "the C library's ioctl, which the lane stands in for, is one per process",
    ("sim/InProcessLane.cpp", "entryCount"): "the C library's ioctl, which the lane stands in for, is one per process",
    ("sim/InProcessLane.cpp", "servedCount"): "the C library's ioctl, which the lane stands in for, is one per process",
    ("sim/UsbBus.cpp", "next"): "umockdev's emulated /dev is one per process: device numbers stay unique in it",
    ("sim/harness/main.cpp", "child"): "a signal handler reaches only what the whole process sees",
}
EXTERN = re.compile(r'^\s*extern\s+(?!const\b|constexpr\b|"C")[^;(=]*?\b(\w+)\s*(?:\[[^\]]*\])?\s*;')
COMMENT = re.compile(r"//.*")


# ---- Variables of static storage -------------------------------------------------------
# Read off the code with its comments, strings and preprocessor lines blanked
# out, by scopes: a namespace's, a class's, a block's (a function's body, a
# lambda's, an initializer's). No parser: declarations made with parentheses
# at namespace scope (`Type name(arguments);`) look like functions and pass.

TOKEN = re.compile(r'"[^"\n]*"|\'[^\'\n]*\'|[A-Za-z_]\w*|\d[\w.]*|::|->|\.\.\.|\S')
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")
# What a statement at namespace scope starts with when it declares no variable.
NO_VARIABLE = {"namespace", "using", "typedef", "template", "friend", "static_assert", "class", "struct", "union",
               "enum", "concept"}


def blanked(text):
    """The code with comments, literals and preprocessor lines made blanks; lines stay where they were."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if line_start and c == "#":
            while i < n and not (text[i] == "\n" and text[i - 1] != "\\"):
                out.append(" ")
                i += 1
            continue
        line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:j]))
            i = j
            continue
        raw = re.match(r'R"([^(\s]*)\(', text[i:i + 20]) if c == "R" and (i == 0 or not IDENTIFIER.match(text[i - 1])) \
            else None
        if raw:
            end = ")" + raw.group(1) + '"'
            j = text.find(end, i + raw.end())
            j = n if j < 0 else j + len(end)
            out.append('""' + "".join("\n" if ch == "\n" else " " for ch in text[i + 2:j]))
            i = j
            continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * max(0, j - i - 1) + c)
            i = j + 1
            continue
        if c == "\n":
            line_start = True
        out.append(c)
        i += 1
    return "".join(out)


def tokens(code):
    line, last = 1, 0
    for match in TOKEN.finditer(code):
        line += code.count("\n", last, match.start())
        last = match.start()
        yield match.group(), line


def without_attributes(statement):
    """The statement's tokens without [[attributes]]."""
    out, i = [], 0
    while i < len(statement):
        if statement[i][0] == "[" and i + 1 < len(statement) and statement[i + 1][0] == "[":
            depth, i = 2, i + 2
            while i < len(statement) and depth:
                depth += {"[": 1, "]": -1}.get(statement[i][0], 0)
                i += 1
            continue
        out.append(statement[i])
        i += 1
    return out


def declared_variable(declaration):
    """(name, line, is const) of the variable the tokens before its initializer name, or None."""
    words = [text for text, _ in declaration]
    if "thread_local" in words:
        return None  # one per thread, not per process
    names = [i for i, (text, _) in enumerate(declaration) if IDENTIFIER.fullmatch(text)]
    if not names:
        return None
    name, line = declaration[names[-1]]
    specifiers = words[:names[-1]]
    if not specifiers or name in ("const", "constexpr", "static", "inline", "extern"):
        return None
    if "constexpr" in specifiers:
        return name, line, True
    # const after the last * or & is the variable's own; before it, the pointee's.
    pointers = [i for i, word in enumerate(specifiers) if word in ("*", "&", "&&")]
    own = specifiers[pointers[-1] + 1:] if pointers else specifiers
    return name, line, "const" in own


def judged(scope, statement, terminator):
    """[(line, name, form)] for a declaration that has reached its first =, {, (, [ or ;."""
    words = [text for text, _ in statement]
    if not words or "operator" in words:
        return []
    if scope in ("block", "class"):
        # In a block, `static Type name(arguments)` is a variable; in a class, a function.
        if "static" not in words or (scope == "class" and terminator == "("):
            return []
        variable = declared_variable(statement)
        form = "static local" if scope == "block" else "static data member"
    else:
        if words[0] in NO_VARIABLE or terminator == "(" or words[:2] == ["extern", '""']:
            return []
        variable = declared_variable(statement)
        form = "non-const extern" if "extern" in words else "namespace-scope variable"
    if not variable or variable[2]:
        return []
    return [(variable[1], variable[0], form)]


def process_wide(code):
    """(line, name, form) of every variable of static storage that is not const, in blanked code."""
    found = []

    class Scope:
        def __init__(self, kind, in_parentheses=False):
            self.kind = kind  # "namespace", "class" or "block"
            self.in_parentheses = in_parentheses  # a lambda or initializer given as an argument
            self.statement = []
            self.judged = False
            self.parentheses = 0
            self.angles = 0

        def restart(self):
            self.statement, self.judged, self.parentheses, self.angles = [], False, 0, 0

    scopes = [Scope("namespace")]
    for text, line in tokens(code):
        scope = scopes[-1]
        if text == "(":
            scope.parentheses += 1
        elif text == ")":
            scope.parentheses = max(0, scope.parentheses - 1)
        if text in ("<", ">") and not scope.judged:
            scope.angles = max(0, scope.angles + (1 if text == "<" else -1))
        elif text in ("=", "{", "(", ";", "[") and scope.angles == 0 and not scope.judged:
            scope.judged = True
            found.extend(judged(scope.kind, without_attributes(scope.statement), text))
        if text == "{":
            words = [word for word, _ in without_attributes(scope.statement)]
            if scope.kind == "namespace" and (words[:1] == ["namespace"] or words[:2] == ["extern", '""']):
                kind = "namespace"
            elif words and (words[0] in ("class", "struct", "union", "enum") or
                            (words[0] == "template" and ("class" in words or "struct" in words))) and \
                    "=" not in words and "(" not in words:
                kind = "class"
            else:
                kind = "block"
            scope.statement.append(("{}", line))
            scopes.append(Scope(kind, scope.parentheses > 0))
            continue
        if text == "}":
            closed = scopes.pop() if len(scopes) > 1 else scopes[-1]
            outer = scopes[-1]
            words = [word for word, _ in outer.statement]
            if closed.in_parentheses:
                pass
            elif closed.kind == "namespace":
                outer.restart()
            elif closed.kind == "block" and outer.kind != "block":
                # A function's body ends its definition; an initializer goes on to the ";".
                paren = words.index("(") if "(" in words else None
                equals = words.index("=") if "=" in words else None
                if paren is not None and (equals is None or paren < equals):
                    outer.restart()
            elif closed.kind == "block" and not ("=" in words or "(" in words or words[:1] == ["return"]):
                outer.restart()  # an if, for or while; a lambda inside an expression goes on
            continue
        if text == ";" and scope.parentheses == 0:
            scope.restart()
            continue
        scope.statement.append((text, line))
    return found


def check_state(path, root):
    """Our own process-wide state in the file, apart from SPECIFIED and MIRRORS."""
    problems = []
    relative = path.relative_to(root).as_posix()
    text = path.read_text(encoding="utf-8")
    lines = text.splitlines()
    for number, name, form in process_wide(blanked(text)):
        if name in SPECIFIED or (relative, name) in MIRRORS:
            continue
        problems.append(f"{relative}:{number}: {lines[number - 1].strip()}: {name} is process-wide state of our "
                        f"own ({form}); let the object that uses it own it")
    return problems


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
    for path, _ in files:
        problems.extend(check_state(path, root))
    owners = process_wide_variables(files)
    for path, top in files:
        problems.extend(check_globals(path, top, root, owners))
    for problem in problems:
        print(problem)
    print(f"{len(problems)} line(s) against the layers" if problems else "the layers hold")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
