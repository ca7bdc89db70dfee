#!/usr/bin/env bash
# A static mirror as the release service: the folder that `qlm-devserver publish` writes,
# served by Debian's nginx over TLS with the development certificate and no bearer check,
# updates a launcher exactly as the stand-in does: the same game file and the same stored
# manifest, byte for byte, and the game starts with the session. nginx answers /news and
# /status with 404, so the hub shows the world offline.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_setup
command -v nginx >/dev/null || e2e_fail "nginx is not installed (package nginx-light)"

ticket=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef
line="{\"username\":\"quindle\",\"ticket\":\"$ticket\"}"
e2e_publish "$E2E_GAME" "$E2E_LAUNCHER_16" 0.1.19 1 16
game_sha=$(sha256sum "$E2E_GAME" | cut -d' ' -f1)

# nginx goes first: the stand-in rebinds the port over the connections nginx leaves in
# TIME-WAIT, while nginx cannot bind it over the stand-in's for a minute.
e2e_log "nginx serves the published folder"
mirror_install=$E2E_INSTALL
e2e_nginx_config
e2e_start_nginx
[ "$(curl -s -o /dev/null -w '%{http_code}' --cacert "$E2E_KEYS/ca.pem" \
  "https://127.0.0.1:$E2E_PORT/state/tickets.sqlite")" = 404 ] || e2e_fail "the mirror serves more than the releases"

e2e_resume "$line" "$E2E_LAUNCHER_16"
e2e_wait_ready_of "$E2E_LAUNCHER_PID"
e2e_shot_of "$E2E_LAUNCHER_PID" "$E2E_SHOTS/nginx-ready.png"
grep -q "\"GET /releases/linux-x64.json HTTP/1.1\" 200" "$E2E_DIR/nginx/access.log" ||
  e2e_fail "nginx did not serve the manifest"
# A first install fetches the game packed when the release names it so, else whole.
served_game=$(e2e_served game_packed)
grep -q "\"GET /releases/${served_game:-$game_sha}.bin HTTP/1.1\" 200" "$E2E_DIR/nginx/access.log" ||
  e2e_fail "nginx did not serve the game"

e2e_log "Enter starts the game with the session"
rm -f "$QLM_GAME_RECORD"
w=$(e2e_window_of "$E2E_LAUNCHER_PID")
e2e_key_to "$w" Return || e2e_fail "the launcher window went before Return reached it"
e2e_wait_for "the stand-in game" 20 test -s "$QLM_GAME_RECORD"
grep -q '"verdict":"accepted"' "$QLM_GAME_RECORD" || e2e_fail "game: $(cat "$QLM_GAME_RECORD")"
[ "$(e2e_field "$QLM_GAME_RECORD" line_sha256)" = "$(printf '%s\n' "$line" | sha256sum | cut -d' ' -f1)" ] ||
  e2e_fail "the game did not receive exactly the ticket line"
e2e_wait_for "the launcher to close after the game started" 10 e2e_gone "$E2E_LAUNCHER_PID"
e2e_stop "$E2E_NGINX_PID"

e2e_log "the stand-in updates a second install folder the same way"
export LOCALAPPDATA=$E2E_DIR/local-stand-in
E2E_INSTALL=$LOCALAPPDATA/Quellmoor/installed/linux-x64
mkdir -p "$LOCALAPPDATA"
e2e_start_devserver --ticket "$ticket"
e2e_resume "$line" "$E2E_LAUNCHER_16"
e2e_wait_ready_of "$E2E_LAUNCHER_PID"
e2e_stop "$E2E_LAUNCHER_PID"
e2e_stop_devserver
cmp -s "$mirror_install/$game_sha.exe" "$E2E_INSTALL/$game_sha.exe" || e2e_fail "the game file differs from the stand-in's"
cmp -s "$mirror_install/1.json" "$E2E_INSTALL/1.json" || e2e_fail "the stored manifest differs from the stand-in's"
[ "$(ls -A "$mirror_install")" = "$(ls -A "$E2E_INSTALL")" ] || e2e_fail "other files than with the stand-in"
echo "PASS: nginx (a static mirror updates the launcher as the stand-in does)"
