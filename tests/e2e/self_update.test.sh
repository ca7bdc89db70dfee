#!/usr/bin/env bash
# A player's launcher build 16 updates itself to build 17 across real processes: it
# downloads 17 and hands over with the session; the installed 17 copies itself over the
# player's "Brindle Launcher.exe" (renamed to "Quellmoor Launcher.exe") and hands over
# again; that one reaches the ready screen and starts the stand-in game with the session.
# Then a build 16 started without arguments hands off to the installed 17 at once.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_setup

ticket=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef
line="{\"username\":\"quindle\",\"ticket\":\"$ticket\"}"
e2e_start_devserver --ticket "$ticket"
e2e_publish "$E2E_GAME" "$E2E_LAUNCHER_17" 0.1.19 1 17
game_sha=$(sha256sum "$E2E_GAME" | cut -d' ' -f1)
sha17=$(sha256sum "$E2E_LAUNCHER_17" | cut -d' ' -f1)

player=$E2E_HOME/player
mkdir -p "$player"
cp "$E2E_LAUNCHER_16" "$player/Brindle Launcher.exe"
# From another folder, so only QLM_LAUNCHER_PATH can lead the new build to the player's file.
cd "$E2E_DIR"
printf '%s\n' "$line" | "${E2E_RUNNER[@]}" "$player/Brindle Launcher.exe" --resume &
E2E_PIDS+=($!)

e2e_log "build 16 downloads build 17 and hands over"
e2e_wait_for "the installed build 17" 60 e2e_is_program "$E2E_INSTALL/$sha17.exe"
e2e_wait_for "the player's file to become build 17" 60 test -f "$player/Quellmoor Launcher.exe"
e2e_wait_for "the game download" 60 test -f "$E2E_INSTALL/$game_sha.exe"
[ ! -e "$player/Brindle Launcher.exe" ] || e2e_fail "the earlier launcher name is still there"
cmp -s "$player/Quellmoor Launcher.exe" "$E2E_LAUNCHER_17" || e2e_fail "the player's file is not build 17"
expected_log=$(printf 'rename\t%s\t%s\nupdate\t%s\n' "$(e2e_native_path "$player/Brindle Launcher.exe")" \
  "$(e2e_native_path "$player/Quellmoor Launcher.exe")" "$(e2e_native_path "$player/Quellmoor Launcher.exe")")
[ "$(cat "$E2E_DIR/shell.log")" = "$expected_log" ] || e2e_fail "shell notifications: $(cat "$E2E_DIR/shell.log")"
[ -f "$E2E_INSTALL/1.json" ] || e2e_fail "the manifest was not stored"

e2e_log "the player's file, now build 17, reaches the ready screen"
e2e_wait_window 30
sleep 2
final_pid=$(xdotool getwindowpid "$(e2e_window)")
e2e_runs "$final_pid" "$player/Quellmoor Launcher.exe" ||
  e2e_fail "the window is not the player's launcher file"
e2e_shot self-update-ready
e2e_key Return
e2e_wait_for "the stand-in game" 20 test -s "$QLM_GAME_RECORD"
grep -q '"arguments":\["--multiplayer","--ticket-stdin"\]' "$QLM_GAME_RECORD" || e2e_fail "game arguments: $(cat "$QLM_GAME_RECORD")"
grep -q '"verdict":"accepted"' "$QLM_GAME_RECORD" || e2e_fail "game verdict: $(cat "$QLM_GAME_RECORD")"
[ "$(e2e_field "$QLM_GAME_RECORD" line_sha256)" = "$(printf '%s\n' "$line" | sha256sum | cut -d' ' -f1)" ] ||
  e2e_fail "the game did not receive exactly the ticket line"
e2e_wait_for "the launcher to close after the game started" 10 e2e_no_window
# Its process too: a launcher still ending could otherwise own the next window found by title.
e2e_wait_for "the launcher to end after the game started" 10 e2e_gone "$final_pid"

e2e_log "with build 17 installed, build 16 started without arguments hands off at once"
cp "$E2E_LAUNCHER_16" "$E2E_HOME/old-launcher$E2E_EXE"
start=$(date +%s%N)
e2e_run "$E2E_HOME/old-launcher$E2E_EXE" || e2e_fail "build 16 exited with $?"
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$elapsed_ms" -lt 3000 ] || e2e_fail "build 16 took ${elapsed_ms} ms to hand off"
e2e_wait_window 20
handed_pid=$(xdotool getwindowpid "$(e2e_window)")
e2e_runs "$handed_pid" "$E2E_INSTALL/$sha17.exe" || e2e_fail "the window is not the installed build 17"
kill "$handed_pid"
echo "PASS: self-update from build 16 to 17"
