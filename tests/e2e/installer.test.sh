#!/usr/bin/env bash
# The player's installer under Wine (tests/e2e/run --windows installer): a silent install
# into %LOCALAPPDATA%\Programs\Quellmoor gives the program, the uninstaller, the Start-menu
# shortcut and the entry in the list of programs; the installed launcher build 16 updates
# itself in place to build 17 and starts the game; a silent uninstall removes what the
# install added and keeps the game and its settings; an install of 17 over 16 upgrades it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
[ -n "$E2E_WINDOWS" ] || e2e_fail "the installer is a Windows program: run tests/e2e/run --windows installer"
e2e_setup
# The installer reads its folder from the variable; a player's has spaces in it. (A name
# outside ASCII installs and uninstalls here too, but the launcher's hand-over under Wine
# does not yet find the player's file there: the self-update in place would not run.)
export LOCALAPPDATA="$E2E_DIR/local app data"
mkdir -p "$LOCALAPPDATA"
E2E_INSTALL=$LOCALAPPDATA/Quellmoor/installed/$E2E_PLATFORM
e2e_wine_environment

uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quellmoor'
folder=$LOCALAPPDATA/Programs/Quellmoor
program="$folder/Quellmoor Launcher.exe"
# The Start menu of the prefix's user, which Wine may place under the APPDATA it was given.
shortcuts() { find "$APPDATA" "$WINEPREFIX/drive_c/users" -name 'Quellmoor Launcher.lnk' 2>/dev/null; }
# The prefix is shared with the other tests: no entry of an earlier run may count as ours.
"$E2E_WINE" reg delete "$uninstall_key" /f >/dev/null 2>&1 || true
shortcuts | while read -r old; do rm -f "$old"; done

# make_installer BUILD: the installer of the signed e2e launcher of that build.
make_installer() {
  local build_dir=$E2E_ROOT/build/windows-e2e$1 exe_var=E2E_LAUNCHER_$1
  makensis -V2 -NOCD "-DVERSION=$(cat "$build_dir/generated/launcher_version.txt")" "-DEXE=${!exe_var}" \
    "-DLICENCES=$E2E_ROOT/licences" "-DICON=$build_dir/src/main/launcher.ico" \
    "-DOUTFILE=$E2E_DIR/setup-$1.exe" "-DSIGN=$E2E_ROOT/packaging/windows/sign" -DSIGN_ARGS=--development \
    "$E2E_ROOT/packaging/windows/installer.nsi" >"$E2E_DIR/makensis-$1.log" 2>&1 ||
    e2e_fail "makensis: $(tail -n 5 "$E2E_DIR/makensis-$1.log")"
}
make_installer 16
make_installer 17

# entry NAME: one value of the installer's entry ("dword:..." for a number), or nothing. The
# key is exported as UTF-16, which keeps a path outside ASCII whole.
entry() {
  "$E2E_WINE" regedit /E "$E2E_DIR/entry.reg" "HKEY_CURRENT_USER\\${uninstall_key#HKCU\\}" 2>/dev/null || return 0
  iconv -f UTF-16 -t UTF-8 "$E2E_DIR/entry.reg" | tr -d '\r' | sed -n "s/^\"$1\"=//p" |
    sed -e 's/^"\(.*\)"$/\1/' -e 's/\\\(.\)/\1/g'
}
entry_gone() { ! "$E2E_WINE" reg query "$uninstall_key" >/dev/null 2>&1; }

