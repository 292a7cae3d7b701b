#!/usr/bin/env bash
# Runs one command as a client of its own Wayland compositor: weston's headless
# back end on a socket in a private runtime folder, started here and stopped
# when the command ends. The command's exit status is this script's.
#   run-under-weston.sh PROGRAM [ARGUMENTS...]
set -uo pipefail

runtime=$(mktemp -d "${TMPDIR:-/tmp}/tlm-weston.XXXXXX") || exit 1
# Wayland clients refuse a runtime folder that others may enter.
chmod 0700 "$runtime"
socket=tlm-test-$$
weston_pid=

# weston and the clients it starts (its shell, its keyboard) form a process
# group of their own; they get a few seconds to end, then are killed, so a
# compositor that hangs on its way out never holds the test up.
stop() {
  if [ -n "$weston_pid" ]; then
    kill -TERM -- "-$weston_pid" 2>/dev/null
    for _ in $(seq 50); do
      kill -0 "$weston_pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$weston_pid" 2>/dev/null; then
      echo "run-under-weston: weston did not end within 5 s of TERM; killed" >&2
      kill -KILL -- "-$weston_pid" 2>/dev/null
    fi
    wait "$weston_pid" 2>/dev/null
  fi
  rm -rf "$runtime"
}
trap stop EXIT
trap 'exit 130' INT TERM

# No weston.ini of the machine's user, no idle blanking, no XWayland: the
# client must find Wayland or fail. The test's preloads (the emulated USB bus)
# are for the test alone.
XDG_RUNTIME_DIR=$runtime setsid env -u LD_PRELOAD weston --backend=headless-backend.so --socket="$socket" --no-config \
  --idle-time=0 --width=1280 --height=1024 >"$runtime/weston.log" 2>&1 &
weston_pid=$!

for _ in $(seq 300); do
  [ -S "$runtime/$socket" ] && break
  if ! kill -0 "$weston_pid" 2>/dev/null; then
    echo "run-under-weston: weston did not start:" >&2
    cat "$runtime/weston.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -S "$runtime/$socket" ]; then
  echo "run-under-weston: no Wayland socket after 30 s" >&2
  exit 1
fi

unset DISPLAY
# The headless back end has no seat (no keyboard, no pointer), and Qt 6.4's
# Wayland text input reaches for the seat's when a focused window goes: the
# compose input method, as on X11, keeps it out of the way.
XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland QT_IM_MODULE=compose "$@"
