#!/usr/bin/env bash
# Builds the Debian packages from a build folder, unpacks them into a scratch
# root as a lab PC would get them, and checks:
#  - the control fields: name, version, Depends (the libraries found by
#    dpkg-shlibdeps, the libusb that is only loaded at run time and Qt's
#    Wayland platform plugin), Suggests;
#  - the laid-out files: program, desktop entry, MIME type, icons, udev rule,
#    data folder note, copyright file, maintainer scripts, AppStream metainfo,
#    manual pages, changelogs, tlm-cli;
#  - the metainfo with appstreamcli and both packages with lintian: no error;
#  - that the unpacked tlm-cli runs and its manual page reads without warnings;
#  - that the desktop database makes tlm the opener of ".tl" files;
#  - that the unpacked program starts on a real X server with a project file,
#    as a double click starts it, without an error, that a damaged file gets
#    the error box instead, and that it reads the archive of the simulated
#    meter (unpacked from tlm-sim) through the distribution's libusb 0.1.
#
#   check-packages.sh BUILD_DIR SCRATCH_DIR VERSION
set -euo pipefail

build=$1
scratch=$2
version=$3
here=$(cd "$(dirname "$0")" && pwd)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
pass() { echo "ok: $*"; }

rm -rf "$scratch"
mkdir -p "$scratch"
root=$scratch/root

# ---- build ------------------------------------------------------------------
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack"; }
arch=$(dpkg --print-architecture)
deb=$scratch/out/tlm_${version}_${arch}.deb
simdeb=$scratch/out/tlm-sim_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $deb"
[ -f "$simdeb" ] || fail "no $simdeb"
pass "built $(basename "$deb") and $(basename "$simdeb")"

# ---- control fields ---------------------------------------------------------
field() { dpkg-deb -f "$1" "$2"; }
# has LIST NAME: NAME (an extended regular expression) is one of the
# comma-separated entries; alternatives and versions allowed.
has() { tr ',|' '\n\n' <<<"$1" | sed 's/^ *//; s/ .*//' | grep -xE -- "$2" >/dev/null; }

[ "$(field "$deb" Package)" = tlm ] || fail "package name"
[ "$(field "$deb" Version)" = "$version" ] || fail "version $(field "$deb" Version)"
[ -n "$(field "$deb" Maintainer)" ] || fail "no maintainer"
depends=$(field "$deb" Depends)
echo "Depends: $depends"
for need in 'libusb-0\.1-4' qt6-translations-l10n qt6-wayland libqt6widgets6 libqt6printsupport6 libqt6gui6 libqt6core6 libqt6charts6 libqt6svg6 'libxlsxwriter[0-9]+' libc6 'libstdc\+\+6'; do
    has "$depends" "$need" || fail "Depends lacks $need"
done
suggests=$(field "$deb" Suggests)
has "$suggests" kchmviewer && has "$suggests" xchm || fail "Suggests: $suggests"
simdepends=$(field "$simdeb" Depends)
has "$simdepends" umockdev && has "$simdepends" libumockdev0 || fail "tlm-sim Depends: $simdepends"
pass "control fields"

