#!/usr/bin/env bash
# Runs on an X server (xvfb-run): starts the unpacked tlm under the unpacked
# tlm-sim the way a double click on a project file starts it (`tlm FILE`), and
#  - with a sound project file: the main window comes up, and no error box;
#  - with a damaged one: the error box comes up instead (the check above sees);
#  - then presses "Считать архив" and waits until the archive of the simulated
#    meter has crossed the emulated USB bus and the progress window has closed.
# A screenshot of the end is left in SCRATCH/installed.png.
#
#   run-installed.sh ROOT SCRATCH
set -euo pipefail

root=$1
scratch=$2
scenario=$root/usr/share/tlm-sim/scenarios/demo.json
caption='ТЛМ'
export QT_QPA_PLATFORM=xcb
# The program adds what it opens and reads to its journal: one of the
# scratch folder's, never the home folder's.
export XDG_DATA_HOME=$scratch/data-home XDG_CONFIG_HOME=$scratch/config-home

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
pass() { echo "ok: $*"; }

# A project file of a new meter's archive: header row and two measurements.
make_project() {
    python3 - "$1" <<'EOF'
import struct, sys
rows = [["№", "Материал", "Величина, Вт/(м*К)", "Дата", "Время"],
        ["1", "Газобетон D500", "0.1187", "18.09.2017", "09:12:40"],
        ["2", "Газобетон D500", "0.1203", "18.09.2017", "09:31:05"]]
cols = len(rows[0])
data = struct.pack("<ii", cols, len(rows))
for col in range(cols):
    for row in rows:
        cell = row[col].encode("cp1251")
        data += struct.pack("<i", len(cell)) + cell
open(sys.argv[1], "wb").write(data)
EOF
}

sim_pid=
# start NAME [ARGS...]: the unpacked program as the child of the simulator.
start() {
    local name=$1
    shift
    "$root/usr/bin/tlm-sim" --log "$scratch/$name.log" "$scenario" -- "$root/usr/bin/tlm" "$@" \
        >"$scratch/$name.out" 2>&1 &
    sim_pid=$!
}

# Ends the program through the simulator, which passes the signal on.
stop() {
    kill -TERM "$sim_pid" 2>/dev/null || true
    local status=0
    wait "$sim_pid" || status=$?
    case $status in
    0 | 143) ;;
    *) cat "$scratch"/*.out >&2; fail "the program ended with status $status" ;;
    esac
}

visible_windows() { xdotool search --onlyvisible --class '^tlm$' 2>/dev/null || true; }

# Waits up to 20 s for the program's first window.
wait_for_window() {
    for _ in $(seq 200); do
        [ -n "$(visible_windows)" ] && { sleep 0.5; return 0; }
        kill -0 "$sim_pid" 2>/dev/null || { cat "$scratch"/*.out >&2; fail "the program ended at start"; }
        sleep 0.1
    done
    fail "no window within 20 s"
}

window_names() { for w in $(visible_windows); do xdotool getwindowname "$w"; done; }

good="$scratch/Архив замеров.tl"
make_project "$good"
head -c 100 "$good" >"$scratch/damaged.tl"

start damaged "$scratch/damaged.tl"
wait_for_window
names=$(window_names)
[ "$names" != "$caption" ] || fail "a damaged project file opened without an error box"
stop
pass "a damaged project file gets the error box: $names"

start installed "$good"
wait_for_window
names=$(window_names)
[ "$names" = "$caption — $(basename "$good")" ] || fail "opening a project file shows: $names"
pass "the program opens a project file given on its command line: $names"

main=$(visible_windows)
eval "$(xdotool getwindowgeometry --shell "$main")"
# "Считать архив" keeps its place 37 px above the bottom edge of the client
# area, 52 px from the left; the status line, 20 px high, stands below it.
xdotool mousemove --window "$main" 121 $((HEIGHT - 20 - 25)) click 1
# Done when the progress window has gone and the meter has seen no transfer
# for a second.
read_done=
last_size=-1
quiet=0
for _ in $(seq 600); do
    size=$(stat -c %s "$scratch/installed.log")
    if [ "$(visible_windows | wc -l)" = 1 ] && [ "$size" -gt 0 ] && [ "$size" = "$last_size" ]; then
        quiet=$((quiet + 1))
        [ $quiet -ge 10 ] && { read_done=1; break; }
    else
        quiet=0
    fi
    last_size=$size
    sleep 0.1
done
import -window root "$scratch/installed.png" || true
[ -n "$read_done" ] || fail "the archive read did not end within 60 s: $(window_names | tr '\n' ' ')"
[ "$(window_names)" = "$caption" ] || fail "after the read the caption still names a project: $(window_names)"
# The demo meter holds 120 measurements; each is asked for once, in order.
requested=$(sed -n 's/.* OUT .*| record request //p' "$scratch/installed.log" | tr '\n' ' ')
[ "$requested" = "$(seq -s ' ' 0 119) " ] || fail "records asked for: $requested"
pass "the 120 records of the simulated meter crossed the emulated USB bus ($(wc -l <"$scratch/installed.log") transfers)"
stop
