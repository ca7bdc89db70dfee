#!/usr/bin/env bash
# Downloads that survive real networks, with the real launcher: killed at about half of a
# 64 MiB game and started again, it asks the stand-in and then an nginx mirror for the rest
# only; a server that ignores ranges still ends with the right file; leftovers of dead
# processes and of an older release are removed while the current release's partial file
# is continued; a body that stops fails with the interrupted-download message and keeps
# what it had. E2E_SLOW=1 adds a 16 MiB game served at 64 KiB/s (about four minutes).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_setup
command -v nginx >/dev/null || e2e_fail "nginx is not installed (package nginx-light)"

ticket=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef
line="{\"username\":\"quindle\",\"ticket\":\"$ticket\"}"
game=$E2E_DIR/large-game.bin
head -c $((64 * 1024 * 1024)) /dev/urandom >"$game"
e2e_publish "$game" "$E2E_LAUNCHER_16" 0.1.19 1 16
game_sha=$(sha256sum "$game" | cut -d' ' -f1)
game_size=$(stat -c %s "$game")
partial=$E2E_INSTALL/$game_sha.part
log=$E2E_DIR/devserver.log

part_size() { stat -c %s "$partial" 2>/dev/null || echo 0; }
past_half() { [ "$(part_size)" -ge $((game_size / 2)) ]; }

expect_game() {
  cmp -s "$E2E_INSTALL/$game_sha.exe" "$game" || e2e_fail "$1: the installed game differs"
  [ ! -e "$partial" ] || e2e_fail "$1: the partial file stayed after the install"
}

# Starts a launcher, kills it once half of the game is on disk, and sets `held` to the bytes kept.
kill_at_half() {
  e2e_resume "$line" "$E2E_LAUNCHER_16"
  local pid=$E2E_LAUNCHER_PID
  e2e_wait_for "half of the game on disk" 60 past_half
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  [ -z "$(e2e_final_names "$E2E_INSTALL")" ] || e2e_fail "a killed download left final names"
  [ "$(e2e_part_count "$E2E_INSTALL")" = 1 ] || e2e_fail "expected the partial file alone"
  held=$(part_size)
}

# The rest, not the whole: between 35 % and 65 % of the game the second time.
expect_about_half() {
  local sent=$1 what=$2
  [ "$sent" -gt $((game_size * 35 / 100)) ] && [ "$sent" -lt $((game_size * 65 / 100)) ] ||
    e2e_fail "$what: $sent of $game_size bytes sent the second time"
}

e2e_log "killed at half, the stand-in continues from there"
e2e_start_devserver --ticket "$ticket" --admin
# About eight seconds for the whole file.
e2e_misbehave "rate=$((game_size / 8))&target=bin"
kill_at_half
[ "$held" -lt "$game_size" ] || e2e_fail "the download was over before the kill"
e2e_behave
e2e_resume "$line" "$E2E_LAUNCHER_16"
e2e_wait_ready_of "$E2E_LAUNCHER_PID"
e2e_shot_of "$E2E_LAUNCHER_PID" "$E2E_SHOTS/resume-1-ready.png"
e2e_stop "$E2E_LAUNCHER_PID"
expect_game "stand-in"
sent=$(sed -n "s|^GET /releases/$game_sha.bin range=bytes=$held- sent=||p" "$log" | tail -n 1)
[ -n "$sent" ] || e2e_fail "no Range request for byte $held on: $(grep "$game_sha" "$log" | tail -n 3)"
expect_about_half "$sent" "stand-in"
[ "$sent" = $((game_size - held)) ] || e2e_fail "the stand-in sent $sent bytes for the rest of $((game_size - held))"

e2e_log "a server that ignores ranges sends it all again, and the file is right"
rm -rf "$E2E_INSTALL"
mkdir -p "$E2E_INSTALL"
head -c $((game_size / 3)) "$game" >"$partial"
e2e_misbehave "ignore_range=1"
e2e_resume "$line" "$E2E_LAUNCHER_16"
e2e_wait_ready_of "$E2E_LAUNCHER_PID"
e2e_stop "$E2E_LAUNCHER_PID"
expect_game "ignored range"
grep -q "^GET /releases/$game_sha.bin range=bytes=$((game_size / 3))- status=200 length=$game_size" "$log" ||
  e2e_fail "the range was not asked for, or not ignored"
e2e_behave

