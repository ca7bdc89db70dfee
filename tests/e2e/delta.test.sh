#!/usr/bin/env bash
# Updates that fetch only what changed, with the real launcher: a release whose game
# differs from the installed one in a few places is installed from the player's own bytes
# plus a few ranges, through an nginx mirror (its access log counts the bytes) and
# through the stand-in (its log does); killed in the middle of such an update, the next
# start fetches nothing again of what was already in place (these releases have no patch,
# which would be smaller still). A new player installs a text game packed, and its next
# release by a patch. Every release here names its chunk
# indexes (and its packed files and patches, where they are smaller), as every published
# release now does; the other tests install such releases with build 16 as before.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_setup
command -v nginx >/dev/null || e2e_fail "nginx is not installed (package nginx-light)"

ticket=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef
line="{\"username\":\"quindle\",\"ticket\":\"$ticket\"}"
mib=$((1024 * 1024))

# game-1: 8 MiB of noise; game-2: three small edits of it; game-3: 2 MiB inserted into game-2.
head -c $((8 * mib)) /dev/urandom >"$E2E_DIR/game-1.bin"
cp "$E2E_DIR/game-1.bin" "$E2E_DIR/game-2.bin"
for at in 1000000 4000000 7000000; do
  printf 'edited' | dd of="$E2E_DIR/game-2.bin" bs=1 seek=$at conv=notrunc status=none
done
insert_at=$((3 * mib))
{
  head -c $insert_at "$E2E_DIR/game-2.bin"
  head -c $((2 * mib)) /dev/urandom
  tail -c +$((insert_at + 1)) "$E2E_DIR/game-2.bin"
} >"$E2E_DIR/game-3.bin"
sha() { sha256sum "$1" | cut -d' ' -f1; }

expect_installed() {
  cmp -s "$E2E_INSTALL/$(sha "$1").exe" "$1" || e2e_fail "$2: the installed game differs"
  [ "$(e2e_part_count "$E2E_INSTALL")" = 0 ] || e2e_fail "$2: a partial file stayed"
}

# One launcher at a time here, so its window is the only one (under Wine too).
update_to() {
  e2e_resume "$line" "${E2E_RUNNER[@]}" "$E2E_LAUNCHER_16"
  e2e_wait_ready_screen 90
  e2e_stop "$E2E_LAUNCHER_PID"
  e2e_wait_for "the window to close" 20 e2e_no_window
}

e2e_log "through nginx: the first install whole, the next by its index"
e2e_nginx_config
e2e_publish "$E2E_DIR/game-1.bin" "$E2E_LAUNCHER_16" 0.1.19 1 16
e2e_start_nginx
update_to
expect_installed "$E2E_DIR/game-1.bin" "first install"
e2e_publish "$E2E_DIR/game-2.bin" "$E2E_LAUNCHER_16" 0.1.20 2 16 --no-patches
: >"$E2E_DIR/nginx/access.log"
update_to
e2e_stop "$E2E_NGINX_PID"
expect_installed "$E2E_DIR/game-2.bin" "nginx"
access=$E2E_DIR/nginx/access.log
game2=$(sha "$E2E_DIR/game-2.bin")
ranges=$(grep -c "GET /releases/$game2.bin HTTP/1.1\" 206" "$access" || true)
[ "$ranges" -ge 1 ] && [ "$ranges" -le 3 ] || e2e_fail "nginx: $ranges range requests for the new game: $(cat "$access")"
! grep -q "GET /releases/$game2.bin HTTP/1.1\" 200" "$access" || e2e_fail "nginx: the whole new game was fetched"
# Every body sent (manifest, index, ranges): the tenth field of nginx's combined format.
sent=$(awk '{ s += $10 } END { print s + 0 }' "$access")
[ "$sent" -lt $((mib / 2)) ] || e2e_fail "nginx sent $sent bytes for three small edits"
e2e_log "nginx sent $sent bytes for an 8 MiB game with three edits"