# check_installed BUILD VERSION: what a silent install of that build leaves.
check_installed() {
  local exe_var=E2E_LAUNCHER_$1
  [ -f "$program" ] || e2e_fail "no $program after the install"
  [ -f "$folder/uninstall.exe" ] || e2e_fail "no uninstaller after the install"
  for licence in "$E2E_ROOT"/licences/*.txt; do
    cmp -s "$licence" "$folder/licences/$(basename "$licence")" || e2e_fail "licence $(basename "$licence") missing"
  done
  osslsigncode verify -CAfile "$E2E_KEYS/ca.pem" -in "$folder/uninstall.exe" >/dev/null 2>&1 ||
    e2e_fail "the installed uninstaller is not signed by the development certificate"
  [ "$(entry DisplayName)" = "Quellmoor Launcher" ] || e2e_fail "entry name: $(entry DisplayName)"
  [ "$(entry DisplayVersion)" = "$2" ] || e2e_fail "entry version: $(entry DisplayVersion), not $2"
  [ "$(entry Publisher)" = "Quellmoor" ] || e2e_fail "entry publisher: $(entry Publisher)"
  local native
  native=$(e2e_native_path "$program")
  [ "$(entry DisplayIcon)" = "$native,0" ] || e2e_fail "entry icon: $(entry DisplayIcon)"
  [ "$(entry UninstallString)" = "\"$(e2e_native_path "$folder/uninstall.exe")\"" ] ||
    e2e_fail "entry uninstaller: $(entry UninstallString)"
  local size
  size=$(entry EstimatedSize)
  size=$((16#${size#dword:}))
  [ "$size" -ge $(($(stat -c %s "${!exe_var}") / 1024)) ] || e2e_fail "entry size: $size KiB"
  local found
  found=$(shortcuts)
  [ "$(grep -c . <<<"$found")" = 1 ] || e2e_fail "not one Start-menu shortcut: ${found:-none}"
  # A shell link holds its target as UTF-16.
  iconv -f UTF-16LE -t UTF-8 -c "$found" | grep -qF "$native" || e2e_fail "the shortcut does not lead to $native"
}

# uninstall: the silent uninstall, which runs from a copy of itself and returns at once.
uninstall() {
  "$E2E_WINE" "$folder/uninstall.exe" /S || e2e_fail "the uninstaller exited with $?"
  e2e_wait_for "the uninstaller to remove the program" 30 test ! -e "$folder"
  e2e_wait_for "the uninstaller to remove the entry" 10 entry_gone
  [ -z "$(shortcuts)" ] || e2e_fail "the shortcut stayed: $(shortcuts)"
}

ticket=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef
line="{\"username\":\"quindle\",\"ticket\":\"$ticket\"}"
e2e_start_devserver --ticket "$ticket"
e2e_publish "$E2E_GAME" "$E2E_LAUNCHER_17" 0.1.19 1 17
game_sha=$(sha256sum "$E2E_GAME" | cut -d' ' -f1)
sha17=$(sha256sum "$E2E_LAUNCHER_17" | cut -d' ' -f1)
printf 'appearance=2,1,3,0,2,1,2,4,1\n' >"$APPDATA/Quellmoor/settings.txt"

e2e_log "a silent install of build 16"
"$E2E_WINE" "$E2E_DIR/setup-16.exe" /S || e2e_fail "the installer exited with $?"
check_installed 16 1.0.16
cmp -s "$program" "$E2E_LAUNCHER_16" || e2e_fail "the installed program is not the signed build 16"

e2e_log "the installed launcher updates itself in place and starts the game"
cd "$E2E_DIR"
printf '%s\n' "$line" | "$E2E_WINE" "$program" --resume &
E2E_PIDS+=($!)
E2E_LAUNCHER_PID=$!
e2e_wait_for "the installed build 17" 60 e2e_is_program "$E2E_INSTALL/$sha17.exe"
e2e_wait_for "the installed program to become build 17" 60 cmp -s "$program" "$E2E_LAUNCHER_17"
e2e_wait_for "the game download" 60 test -f "$E2E_INSTALL/$game_sha.exe"
e2e_wait_window 30
sleep 2
final_window=$(e2e_window) && [ -n "$final_window" ] || e2e_fail_without_window "before its pid was read"
final_pid=$(xdotool getwindowpid "$final_window")
e2e_runs "$final_pid" "$program" || e2e_fail "the window is not the installed program"
[ "$(cat "$E2E_DIR/shell.log")" = "$(printf 'update\t%s' "$(e2e_native_path "$program")")" ] ||
  e2e_fail "shell notifications: $(cat "$E2E_DIR/shell.log")"
e2e_shot installer-ready
e2e_key Return
e2e_wait_for "the stand-in game" 20 test -s "$QLM_GAME_RECORD"
grep -q '"verdict":"accepted"' "$QLM_GAME_RECORD" || e2e_fail "game verdict: $(cat "$QLM_GAME_RECORD")"
e2e_wait_for "the launcher to end after the game started" 10 e2e_gone "$final_pid"

e2e_log "a silent uninstall removes the launcher and keeps the game and its settings"
uninstall
[ -d "$LOCALAPPDATA/Programs" ] || e2e_fail "the uninstaller removed the folder of all programs"
[ -f "$E2E_INSTALL/$game_sha.exe" ] && [ -f "$E2E_INSTALL/1.json" ] || e2e_fail "the silent uninstall removed the game"
[ -f "$APPDATA/Quellmoor/settings.txt" ] || e2e_fail "the silent uninstall removed the settings"

e2e_log "an install of build 17 over build 16 upgrades it"
"$E2E_WINE" "$E2E_DIR/setup-16.exe" /S || e2e_fail "the installer exited with $?"
check_installed 16 1.0.16
"$E2E_WINE" "$E2E_DIR/setup-17.exe" /S || e2e_fail "the second installer exited with $?"
check_installed 17 1.0.17
cmp -s "$program" "$E2E_LAUNCHER_17" || e2e_fail "the upgrade did not replace the program"
uninstall
[ -f "$E2E_INSTALL/$game_sha.exe" ] || e2e_fail "the second uninstall removed the game"
echo "PASS: installer (install, update in place, uninstall keeping the game, upgrade)"
