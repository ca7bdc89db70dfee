#!/usr/bin/env bash
# Escape at random moments of a running update, many times in a row: the launcher must end
# with status 0 every time, whatever its worker and hub threads are doing (a TLS handshake,
# hashing the download, writing the file). A process that tears its libraries down under a
# live thread dies with a signal here every few dozen runs.
# E2E_CLOSE_RUNS sets the number of runs; E2E_SEED replays the moments of an earlier run.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_setup

runs=${E2E_CLOSE_RUNS:-36}
seed=${E2E_SEED:-$RANDOM}
RANDOM=$seed
e2e_log "runs: $runs, seed: $seed"

ticket=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef
line="{\"username\":\"quindle\",\"ticket\":\"$ticket\"}"
e2e_start_devserver --ticket "$ticket" --admin
# A large game, so that the download and its hashing take a good part of each run.
game=$E2E_DIR/large-game.bin
head -c $((96 * 1024 * 1024)) /dev/urandom >"$game"
e2e_publish "$game" "$E2E_LAUNCHER_16" 0.1.19 1 16
game_size=$(stat -c %s "$game")

statuses=()
for ((run = 1; run <= runs; run++)); do
  rm -rf "$LOCALAPPDATA/Quellmoor"
  # Every third run trickles the body, so Escape also lands in a long read loop.
  if ((run % 3 == 0)); then e2e_misbehave "rate=$((game_size / 4))&target=bin"; else e2e_behave; fi
  e2e_resume "$line" "$E2E_LAUNCHER_16"
  pid=$E2E_LAUNCHER_PID
  e2e_wait_for "the window of run $run" 60 e2e_has_window_of "$pid"
  delay_ms=$((RANDOM % 1500))
  sleep "$(printf '0.%03d' "$delay_ms")"
  window=$(e2e_window_of "$pid")
  [ -n "$window" ] || e2e_fail "run $run: the launcher closed by itself before Escape"
  # Its window gone before the press: the launcher closed by itself (a window that goes
  # between press and release was closed by the press, as it should).
  e2e_key_to "$window" Escape || e2e_fail "run $run: the launcher closed by itself before Escape"
  status=0
  for ((i = 0; i < 100; i++)); do e2e_gone "$pid" && break; sleep 0.1; done
  e2e_gone "$pid" || e2e_fail "run $run: still running 10 s after Escape"
  wait "$pid" || status=$?
  statuses+=("$status")
  [ "$status" = 0 ] || e2e_log "run $run: Escape after ${delay_ms} ms ended with status $status"
done
bad=0
for s in "${statuses[@]}"; do [ "$s" = 0 ] || bad=$((bad + 1)); done
[ "$bad" = 0 ] || e2e_fail "$bad of $runs runs did not end with status 0 (statuses: ${statuses[*]}, seed $seed)"
echo "PASS: close mid-update ($runs runs, every one ended with status 0)"
