#!/usr/bin/env python3
"""Fails where the help does not cover the program.

    check_help.py SOURCE_TREE TLM_CLI

- resources/help/ru and resources/help/en hold the same pages, and every
  link between pages (and to a section, #id) leads somewhere;
- every window class (a class of windows/ or app/ deriving from QDialog or
  QMainWindow) gives itself its page in its constructor, GiveHelpPage(this,
  services_, QStringLiteral("page.html")), and the page is there in both
  languages;
- every tlm-cli command that `tlm-cli --help` names, in either language, has
  its section in cli.html of both languages: id="cmd-journal-sample-add" for
  "journal sample add";
- cli.html of both languages has a row for each exit status of
  cli/CliExitCodes.h: id="exit-N".

Prints every fault and exits with 1 if there is any."""
import html.parser
import pathlib
import re
import subprocess
import sys

# Windows whose F1 is not a page of their own, and why.
OWN_HELP = {
    "TForm1": "the main window: F1 opens the contents, or the meter's own TLM11.chm where it is",
    "THelpWindow": "the help itself",
}
WINDOW = re.compile(r"^class\s+(T\w+)\s*:\s*public\s+Q(?:Dialog|MainWindow)\b", re.M)
GIVEN = re.compile(r'GiveHelpPage\(\s*this\s*,[^;]*?QStringLiteral\("([^"]+)"\)\s*\)')
EXIT = re.compile(r"^\s*ce\w+\s*=\s*(\d+)", re.M)


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids = set()
        self.links = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
        if tag == "a" and "href" in attrs:
            self.links.append(attrs["href"])


def read_pages(folder):
    pages = {}
    for path in sorted(folder.glob("*.html")):
        page = Page()
        page.feed(path.read_text(encoding="utf-8"))
        pages[path.name] = page
    return pages


def window_classes(root):
    """Each window class with the text of its header and of the sources beside it."""
    for folder in ("windows", "app"):
        for header in sorted((root / folder).glob("*.h")):
            text = header.read_text(encoding="utf-8")
            for name in WINDOW.findall(text):
                source = header.with_suffix(".cpp")
                body = source.read_text(encoding="utf-8") if source.exists() else ""
                # The constructor's body: from "Name::Name(" to the next function at column 0.
                match = re.search(r"^%s::%s\(.*?^\}" % (name, name), body, re.M | re.S)
                yield name, header.relative_to(root), match.group(0) if match else ""


def commands(usage):
    """The commands a usage text lists: the words of each line that begins with two blanks
    and a lower-case word, up to the first argument."""
    found = set()
    for line in usage.splitlines():
        match = re.match(r"^  ([a-z][a-z-]*(?: [a-z][a-z-]*)*)", line)
        if not match:
            continue
        words = match.group(1).split()
        if words[0] == "journal" and len(words) > 1 and words[1] == "sample":
            words = words[:3]
        elif words[0] == "journal":
            words = words[:2]
        else:
            words = words[:1]
        found.add(" ".join(words))
    return found


def main():
    root = pathlib.Path(sys.argv[1])
    cli = sys.argv[2]
    faults = []
    languages = {lang: read_pages(root / "resources" / "help" / lang) for lang in ("ru", "en")}
    ru, en = set(languages["ru"]), set(languages["en"])
    for name in sorted(ru ^ en):
        faults.append("resources/help: %s is in one language only" % name)
    for lang, pages in languages.items():
        for name, page in pages.items():
            for link in page.links:
                if re.match(r"^[a-z]+:", link):
                    continue
                target, _, anchor = link.partition("#")
                target = target or name
                if target not in pages:
                    faults.append("resources/help/%s/%s: a link to %s, which is not there" % (lang, name, target))
                elif anchor and anchor not in pages[target].ids:
                    faults.append("resources/help/%s/%s: a link to %s#%s, no such section" % (lang, name, target, anchor))

    for name, header, constructor in window_classes(root):
        if name in OWN_HELP:
            continue
        given = GIVEN.findall(constructor)
        if not given:
            faults.append("%s: %s gives itself no help page (GiveHelpPage in its constructor)" % (header, name))
            continue
        for lang, pages in languages.items():
            if given[0] not in pages:
                faults.append("%s: the page %s of %s is not in resources/help/%s" % (header, given[0], name, lang))

    usage = ""
    for lang in ("ru", "en"):
        run = subprocess.run([cli, "--lang", lang, "--help"], capture_output=True, check=False)
        usage += run.stdout.decode("utf-8") + run.stderr.decode("utf-8")
    listed = commands(usage)
    if not listed:
        faults.append("tlm-cli --help lists no commands")
    statuses = EXIT.findall((root / "cli" / "CliExitCodes.h").read_text(encoding="utf-8"))
    for lang, pages in languages.items():
        page = pages.get("cli.html")
        if page is None:
            faults.append("resources/help/%s: no cli.html" % lang)
            continue
        for command in sorted(listed):
            if "cmd-" + command.replace(" ", "-") not in page.ids:
                faults.append("resources/help/%s/cli.html: no section for \"%s\" (id=\"cmd-%s\")"
                              % (lang, command, command.replace(" ", "-")))
        for status in statuses:
            if "exit-" + status not in page.ids:
                faults.append("resources/help/%s/cli.html: no row for the exit status %s (id=\"exit-%s\")"
                              % (lang, status, status))

    for fault in faults:
        print(fault)
    if faults:
        print("%d fault(s)" % len(faults))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
