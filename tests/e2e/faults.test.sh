#!/usr/bin/env bash
# Faults that must lose nothing, with the real launcher against the stand-in: killed in the
# middle of the game download, the connection dropped mid-body, an install folder on a
# file system that fills up, two launchers updating one folder at once, and a server whose
# certificate comes from another CA. No case may leave a file under a final name that is
# not the verified one; each failure shows on the sign-in screen's message line.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_setup

ticket=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef
line="{\"username\":\"quindle\",\"ticket\":\"$ticket\"}"
e2e_start_devserver --ticket "$ticket" --admin
# The whole download's faults: a packed game would be another file.
e2e_publish "$E2E_GAME" "$E2E_LAUNCHER_16" 0.1.19 1 16 --no-patches
game_sha=$(sha256sum "$E2E_GAME" | cut -d' ' -f1)
game_size=$(stat -c %s "$E2E_GAME")
served_manifest=$E2E_DIR/root/releases/linux-x64.json

# The install folder holds exactly the verified game and the manifest, byte for byte.
expect_installed() {
  local folder=$1 what=$2
  [ "$(sha256sum "$folder/$game_sha.exe" | cut -d' ' -f1)" = "$game_sha" ] || e2e_fail "$what: the game's digest"
  cmp -s "$folder/1.json" "$served_manifest" || e2e_fail "$what: the stored manifest"
  [ "$(e2e_final_names "$folder")" = "$(printf '%s\n' 1.json "$game_sha.exe" | sort)" ] ||
    e2e_fail "$what: unexpected files: $(e2e_final_names "$folder" | tr '\n' ' ')"
}

part_bytes() { find "$E2E_INSTALL" -maxdepth 1 -name '*.part' -printf '%s\n' 2>/dev/null | sort -n | tail -n 1; }
part_has_grown() { [ "$(part_bytes)" -gt $((game_size / 5)) ] 2>/dev/null; }

e2e_log "SIGKILL in the middle of the game download"
# About six seconds for the whole file, so the kill lands well inside it.
e2e_misbehave "rate=$((game_size / 6))&target=bin"
e2e_resume "$line" "$E2E_LAUNCHER_16"
killed=$E2E_LAUNCHER_PID
e2e_wait_for "a part of the game on disk" 30 part_has_grown
[ "$(part_bytes)" -lt "$game_size" ] || e2e_fail "the download was over before the kill"
kill -9 "$killed"
wait "$killed" 2>/dev/null || true
[ -z "$(e2e_final_names "$E2E_INSTALL")" ] ||
  e2e_fail "a killed download left final names: $(e2e_final_names "$E2E_INSTALL" | tr '\n' ' ')"
[ "$(e2e_part_count "$E2E_INSTALL")" = 1 ] || e2e_fail "expected one leftover .part file"
e2e_behave
e2e_resume "$line" "$E2E_LAUNCHER_16"
e2e_wait_ready_of "$E2E_LAUNCHER_PID"
expect_installed "$E2E_INSTALL" "after the kill"
e2e_shot_of "$E2E_LAUNCHER_PID" "$E2E_SHOTS/faults-1-ready-after-kill.png"
e2e_stop "$E2E_LAUNCHER_PID"
rm -rf "$E2E_INSTALL"

e2e_log "the server drops the connection in the middle of the body"
e2e_misbehave "drop_after=$((game_size / 2))&target=bin"
e2e_resume "$line" "$E2E_LAUNCHER_16"
e2e_wait_failed_of "$E2E_LAUNCHER_PID"
cp "$E2E_DIR/probe-$E2E_LAUNCHER_PID.png" "$E2E_SHOTS/faults-2-interrupted.png"
# What arrived stays in the partial file for the next try, and nothing else.
[ "$(ls -A "$E2E_INSTALL")" = "$game_sha.part" ] || e2e_fail "an interrupted download left: $(ls -A "$E2E_INSTALL" | tr '\n' ' ')"
[ "$(stat -c %s "$E2E_INSTALL/$game_sha.part")" = $((game_size / 2)) ] || e2e_fail "the partial file does not hold what arrived"
e2e_stop "$E2E_LAUNCHER_PID"
e2e_behave
rm -rf "$LOCALAPPDATA/Quellmoor"