e2e_log "leftovers go, the current release's partial file is continued"
rm -rf "$E2E_INSTALL"
mkdir -p "$E2E_INSTALL"
quarter=$((game_size / 4))
head -c "$quarter" "$game" >"$partial"
old_partial=$E2E_INSTALL/$(printf '%064d' 7).part
dead_temporary=$E2E_INSTALL/$game_sha.99999-0badf00d.part
printf 'an older release' >"$old_partial"
printf 'a process that is gone' >"$dead_temporary"
e2e_resume "$line" "$E2E_LAUNCHER_16"
e2e_wait_ready_of "$E2E_LAUNCHER_PID"
e2e_stop "$E2E_LAUNCHER_PID"
expect_game "leftovers"
[ ! -e "$old_partial" ] || e2e_fail "an older release's partial file stayed"
[ ! -e "$dead_temporary" ] || e2e_fail "a dead process's temporary file stayed"
grep -q "^GET /releases/$game_sha.bin range=bytes=$quarter- sent=$((game_size - quarter))$" "$log" ||
  e2e_fail "the current release's partial file was not continued"

e2e_log "a body that stops fails after the stall window and keeps what it had"
rm -rf "$E2E_INSTALL"
stop_at=$((5 * 1024 * 1024))
e2e_misbehave "stall_after=$stop_at&target=bin"
started=$SECONDS
e2e_resume "$line" "$E2E_LAUNCHER_16"
e2e_wait_failed_of "$E2E_LAUNCHER_PID" 90
cp "$E2E_DIR/probe-$E2E_LAUNCHER_PID.png" "$E2E_SHOTS/resume-2-stalled.png"
e2e_log "given up after $((SECONDS - started)) s"
[ $((SECONDS - started)) -ge 30 ] || e2e_fail "given up before the stall window had passed"
e2e_stop "$E2E_LAUNCHER_PID"
[ "$(part_size)" = "$stop_at" ] || e2e_fail "the stalled download kept $(part_size) of $stop_at bytes"
[ -z "$(e2e_final_names "$E2E_INSTALL")" ] || e2e_fail "a stalled download left final names"
e2e_behave

if [ -n "${E2E_SLOW:-}" ]; then
  e2e_log "a 16 MiB game at 64 KiB/s, longer than any whole-request limit"
  slow_game=$E2E_DIR/slow-game.bin
  head -c $((16 * 1024 * 1024)) /dev/urandom >"$slow_game"
  e2e_publish "$slow_game" "$E2E_LAUNCHER_16" 0.1.20 2 16
  rm -rf "$E2E_INSTALL"
  e2e_misbehave "rate=65536&target=bin"
  started=$SECONDS
  e2e_resume "$line" "$E2E_LAUNCHER_16"
  e2e_wait_ready_of "$E2E_LAUNCHER_PID" 400
  e2e_log "installed after $((SECONDS - started)) s"
  e2e_stop "$E2E_LAUNCHER_PID"
  cmp -s "$E2E_INSTALL/$(sha256sum "$slow_game" | cut -d' ' -f1).exe" "$slow_game" || e2e_fail "the slow game differs"
  e2e_behave
  e2e_publish "$game" "$E2E_LAUNCHER_16" 0.1.21 3 16
fi
sleep 0.3
e2e_stop_devserver

e2e_log "killed at half, an nginx mirror continues from there"
rm -rf "$E2E_INSTALL"
# About eight seconds for the whole game, so the kill lands inside it.
e2e_nginx_config "limit_rate $((game_size / 8))"
e2e_start_nginx
kill_at_half
e2e_resume "$line" "$E2E_LAUNCHER_16"
e2e_wait_ready_of "$E2E_LAUNCHER_PID"
e2e_stop "$E2E_LAUNCHER_PID"
e2e_stop "$E2E_NGINX_PID"
expect_game "nginx"
sent=$(sed -n "s|.*\"GET /releases/$game_sha.bin HTTP/1.1\" 206 \([0-9]*\) .*|\1|p" "$E2E_DIR/nginx/access.log" | tail -n 1)
[ -n "$sent" ] || e2e_fail "nginx answered no range: $(tail -n 3 "$E2E_DIR/nginx/access.log")"
expect_about_half "$sent" "nginx"
[ "$sent" = $((game_size - held)) ] || e2e_fail "nginx sent $sent bytes for the rest of $((game_size - held))"
echo "PASS: resume (stand-in and nginx continue a killed download, ranges ignored, leftovers removed, a stalled body)"