# ---- files ------------------------------------------------------------------
dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort >"$scratch/files"
expected=(
    ./usr/bin/tlm
    ./usr/share/applications/tlm.desktop
    ./usr/share/mime/packages/tlm-project.xml
    ./usr/lib/udev/rules.d/60-tlm.rules
    ./usr/share/tlm/README
    ./usr/share/doc/tlm/copyright
    ./usr/share/icons/hicolor/scalable/apps/tlm.svg
)
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/tlm.png")
done
# The metainfo is named for the AppStream id the build was configured with.
appstream_id=$(sed -n 's/^TLM_APPSTREAM_ID:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$appstream_id" ] || fail "no TLM_APPSTREAM_ID in the build's cache"
expected+=(
    "./usr/share/metainfo/$appstream_id.metainfo.xml"
    ./usr/share/man/man1/tlm.1.gz
    ./usr/share/doc/tlm/changelog.gz
)
# tlm-cli and its manual page.
expected+=(./usr/bin/tlm-cli ./usr/share/man/man1/tlm-cli.1.gz)
# The program's own help: a contents page and one page per subject, each language.
help_pages="reading table files materials clock screenshot statistics chart journal journal-settings samples
    laboratory reports history checks cli usb troubleshooting"
for lang in ru en; do
    for page in index about $help_pages; do
        expected+=("./usr/share/tlm/help/$lang/$page.html")
    done
done
printf '%s\n' "${expected[@]}" | sort >"$scratch/expected"
diff -u "$scratch/expected" "$scratch/files" || fail "the package's files differ from the expected layout"
pass "file list"

dpkg-deb -x "$deb" "$root"
dpkg-deb -x "$simdeb" "$root"
dpkg-deb -e "$deb" "$scratch/control"

[ -x "$root/usr/bin/tlm" ] || fail "usr/bin/tlm is not executable"
for script in postinst postrm; do
    [ -x "$scratch/control/$script" ] || fail "$script missing or not executable"
    sh -n "$scratch/control/$script" || fail "$script syntax"
done

desktop=$root/usr/share/applications/tlm.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
for line in 'Name=ТЛМ' 'Name[en]=TLM' 'Exec=tlm %f' 'Icon=tlm' 'MimeType=application/x-tlm-project;'; do
    grep -qxF -- "$line" "$desktop" || fail "desktop entry lacks $line"
done
grep -q '^Comment\[ru\]=' "$desktop" && grep -q '^Comment=' "$desktop" || fail "desktop entry comments"
pass "desktop entry"

python3 - "$root/usr/share/mime/packages/tlm-project.xml" <<'EOF' || fail "MIME type file"
import sys, xml.etree.ElementTree as ET
ns = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
types = ET.parse(sys.argv[1]).getroot().findall("m:mime-type", ns)
assert [t.get("type") for t in types] == ["application/x-tlm-project"], types
assert [g.get("pattern") for g in types[0].findall("m:glob", ns)] == ["*.tl"]
EOF
pass "MIME type"

rule=$(grep -v '^#' "$root/usr/lib/udev/rules.d/60-tlm.rules" | grep -v '^$')
[ "$(wc -l <<<"$rule")" = 1 ] || fail "udev rule: one rule expected"
for part in 'SUBSYSTEM=="usb"' 'ATTR{idVendor}=="03eb"' 'ATTR{idProduct}=="0210"' 'TAG+="uaccess"'; do
    grep -qF -- "$part" <<<"$rule" || fail "udev rule lacks $part"
done
grep -qiE 'GROUP|MODE|plugdev' <<<"$rule" && fail "udev rule sets a group or mode"
pass "udev rule"

python3 - "$root/usr/share/icons/hicolor" "${sizes[@]}" <<'EOF' || fail "icons"
import struct, sys
base, sizes = sys.argv[1], [int(s) for s in sys.argv[2:]]
for size in sizes:
    with open(f"{base}/{size}x{size}/apps/tlm.png", "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", size
    assert struct.unpack(">II", head[16:24]) == (size, size), (size, head[16:24])
EOF
grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/tlm.svg" || fail "scalable icon"
pass "icons"

grep -q 'TLM11.chm' "$root/usr/share/tlm/README" || fail "data folder note"
pass "data folder note"

# The program's own help, every page in both languages, linked from the first.
for lang in ru en; do
    index="$root/usr/share/tlm/help/$lang/index.html"
    [ -f "$index" ] || fail "no help index in $lang"
    for page in $help_pages; do
        [ -f "$root/usr/share/tlm/help/$lang/$page.html" ] || fail "no help page $lang/$page"
        grep -q "href=\"$page.html\"" "$index" || fail "help index $lang does not link $page"
    done
done
pass "help pages"

# The licence in Debian's machine-readable form, in each package: every
# paragraph of files under GPL-3+ with its copyright, the licence given once.
for copyright in "$root/usr/share/doc/tlm/copyright" "$root/usr/share/doc/tlm-sim/copyright"; do
    [ -f "$copyright" ] || fail "no $copyright"
    python3 - "$copyright" <<'EOF' || fail "$copyright is no machine-readable copyright file of GPL-3+"
import sys
paragraphs = [p for p in open(sys.argv[1], encoding="utf-8").read().split("\n\n") if p.strip()]
fields = [dict(line.split(": ", 1) for line in p.splitlines() if not line.startswith(" ") and ": " in line)
          for p in paragraphs]
assert fields[0]["Format"] == "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/", fields[0]
files = [f for f in fields if "Files" in f]
assert files and all(f["License"] == "GPL-3+" and f.get("Copyright") for f in files), files
standalone = [p for p, f in zip(paragraphs, fields) if "Files" not in f and f.get("License") == "GPL-3+"]
assert len(standalone) == 1 and "/usr/share/common-licenses/GPL-3" in standalone[0], standalone
EOF
done
pass "copyright files"

# ---- software centres --------------------------------------------------------
metainfo=$root/usr/share/metainfo/$appstream_id.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
python3 - "$metainfo" <<'EOF' || fail "metainfo content"
import sys, xml.etree.ElementTree as ET
LANG = "{http://www.w3.org/XML/1998/namespace}lang"
c = ET.parse(sys.argv[1]).getroot()
def texts(tag):
    return {e.get(LANG, "en"): e.text for e in c.findall(tag)}
assert texts("name") == {"en": "TLM", "ru": "ТЛМ"}, texts("name")
assert set(texts("summary")) == {"en", "ru"}, texts("summary")
assert c.find("launchable[@type='desktop-id']").text == "tlm.desktop"
provides = c.find("provides")
assert [m.text for m in provides.findall("modalias")] == ["usb:v03EBp0210d*"]
assert [m.text for m in provides.findall("mediatype")] == ["application/x-tlm-project"]
images = [i.text for i in c.findall("screenshots/screenshot/image")]
assert [i.rsplit("/", 1)[1] for i in images] == ["main-window.png", "chart.png"], images
assert c.find("project_license").text == "GPL-3.0-or-later"
EOF
pass "AppStream metainfo ($appstream_id)"

man --warnings -E UTF-8 -l "$root/usr/share/man/man1/tlm.1.gz" >/dev/null 2>"$scratch/man.log" &&
    [ ! -s "$scratch/man.log" ] || { cat "$scratch/man.log" >&2; fail "manual page"; }
zgrep -q '60\\-tlm.rules' "$root/usr/share/man/man1/tlm.1.gz" || fail "the manual page names the udev rule"
pass "manual page"

# Lintian, as the distribution runs it: no error in either package.
for package in "$deb" "$simdeb"; do
    name=$(field "$package" Package)
    lintian --tag-display-limit 0 "$package" >"$scratch/lintian-$name.log" 2>&1 || true
    cat "$scratch/lintian-$name.log"
    ! grep -q '^E: ' "$scratch/lintian-$name.log" || fail "lintian reports errors in $name"
done
pass "lintian: no error in tlm and tlm-sim"

# ---- the desktop opens ".tl" files with tlm ----------------------------------
# Only the unpacked tree is searched, and its bin/ is on the path as /usr/bin
# would be: a desktop entry whose program is missing is ignored.
share=$root/usr/share
printf '\6\0\0\0\1\0\0\0' >"$scratch/sample.tl"
(
    export XDG_DATA_DIRS=$share XDG_DATA_HOME=$scratch/no-home XDG_CONFIG_HOME=$scratch/no-home
    export XDG_CONFIG_DIRS=$scratch/no-home PATH=$root/usr/bin:$PATH
    update-mime-database "$share/mime"
    update-desktop-database "$share/applications"
    type=$(gio info -a standard::content-type "$scratch/sample.tl" | sed -n 's/^ *standard::content-type: //p')
    [ "$type" = application/x-tlm-project ] || fail "a .tl file is of type '$type'"
    openers=$(gio mime application/x-tlm-project)
    grep -q 'Default application.*: tlm.desktop' <<<"$openers" ||
        { echo "$openers" >&2; fail "tlm is not the default opener of .tl files"; }
)
pass "a .tl file opens with tlm.desktop"

# ---- tlm-cli ------------------------------------------------------------------
[ "$("$root/usr/bin/tlm-cli" --version)" = "tlm-cli $version" ] || fail "the unpacked tlm-cli --version"
man=$root/usr/share/man/man1/tlm-cli.1.gz
[ "$(lexgrog "$man" | sed 's/^[^:]*: *//')" = '"tlm-cli - read and convert the archive of a TLM-1.1 thermal conductivity meter from scripts"' ] ||
    fail "manual page NAME section: $(lexgrog "$man")"
warnings=$(zcat "$man" | groff -man -Tutf8 -ww -z 2>&1)
[ -z "$warnings" ] || fail "manual page: $warnings"
for code in 0 2 3 4 5 6; do
    zcat "$man" | grep -qx "\.B $code" || fail "manual page lacks exit status $code"
done
pass "tlm-cli runs and has its manual page"

# ---- run-time libraries ------------------------------------------------------
missing=$(ldd "$root/usr/bin/tlm" | grep 'not found' || true)
[ -z "$missing" ] || fail "unresolved libraries: $missing"
pass "run-time libraries"

# ---- starting the unpacked program -----------------------------------------
xvfb-run -a -s "-screen 0 1280x800x24" bash "$here/run-installed.sh" "$root" "$scratch" ||
    fail "the unpacked program"

echo "packaging: all checks passed"