e2e_log "an install folder on a small file system that fills up"
# A tmpfs smaller than the game over LOCALAPPDATA, in a mount namespace of the launcher's
# own: the mount goes away with the process, and its view of the folder is /proc/PID/root.
unshare_flags=-m
[ "$(id -u)" = 0 ] || unshare_flags=-rm
unshare "$unshare_flags" true 2>/dev/null || e2e_fail "no mount namespace here (unshare $unshare_flags): cannot make a small file system"
small_fs_size=$((game_size / 3))
e2e_resume "$line" unshare "$unshare_flags" sh -c \
  'mount -t tmpfs -o size=$1,mode=0755 qlm-faults "$LOCALAPPDATA" || exit 97; shift; exec "$@"' \
  sh "$small_fs_size" "$E2E_LAUNCHER_16"
small=$E2E_LAUNCHER_PID
e2e_wait_failed_of "$small"
cp "$E2E_DIR/probe-$small.png" "$E2E_SHOTS/faults-3-no-space.png"
seen=/proc/$small/root$E2E_INSTALL
[ -d "$seen" ] || e2e_fail "the launcher's install folder is not on its small file system"
[ ! -e "$E2E_INSTALL" ] || e2e_fail "the install folder escaped the small file system"
[ "$(awk -v m="$LOCALAPPDATA" '$5 == m { for (i = 7; i < NF; i++) if ($i == "-") print $(i + 1) }' "/proc/$small/mountinfo")" = tmpfs ] ||
  e2e_fail "LOCALAPPDATA is not a tmpfs in the launcher's view"
[ -z "$(ls -A "$seen")" ] || e2e_fail "a full file system kept: $(ls -A "$seen" | tr '\n' ' ')"
read -r blocks free block_size < <(stat -f -c '%b %f %S' "/proc/$small/root$LOCALAPPDATA")
used_kib=$(((blocks - free) * block_size / 1024))
[ "$used_kib" -lt 64 ] || e2e_fail "the partial file still takes ${used_kib} KiB"
e2e_stop "$small"

e2e_log "two launchers update the same install folder at once"
e2e_misbehave "rate=$((game_size / 3))&target=bin"
e2e_resume "$line" "$E2E_LAUNCHER_16"
first=$E2E_LAUNCHER_PID
e2e_resume "$line" "$E2E_LAUNCHER_16"
second=$E2E_LAUNCHER_PID
two_parts() { [ "$(e2e_part_count "$E2E_INSTALL")" = 2 ]; }
e2e_wait_for "both downloads at once" 30 two_parts
e2e_wait_for "two windows" 30 eval 'e2e_has_window_of $first && e2e_has_window_of $second'
# Side by side, so that neither picture shows the other window.
xdotool windowmove "$(e2e_window_of "$first")" 0 0
xdotool windowmove "$(e2e_window_of "$second")" 0 600
e2e_wait_ready_of "$first"
e2e_wait_ready_of "$second"
e2e_shot_of "$first" "$E2E_SHOTS/faults-4-first-ready.png"
e2e_shot_of "$second" "$E2E_SHOTS/faults-4-second-ready.png"
expect_installed "$E2E_INSTALL" "two launchers"
[ "$(e2e_part_count "$E2E_INSTALL")" = 0 ] || e2e_fail "two launchers left .part files"
e2e_stop "$first"
e2e_stop "$second"
rm -rf "$E2E_INSTALL"
e2e_behave

e2e_log "a server certificate from another CA"
tools=$E2E_ROOT/tools/devserver
"$tools/dev-keys" "$E2E_DIR/other-keys" >/dev/null 2>&1 || e2e_fail "dev-keys for a second key set"
e2e_stop_devserver
e2e_start_devserver --ticket "$ticket" --keys "$E2E_DIR/other-keys"
e2e_resume "$line" "$E2E_LAUNCHER_16"
e2e_wait_failed_of "$E2E_LAUNCHER_PID"
cp "$E2E_DIR/probe-$E2E_LAUNCHER_PID.png" "$E2E_SHOTS/faults-5-other-ca.png"
[ -z "$(ls -A "$E2E_INSTALL" 2>/dev/null)" ] || e2e_fail "an untrusted server got files in: $(ls -A "$E2E_INSTALL" | tr '\n' ' ')"
e2e_stop "$E2E_LAUNCHER_PID"
# Clients first, so the port is not left in TIME-WAIT on the server's side for the next test.
sleep 0.3
e2e_stop_devserver
echo "PASS: faults (kill mid-download, dropped body, full file system, two launchers, foreign CA)"
