#!/usr/bin/env bash
# The player's journey against the stand-in services: "Create an account" through the
# register page in a real (scripted) browser, the update, the ready screen, "Play" and the
# stand-in game receiving the session; then "Log in to Quellmoor" with that account, and
# "Log out" on the ready screen revoking the ticket; then Escape cancelling a sign-in.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_setup
e2e_start_devserver
e2e_publish "$E2E_GAME" "$E2E_LAUNCHER_16" 0.1.19 1 16
game_sha=$(sha256sum "$E2E_GAME" | cut -d' ' -f1)
user=wizard_$RANDOM
printf 'appearance=2,1,3,0,2,1,2,4,1\n' > "$APPDATA/Quellmoor/settings.txt"

e2e_log "create an account, update and play"
e2e_use_scripted_browser "$user" "correct horse battery"
e2e_start_launcher
e2e_wait_window
e2e_wait_sign_in_screen
e2e_shot journey-1-sign-in
e2e_click "${E2E_CREATE[@]}"
e2e_wait_for "the scripted browser" 60 test -s "$QLM_BROWSER_RESULT"
grep -q "You're signed in. Return to the launcher and close this tab." "$QLM_BROWSER_RESULT" ||
  e2e_fail "browser: $(cat "$QLM_BROWSER_RESULT")"
e2e_wait_ready_screen
[ -f "$E2E_INSTALL/1.json" ] || e2e_fail "ready without a stored manifest"
e2e_shot journey-2-ready
e2e_click 200 436  # "Play"
e2e_wait_for "the stand-in game" 20 test -s "$QLM_GAME_RECORD"
grep -q '"verdict":"accepted"' "$QLM_GAME_RECORD" || e2e_fail "game: $(cat "$QLM_GAME_RECORD")"
[ "$(e2e_field "$QLM_GAME_RECORD" username)" = "$user" ] || e2e_fail "game user: $(cat "$QLM_GAME_RECORD")"
grep -q '"line_is_canonical":true' "$QLM_GAME_RECORD" || e2e_fail "the line was not the launcher's own form"
issued=$(sqlite3 "$E2E_DIR/root/state/tickets.sqlite" "SELECT digest FROM tickets WHERE username = '$user' AND revoked = 0")
[ "$(e2e_field "$QLM_GAME_RECORD" ticket_sha256)" = "$issued" ] || e2e_fail "the game got another ticket than the one issued"
e2e_wait_closed "the launcher to close"

e2e_log "log in with that account, then log out on the ready screen"
rm -f "$QLM_GAME_RECORD"
e2e_use_scripted_browser "$user" "correct horse battery"
e2e_start_launcher
e2e_wait_window
e2e_wait_sign_in_screen
e2e_click "${E2E_LOG_IN[@]}"
e2e_wait_for "the scripted browser" 60 test -s "$QLM_BROWSER_RESULT"
grep -q "You're signed in" "$QLM_BROWSER_RESULT" || e2e_fail "browser: $(cat "$QLM_BROWSER_RESULT")"
e2e_wait_ready_screen
e2e_shot journey-3-ready-again
live=$(sqlite3 "$E2E_DIR/root/state/tickets.sqlite" "SELECT count(*) FROM tickets WHERE username = '$user' AND revoked = 0")
[ "$live" = 2 ] || e2e_fail "expected two live tickets, found $live"
e2e_click "${E2E_LOG_OUT[@]}"
e2e_wait_for "the revoke" 20 test "$(sqlite3 "$E2E_DIR/root/state/tickets.sqlite" \
  "SELECT count(*) FROM tickets WHERE username = '$user' AND revoked = 1")" = 1
sleep 1
e2e_shot journey-4-logged-out
e2e_alive "$E2E_LAUNCHER_PID" || e2e_fail "the launcher closed on log-out"
e2e_key Escape
e2e_wait_closed "the launcher to close on Escape"

e2e_log "Escape while the browser is out cancels the sign-in"
printf '#!/bin/sh\nexec sleep 60\n' > "$E2E_DIR/idle-browser.sh"
chmod +x "$E2E_DIR/idle-browser.sh"
e2e_default_browser "$E2E_DIR/idle-browser.sh"
e2e_start_launcher --preview-cancel
e2e_wait_window
e2e_wait_sign_in_screen
e2e_click "${E2E_LOG_IN[@]}"
sleep 1
e2e_key Escape
sleep 1
e2e_alive "$E2E_LAUNCHER_PID" || e2e_fail "the first Escape closed the launcher instead of cancelling"
e2e_shot journey-5-cancelled
# The message line sits under the buttons in salmon (#FFAD94).
convert "$E2E_SHOTS/journey-5-cancelled.png" -crop 300x30+50+420 -fill black -fuzz 12% +opaque '#FFAD94' \
  -format '%[fx:mean>0.001]' info: | grep -q 1 || e2e_fail "no message line after cancelling"
e2e_key Escape
e2e_wait_closed "the launcher to close on the second Escape"
echo "PASS: journey (register, play, log in, log out, cancel)"
