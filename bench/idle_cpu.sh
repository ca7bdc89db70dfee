#!/usr/bin/env bash
# CPU use of the real launcher idling on the ready screen: visible, then hidden, then
# visible again, each over the same interval, as a percentage of one core (user + system
# time of every thread, llvmpipe's included). Xvfb has no window manager to minimise to,
# so the window is unmapped instead, which is what reaches the launcher's hidden path.
# usage() below gives the command line and the JSON line it prints; progress goes to
# standard error. The window thread alone is given beside the process because under llvmpipe the
# rasterising threads, a GPU's work elsewhere, dominate the process figure. The stand-in runs on port 18700 so
# that the end-to-end tests (18443) and scripts/run (8443) may run beside it; the launcher
# for that port is built into build/bench-idle.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  cat <<'EOT'
usage: bench/idle_cpu.sh [SECONDS]
CPU use of the real launcher idling on its ready screen: visible, hidden (window unmapped),
visible again, SECONDS each (default 10). Needs DISPLAY. Prints one JSON line:
{"seconds": S, "visible": {"process": %, "window_thread": %, "frames_per_second": F}, "hidden": {...},
 "visible_again": {...}}
The frames are counted by build/bench-idle's libqlm_frame_counter.so, preloaded into the launcher.
Builds its launcher into build/bench-idle; the stand-in runs on port 18700 (IDLE_PORT sets another).
EOT
}
case "${1:-}" in -h|--help) usage; exit 0 ;; esac
seconds=${1:-10}
[ $# -le 1 ] && [[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -ge 1 ] || { usage >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "bench/idle_cpu.sh: needs a display (DISPLAY unset)" >&2; exit 1; }

export E2E_PORT=${IDLE_PORT:-18700}
export E2E_LAUNCHER_16=$root/build/bench-idle/src/main/quellmoor-launcher

cd "$root"
echo "idle: building the launcher for port $E2E_PORT into build/bench-idle" >&2
cmake --preset default -B build/bench-idle -DQLM_GAME_SERVER_URL="https://127.0.0.1:$E2E_PORT" \
  -DQLM_ACCOUNT_URL="https://127.0.0.1:$E2E_PORT/account" >/dev/null
cmake --build build/bench-idle --target quellmoor-launcher qlm_frame_counter >/dev/null
cmake --build --preset default --target qlm-devserver qlm-game >/dev/null
# The end-to-end helpers read the launcher build's table of controls: source them once it exists.
source "$root/tests/e2e/lib.sh"

# Our own folder and cleanup: only the processes started here, each by its id.
E2E_DIR=$(mktemp -d /tmp/qlm-idle.XXXXXX)
stop_all() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do e2e_stop "$pid"; done
  rm -rf "$E2E_DIR"
}
trap stop_all EXIT
mkdir -p "$E2E_DIR/local" "$E2E_DIR/config/Quellmoor" "$E2E_DIR/root"
export LOCALAPPDATA=$E2E_DIR/local APPDATA=$E2E_DIR/config
export QLM_GAME_RECORD=$E2E_DIR/game.json QLM_SHELL_NOTIFY_LOG=$E2E_DIR/shell.log
unset QLM_LAUNCHER_PATH
printf 'appearance=0,0,0,0,0,0,0,0,0\n' >"$APPDATA/Quellmoor/settings.txt"

ticket=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef
e2e_start_devserver --ticket "$ticket"
e2e_publish "$E2E_GAME" "$E2E_LAUNCHER_16" 0.1.19 1 16
frame_count=$E2E_DIR/frames
echo "0 0" >"$frame_count"
LD_PRELOAD=$root/build/bench-idle/bench/libqlm_frame_counter.so QLM_FRAME_COUNT=$frame_count \
  e2e_resume "{\"username\":\"quindle\",\"ticket\":\"$ticket\"}" "$E2E_LAUNCHER_16"
launcher=$E2E_LAUNCHER_PID
e2e_wait_ready_of "$launcher" 90
window=$(e2e_window_of "$launcher")

# User + system clock ticks of a stat file (fields 14 and 15; the name before them is
# skipped by its closing parenthesis): the process, and its main thread, the window's.
cpu_ticks() { sed 's/^.*) //' "$1" | awk '{print $12 + $13}'; }
ticks_per_second=$(getconf CLK_TCK)

# frames: how many frames the launcher has shown (its counter's latest reading).
frames() { awk 'NR == 1 {print $2}' "$frame_count"; }

# measure PHASE: settles for a second, then prints the CPU percentages and the frames a
# second over the interval.
measure() {
  sleep 1
  e2e_alive "$launcher" || e2e_fail "the launcher exited during the $1 phase"
  local process=/proc/$launcher/stat thread=/proc/$launcher/task/$launcher/stat t0 p0 w0 f0 t1 p1 w1 f1
  t0=$(date +%s.%N) p0=$(cpu_ticks "$process") w0=$(cpu_ticks "$thread") f0=$(frames)
  sleep "$seconds"
  t1=$(date +%s.%N) p1=$(cpu_ticks "$process") w1=$(cpu_ticks "$thread") f1=$(frames)
  e2e_alive "$launcher" || e2e_fail "the launcher exited during the $1 phase"
  awk -v p="$((p1 - p0))" -v w="$((w1 - w0))" -v f="$((f1 - f0))" -v hz="$ticks_per_second" -v t="$t0" -v u="$t1" \
    'BEGIN { printf "{\"process\": %.2f, \"window_thread\": %.2f, \"frames_per_second\": %.1f}",
             100 * p / hz / (u - t), 100 * w / hz / (u - t), f / (u - t) }'
}

echo "idle: ready screen visible, ${seconds}s" >&2
visible=$(measure visible)
xdotool windowunmap --sync "$window"
echo "idle: window unmapped, ${seconds}s" >&2
hidden=$(measure hidden)
xdotool windowmap --sync "$window"
echo "idle: window mapped again, ${seconds}s" >&2
visible_again=$(measure "visible again")
e2e_is_red_of "$launcher" 200 436 || e2e_fail "the ready screen did not come back after mapping the window"

printf '{"seconds": %s, "visible": %s, "hidden": %s, "visible_again": %s}\n' \
  "$seconds" "$visible" "$hidden" "$visible_again"