e2e_log "through the stand-in: killed in the middle of an update, then continued"
log=$E2E_DIR/devserver.log
e2e_publish "$E2E_DIR/game-3.bin" "$E2E_LAUNCHER_16" 0.1.21 3 16 --no-patches
game3=$(sha "$E2E_DIR/game-3.bin")
partial=$E2E_INSTALL/$game3.part
part_size() { stat -c %s "$partial" 2>/dev/null || echo 0; }
inside_insert() { [ "$(part_size)" -ge $((insert_at + mib)) ]; }
e2e_start_devserver --ticket "$ticket" --admin
# The 2 MiB that are new take about eight seconds; the rest is copied at once.
e2e_misbehave "rate=262144&target=bin"
e2e_resume "$line" "${E2E_RUNNER[@]}" "$E2E_LAUNCHER_16"
pid=$E2E_LAUNCHER_PID
e2e_wait_for "a megabyte of the new bytes in place" 60 inside_insert
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
e2e_wait_for "the killed launcher's window to go" 20 e2e_no_window
held=$(part_size)
[ "$held" -lt $((insert_at + 2 * mib)) ] || e2e_fail "the update was past the new bytes before the kill"
# The stand-in logs what it sent once the killed launcher's connection is gone (later under
# Wine): only then does the count for the next run start.
settled() {
  [ "$(grep -c "^GET /releases/$game3.bin .* sent=" "$log")" = "$(grep -c "^GET /releases/$game3.bin .* status=" "$log")" ]
}
e2e_wait_for "the stand-in to log the killed request's end" 30 settled
e2e_behave
lines_before=$(wc -l <"$log")
update_to
expect_installed "$E2E_DIR/game-3.bin" "continued"
after=$(tail -n +$((lines_before + 1)) "$log")
sent=$(printf '%s\n' "$after" | sed -n "s|^GET /releases/$game3.bin range=bytes=[0-9-]* sent=||p" | awk '{ s += $1 } END { print s + 0 }')
! printf '%s\n' "$after" | grep -q "^GET /releases/$game3.bin range=- status=200" || e2e_fail "the whole game was fetched"
# What was in place stays: at most the rest of the new bytes and a chunk around the kill.
[ "$sent" -gt 0 ] && [ "$sent" -le $((insert_at + 2 * mib - held + 300 * 1024)) ] ||
  e2e_fail "the stand-in sent $sent bytes after the restart with $held in place: $(printf '%s\n' "$after" | grep "$game3" | tail -n 5)"
e2e_log "after the kill at $held bytes, $sent bytes were fetched"
e2e_log "through the stand-in: a new player installs a game packed, and its next release by a patch"
# Text deflates well, and an edit every few kilobytes costs the index a piece each.
seq 1000000 1400000 >"$E2E_DIR/game-4.bin"
awk 'NR % 400 == 0 { $0 = $0 "x" } { print }' "$E2E_DIR/game-4.bin" >"$E2E_DIR/game-5.bin"
# Bytes the stand-in sent for `sha` since line `from` of its log.
sent_for() { tail -n +$(($2 + 1)) "$log" | sed -n "s|^GET /releases/$1.bin range=[^ ]* sent=||p" | awk '{ s += $1 } END { print s + 0 }'; }
find "$E2E_INSTALL" -mindepth 1 -delete
e2e_publish "$E2E_DIR/game-4.bin" "$E2E_LAUNCHER_16" 0.1.22 4 16
packed=$(e2e_served game_packed)
[ -n "$packed" ] || e2e_fail "the stand-in published no packed game"
lines_before=$(wc -l <"$log")
update_to
expect_installed "$E2E_DIR/game-4.bin" "packed"
game4=$(sha "$E2E_DIR/game-4.bin")
[ "$(sent_for "$game4" "$lines_before")" = 0 ] || e2e_fail "a new player fetched the game itself"
sent=$(sent_for "$packed" "$lines_before")
[ "$sent" -gt 0 ] && [ "$sent" -lt $(($(stat -c %s "$E2E_DIR/game-4.bin") / 3)) ] ||
  e2e_fail "the packed game cost $sent bytes"
e2e_log "a new player fetched $sent bytes for a $(stat -c %s "$E2E_DIR/game-4.bin")-byte game"

e2e_publish "$E2E_DIR/game-5.bin" "$E2E_LAUNCHER_16" 0.1.23 5 16
patch=$(e2e_served game_patch)
[ -n "$patch" ] || e2e_fail "the stand-in published no patch for 1000 scattered edits"
lines_before=$(wc -l <"$log")
update_to
expect_installed "$E2E_DIR/game-5.bin" "patched"
game5=$(sha "$E2E_DIR/game-5.bin")
[ "$(sent_for "$game5" "$lines_before")" = 0 ] || e2e_fail "the patched game was fetched as well"
[ "$(sent_for "$(e2e_served game_chunks)" "$lines_before")" = 0 ] || e2e_fail "the index was fetched as well"
sent=$(sent_for "$patch" "$lines_before")
[ "$sent" -gt 0 ] && [ "$sent" -lt 200000 ] || e2e_fail "the patch cost $sent bytes"
e2e_log "the patch for 1000 edits cost $sent bytes"
echo "PASS: delta (updates fetch what changed, through nginx and the stand-in, and survive a kill)"
