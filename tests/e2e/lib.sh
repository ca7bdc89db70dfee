# Shared by the end-to-end tests: the stand-in game server on the port the e2e launcher
# builds were configured with, a private install and settings folder, the real launcher in
# the display, driven with xdotool, and pictures of what it shows.
# shellcheck shell=bash

E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
E2E_PORT=${E2E_PORT:-18443}
E2E_TOOLS=${E2E_TOOLS:-$E2E_ROOT/build/default}
E2E_DEVSERVER=$E2E_TOOLS/tools/devserver/qlm-devserver
E2E_GAME=$E2E_TOOLS/tools/game/qlm-game
E2E_LAUNCHER_16=${E2E_LAUNCHER_16:-$E2E_ROOT/build/e2e16/src/main/quellmoor-launcher}
E2E_LAUNCHER_17=${E2E_LAUNCHER_17:-$E2E_ROOT/build/e2e17/src/main/quellmoor-launcher}
E2E_KEYS=$E2E_ROOT/.dev/keys
E2E_PLATFORM=linux-x64
E2E_EXE=""
E2E_RUNNER=()  # what starts a program of the build under test
# A button's face is probed this far below its centre: the centre of "Play" lies in its
# label's shadow, which unhinted glyphs (stb_truetype) darken below the red, and hinted
# ones leave a level above it; the plain face above the label reads the same on both builds.
E2E_FACE_DY=-14
E2E_WINDOWS=${E2E_WINDOWS:-}
if [ -n "$E2E_WINDOWS" ]; then
  # The Windows builds run under Wine in a prefix of their own, against the same stand-in:
  # tests/e2e/run --windows builds them and makes the prefix.
  E2E_PLATFORM=windows-x64
  E2E_EXE=.exe
  E2E_GAME=${E2E_WINDOWS_GAME:-$E2E_ROOT/build/windows-e2e16/tools/game/qlm-game.exe}
  E2E_LAUNCHER_16=${E2E_WINDOWS_LAUNCHER_16:-$E2E_ROOT/build/windows-e2e16/src/main/quellmoor-launcher.exe}
  E2E_LAUNCHER_17=${E2E_WINDOWS_LAUNCHER_17:-$E2E_ROOT/build/windows-e2e17/src/main/quellmoor-launcher.exe}
  export WINEPREFIX=${E2E_WINEPREFIX:-$E2E_ROOT/build/windows-e2e16/e2e-wine}
  export WINEDEBUG=-all WINEARCH=win64
  # No crash dialog (it would hang and then exit 0), no Mono or Gecko installers.
  export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe,winedbg.exe=d"
  E2E_WINE=$(command -v wine64 || echo /usr/lib/wine/wine64)
  E2E_WINESERVER=$(command -v wineserver64 || echo /usr/lib/wine/wineserver64)
  [ -x "$E2E_WINESERVER" ] || E2E_WINESERVER=$(command -v wineserver)
  E2E_RUNNER=("$E2E_WINE")
fi
E2E_SHOTS=${E2E_SHOTS:-$E2E_ROOT/target/e2e}
E2E_PIDS=()

e2e_log() { printf '  %s\n' "$*"; }
e2e_fail() {
  printf 'FAIL: %s\n' "$*" >&2
  [ -f "${E2E_DIR:-/nonexistent}/devserver.log" ] && tail -n 20 "$E2E_DIR/devserver.log" >&2
  if [ -s "${E2E_LAUNCHER_LOG:-}" ]; then
    printf 'the output of the last launcher started (%s) ends:\n' "$E2E_LAUNCHER_LOG" >&2
    tail -n 20 "$E2E_LAUNCHER_LOG" >&2
  fi
  exit 1
}

e2e_cleanup() {
  local pid
  set +e
  # Every Windows program of the test runs in the test's own Wine prefix.
  [ -z "$E2E_WINDOWS" ] || "$E2E_WINESERVER" -k 2>/dev/null
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  # Launchers started by other launchers are not our children: find them by their folder.
  pkill -f "$E2E_DIR/" 2>/dev/null
  sleep 0.3
  for pid in "${E2E_PIDS[@]}"; do kill -9 "$pid" 2>/dev/null; done
  pkill -9 -f "$E2E_DIR/" 2>/dev/null
  # Only what this file started: a caller's own children (its display, say) are its business.
  for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  [ -n "${E2E_KEEP:-}" ] || rm -rf "$E2E_DIR"
  return 0
}

# A private folder with install and settings roots; everything is removed at exit.
e2e_setup() {
  E2E_DIR=$(mktemp -d /tmp/qlm-e2e.XXXXXX)
  trap e2e_cleanup EXIT
  # E2E_USER_FOLDER names the player's own folder, as a user name outside ASCII ("José")
  # puts it in every per-user path: the install and settings roots and the player's
  # launcher sit in $E2E_HOME, the test's records stay in $E2E_DIR.
  E2E_HOME=$E2E_DIR${E2E_USER_FOLDER:+/$E2E_USER_FOLDER}
  mkdir -p "$E2E_HOME/local" "$E2E_HOME/config/Quellmoor" "$E2E_DIR/root" "$E2E_SHOTS"
  export LOCALAPPDATA=$E2E_HOME/local APPDATA=$E2E_HOME/config
  export QLM_GAME_RECORD=$E2E_DIR/game.json QLM_SHELL_NOTIFY_LOG=$E2E_DIR/shell.log
  unset QLM_LAUNCHER_PATH
  E2E_INSTALL=$LOCALAPPDATA/Quellmoor/installed/$E2E_PLATFORM
  if [ -n "$E2E_WINDOWS" ]; then
    # One server for the whole test, so that each program starts in milliseconds; one that
    # still runs (the prefix's maker keeps its own for a while) would refuse -p.
    "$E2E_WINESERVER" -k 2>/dev/null || true
    "$E2E_WINESERVER" -w
    "$E2E_WINESERVER" -p </dev/null >/dev/null 2>&1 || e2e_fail "could not start the wineserver"
    e2e_wine_environment
  fi
}

# --- Windows programs under Wine ---

# The Windows form of a path (Z:\tmp\...); the path itself on Linux.
e2e_native_path() {
  if [ -n "$E2E_WINDOWS" ]; then "$E2E_WINE" winepath -w "$1" 2>/dev/null | tr -d '\r'; else printf '%s\n' "$1"; fi
}

# A value of the registry, written as a .reg file string.
e2e_reg_string() { local v=${1//\\/\\\\}; printf '"%s"' "${v//\"/\\\"}"; }

# Wine puts its own LOCALAPPDATA and APPDATA over those of the Linux side (from the user's
# "Volatile Environment" key), so the test's folders and the record files go there, in
# their Windows form; the Linux variables keep the Linux paths the checks read.
e2e_wine_environment() {
  local reg=$E2E_DIR/environment.reg name
  # UTF-16 with its mark: regedit reads an older file in the ANSI code page, and a folder
  # name outside ASCII would not survive that.
  {
    printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Volatile Environment]\n'
    for name in LOCALAPPDATA APPDATA QLM_GAME_RECORD QLM_SHELL_NOTIFY_LOG; do
      printf '"%s"=%s\n' "$name" "$(e2e_reg_string "$(e2e_native_path "${!name}")")"
    done
  } | iconv -f UTF-8 -t UTF-16 >"$reg"
  "$E2E_WINE" regedit /S "$reg" || e2e_fail "could not set the Wine environment"
}

# Wine opens a web address with the Linux programs named in this key: the test's browser.
e2e_wine_browser() {
  local reg=$E2E_DIR/browser.reg
  printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\WineBrowser]\n"Browsers"=%s\n' \
    "$(e2e_reg_string "$1")" >"$reg"
  "$E2E_WINE" regedit /S "$reg" || e2e_fail "could not set Wine's browser"
}

# e2e_run PROGRAM ARGUMENT...: runs a launcher or game file of the build under test.
e2e_run() { "${E2E_RUNNER[@]}" "$@"; }

# e2e_runs PID FILE: true when process PID runs the program in FILE.
e2e_runs() {
  if [ -n "$E2E_WINDOWS" ]; then
    # A Wine process is named by its program path, in the Windows form when a Windows
    # program started it.
    local program
    program=$(tr '\0' '\n' <"/proc/$1/cmdline" | head -n 1)
    [[ "$program" =~ ^[A-Za-z]:\\ ]] && program=$("$E2E_WINE" winepath -u "$program" 2>/dev/null)
    [ "$(readlink -f "$program")" = "$(readlink -f "$2")" ]
  else
    [ "$(readlink -f "/proc/$1/exe")" = "$2" ]
  fi
}

# True when FILE is a program the launcher wrote to run (Windows has no mode bit for it).
e2e_is_program() {
  if [ -n "$E2E_WINDOWS" ]; then test -f "$1"; else test -x "$1"; fi
}

# Starts the stand-in on E2E_PORT with the given extra serve arguments.
e2e_start_devserver() {
  rm -f "$E2E_DIR/port"
  "$E2E_DEVSERVER" serve --keys "$E2E_KEYS" --root "$E2E_DIR/root" --port "$E2E_PORT" \
    --port-file "$E2E_DIR/port" "$@" >>"$E2E_DIR/devserver.log" 2>&1 &
  E2E_PIDS+=($!)
  E2E_DEVSERVER_PID=$!
  e2e_wait_for "the stand-in server" 20 test -s "$E2E_DIR/port"
}

# e2e_publish GAME LAUNCHER VERSION REVISION LAUNCHER_BUILD [FLAG...]: flags go to publish.
e2e_publish() {
  "$E2E_DEVSERVER" publish --keys "$E2E_KEYS" --out "$E2E_DIR/root" --platform "$E2E_PLATFORM" --game "$1" \
    --launcher "$2" --version "$3" --revision "$4" --launcher-build "$5" "${@:6}" >/dev/null ||
    e2e_fail "publish failed"
}

# e2e_served KEY: the sha256 of the record KEY (game_packed, game_patch...) of the served
# manifest's release; nothing when it names none.
e2e_served() {
  python3 -c 'import json, sys
release = json.loads(json.load(open(sys.argv[1]))["payload"])
print(release[sys.argv[2]]["sha256"] if release.get(sys.argv[2]) else "")' \
    "$E2E_DIR/root/releases/$E2E_PLATFORM.json" "$1"
}

# e2e_wait_for WHAT SECONDS COMMAND...: polls COMMAND every 0.1 s.
e2e_wait_for() {
  local what=$1 seconds=$2 i
  shift 2
  for ((i = 0; i < seconds * 10; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  e2e_fail "timed out after ${seconds}s waiting for $what"
}

# xdotool search, repeated while it fails with an X error: it ends with BadWindow when any
# window it lists is destroyed before it reads it (SDL makes and drops windows of its own while
# a launcher starts, and other programs on the display do), which says nothing of the window
# searched for. On a busy machine the walk is slow and most tries can meet such a window, so
# it tries for a time, not a number of times. False (1) when no window matches; 2, with the
# error on stderr, when it still fails after 20 s: never "no window" for a search that failed.
e2e_search() {
  local out err status deadline=$((SECONDS + 20))
  err=$(mktemp "${E2E_DIR:-/tmp}/search.XXXXXX")
  for (( ; ; )); do
    status=0
    out=$(xdotool search "$@" 2>"$err") || status=$?
    if [ "$status" -eq 0 ]; then
      rm -f "$err"
      printf '%s\n' "$out"
      return 0
    fi
    # Nothing matched: xdotool says so with its status alone.
    [ "$status" -ne 1 ] || [ -s "$err" ] || { rm -f "$err"; return 1; }
    [ "$SECONDS" -lt "$deadline" ] || break
    sleep 0.05
  done
  printf 'xdotool search %s failed for 20 s: %s\n' "$*" "$(head -n 2 "$err" | tr '\n' ' ')" >&2
  rm -f "$err"
  return 2
}

# True when process PID is one of this test's launchers: every launcher of the test, a
# handed-over one too, inherits the test's folders in its environment.
e2e_ours() { [ -r "/proc/$1/environ" ] && grep -qzF "$(basename "$E2E_DIR")" "/proc/$1/environ" 2>/dev/null; }

# The window of this test's launcher (the newest when several are open), or nothing; 2 when
# the display could not be searched.
e2e_window() {
  local windows w pid found="" status=0
  windows=$(e2e_search --name '^Quellmoor Launcher$') || status=$?
  [ "$status" -le 1 ] || return 2
  for w in $windows; do
    # A window that went since the search has no pid to ask for.
    pid=$(xdotool getwindowpid "$w" 2>/dev/null) || continue
    e2e_ours "$pid" && found=$w
  done
  printf '%s\n' "$found"
}
e2e_has_window() { local w; w=$(e2e_window) && [ -n "$w" ]; }
e2e_no_window() { local w; w=$(e2e_window) && [ -z "$w" ]; }
e2e_window_exists() { xwininfo -id "$1" >/dev/null 2>&1; }

# What became of the newest launcher that e2e_start_launcher or e2e_resume started, for the
# failures that find no window of it: still running, or its exit status. Call it in the
# test's own shell (not in $(...)), which alone can read the status of its child.
e2e_launcher_state() {
  local pid=${E2E_LAUNCHER_PID:-} status=0
  if [ -z "$pid" ]; then
    E2E_LAUNCHER_STATE="no launcher was started"
  elif ! e2e_gone "$pid"; then
    E2E_LAUNCHER_STATE="the launcher (pid $pid) still runs"
  else
    wait "$pid" 2>/dev/null || status=$?
    if [ "$status" -eq 127 ]; then
      E2E_LAUNCHER_STATE="the launcher (pid $pid) has ended, with a status this shell cannot read"
    elif [ "$status" -gt 128 ]; then
      E2E_LAUNCHER_STATE="the launcher (pid $pid) was ended by signal $((status - 128))"
    else
      E2E_LAUNCHER_STATE="the launcher (pid $pid) has ended with status $status"
    fi
  fi
}

# e2e_fail_without_window WHAT: fails saying there is no launcher window for WHAT and why.
e2e_fail_without_window() {
  e2e_launcher_state
  e2e_fail "no launcher window $1: $E2E_LAUNCHER_STATE"
}

# e2e_wait_closed WHAT [SECONDS]: the launcher's window has gone and its process has ended, so
# that a window it still has (its process keeps it for a moment after the test stops seeing it)
# cannot be taken for the next launcher's.
# Twenty seconds by default: a loaded machine can take ten to tear a window down.
e2e_wait_closed() {
  e2e_wait_for "$1" "${2:-20}" e2e_no_window
  e2e_wait_for "$1 (the process to end)" "${2:-20}" e2e_gone "$E2E_LAUNCHER_PID"
}

e2e_wait_window() {
  local seconds=${1:-20} i
  for ((i = 0; i < seconds * 10; i++)); do
    e2e_has_window && return 0
    sleep 0.1
  done
  e2e_fail_without_window "after ${seconds}s"
}

# Clicks at (x, y) in window pixels of the launcher window.
e2e_click() {
  local w
  w=$(e2e_window) || true
  [ -n "$w" ] || e2e_fail_without_window "to click at $1,$2"
  xdotool mousemove --window "$w" "$1" "$2" sleep 0.1 click 1 2>/dev/null ||
    e2e_fail_without_window "to click at $1,$2 (it went before the click)"
}

# e2e_key_to WINDOW KEY: presses and releases KEY in WINDOW. A window that goes between the
# press and the release was closed by the press (Escape does that), so the key arrived; one
# that is gone before the press did not get it: false then.
e2e_key_to() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool keydown --window "$1" "$2" 2>/dev/null || return 1
  xdotool keyup --window "$1" "$2" 2>/dev/null || ! e2e_window_exists "$1"
}

# Sends KEY to this test's launcher window.
e2e_key() {
  local w
  w=$(e2e_window) || true
  [ -n "$w" ] || e2e_fail_without_window "to press $1 in"
  e2e_key_to "$w" "$1" || e2e_fail_without_window "to press $1 in (it went before the key reached it)"
}

# Saves the launcher window as target/e2e/NAME.png.
e2e_shot() {
  local w
  w=$(e2e_window) || true
  [ -n "$w" ] && import -window "$w" "$E2E_SHOTS/$1.png" 2>/dev/null
  e2e_log "picture: $E2E_SHOTS/$1.png"
}

# The colour at (x, y) of a picture as "r,g,b".
e2e_pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# A JSON string field of a small one-line JSON file (our own records only).
e2e_field() { sed -n "s/.*\"$2\":\"\\([^\"]*\\)\".*/\\1/p" "$1"; }

e2e_alive() { kill -0 "$1" 2>/dev/null; }

E2E_BROWSER_DIR=$E2E_ROOT/tests/signin/browser

# Makes PROGRAM the desktop's default web browser, the way a player's browser is chosen:
# a desktop entry handling https, found by xdg-open through the XDG folders.
e2e_default_browser() {
  export XDG_CONFIG_HOME=$E2E_DIR/xdg-config XDG_DATA_HOME=$E2E_DIR/xdg-data
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications"
  printf '[Desktop Entry]\nType=Application\nName=Test browser\nExec=%s %%u\n' "$1" \
    > "$XDG_DATA_HOME/applications/qlm-test-browser.desktop"
  printf '[Default Applications]\nx-scheme-handler/https=qlm-test-browser.desktop\nx-scheme-handler/http=qlm-test-browser.desktop\n' \
    > "$XDG_CONFIG_HOME/mimeapps.list"
  export BROWSER=$1
  [ -z "$E2E_WINDOWS" ] || e2e_wine_browser "$1"
}

# The scripted browser (headless Chromium through playwright-core) as the default browser:
# it fills the account page with this user and password.
e2e_use_scripted_browser() {
  [ -f "$E2E_BROWSER_DIR/node_modules/playwright-core/package.json" ] ||
    (cd "$E2E_BROWSER_DIR" && npm ci --no-audit --no-fund >/dev/null 2>&1) || e2e_fail "npm ci for the browser"
  e2e_default_browser "$E2E_BROWSER_DIR/browser.sh"
  export QLM_BROWSER_RESULT=$E2E_DIR/browser.json
  export QLM_BROWSER_USER=$1 QLM_BROWSER_PASSWORD=$2 QLM_DEV_KEYS_DIR=$E2E_KEYS
  rm -f "$QLM_BROWSER_RESULT"
}

# Where the buttons are in a 1000 x 600 window: the launcher build under test writes its own
# table of controls, as design units of each control's frame, which are window pixels there
# for the panel and corner frames.
E2E_CONTROLS=${E2E_CONTROLS:-$(dirname "$E2E_LAUNCHER_16")/../../generated/controls.sh}
[ -f "$E2E_CONTROLS" ] || { printf 'FAIL: %s is missing: build the launcher first\n' "$E2E_CONTROLS" >&2; exit 1; }
# shellcheck source=/dev/null
. "$E2E_CONTROLS"
E2E_LOG_IN=("$E2E_LOG_IN_X" "$E2E_LOG_IN_Y")      # "Log in to Quellmoor"
E2E_CREATE=("$E2E_CREATE_X" "$E2E_CREATE_Y")      # "Create an account"
E2E_PLAY=("$E2E_PLAY_X" "$E2E_PLAY_Y")            # "Play"
E2E_LOG_OUT=("$E2E_LOG_OUT_X" "$E2E_LOG_OUT_Y")   # corner "Log out" on the ready screen

# Starts the launcher build 16 with the given arguments in the e2e folder.
# Its output (and that of what it starts) goes to $E2E_LAUNCHER_LOG, which a failure shows.
e2e_start_launcher() {
  e2e_next_launcher_log
  (cd "$E2E_DIR" && exec "${E2E_RUNNER[@]}" "$E2E_LAUNCHER_16" "$@" </dev/null >"$E2E_LAUNCHER_LOG" 2>&1) &
  E2E_PIDS+=($!)
  E2E_LAUNCHER_PID=$!
}
E2E_LAUNCHERS=0
e2e_next_launcher_log() {
  E2E_LAUNCHERS=$((E2E_LAUNCHERS + 1))
  E2E_LAUNCHER_LOG=$E2E_DIR/launcher-$E2E_LAUNCHERS.log
}

# The status code of GET /releases/<platform>.json with this bearer ticket.
e2e_release_status() {
  curl -s -o /dev/null -w '%{http_code}' --cacert "$E2E_KEYS/ca.pem" -H "Authorization: Bearer $1" \
    "https://127.0.0.1:$E2E_PORT/releases/$E2E_PLATFORM.json"
}

# True when the launcher window's pixel (x, y) is the red of a primary button face.
e2e_is_red() {
  local w rgb r g
  w=$(e2e_window) && [ -n "$w" ] || return 1
  import -window "$w" "$E2E_DIR/probe.png" 2>/dev/null || return 1
  rgb=$(e2e_pixel "$E2E_DIR/probe.png" "$1" "$(($2 + E2E_FACE_DY))")
  r=${rgb%%,*}
  g=${rgb#*,}
  g=${g%%,*}
  [ "$r" -gt 150 ] && [ "$g" -lt 90 ]
}
# The sign-in screen is up once "Log in to Quellmoor" shows; the ready screen once "Play" does.
e2e_wait_sign_in_screen() { e2e_wait_for "the sign-in screen" "${1:-20}" e2e_is_red "${E2E_LOG_IN[@]}"; }
e2e_wait_ready_screen() { e2e_wait_for "the ready screen" "${1:-60}" e2e_is_red "${E2E_PLAY[@]}"; }

# --- Launchers in parallel, faults and other peers ---

# e2e_resume LINE COMMAND...: runs COMMAND --resume in the e2e folder with LINE on its input.
e2e_resume() {
  local line=$1 input
  shift
  input=$(mktemp "$E2E_DIR/ticket.XXXXXX")
  printf '%s\n' "$line" >"$input"
  e2e_next_launcher_log
  (cd "$E2E_DIR" && exec "$@" --resume <"$input" >"$E2E_LAUNCHER_LOG" 2>&1) &
  E2E_PIDS+=($!)
  E2E_LAUNCHER_PID=$!
}

# The launcher window of one process (several may be open at once), or nothing.
e2e_window_of() { e2e_search --all --pid "$1" --name '^Quellmoor Launcher$' | tail -n 1 || true; }
e2e_has_window_of() { [ -n "$(e2e_window_of "$1")" ]; }

# e2e_shot_of PID FILE: a picture of that process's window.
e2e_shot_of() {
  local w
  w=$(e2e_window_of "$1")
  [ -n "$w" ] && import -window "$w" "$2" 2>/dev/null
}

# e2e_is_red_of PID X Y: the primary-button red at (x, y) of that process's window.
e2e_is_red_of() {
  local rgb r g
  e2e_shot_of "$1" "$E2E_DIR/probe-$1.png" || return 1
  rgb=$(e2e_pixel "$E2E_DIR/probe-$1.png" "$2" "$(($3 + E2E_FACE_DY))")
  r=${rgb%%,*}
  g=${rgb#*,}
  g=${g%%,*}
  [ "$r" -gt 150 ] && [ "$g" -lt 90 ]
}

# e2e_has_message_line PICTURE: salmon (#FFAD94) text on the line under the sign-in buttons.
e2e_has_message_line() {
  convert "$1" -crop 300x30+50+420 -fill black -fuzz 12% +opaque '#FFAD94' \
    -format '%[fx:mean>0.001]' info: 2>/dev/null | grep -q 1
}

# e2e_failed_of PID: the sign-in screen is back with a message on its line.
e2e_failed_of() {
  e2e_is_red_of "$1" "${E2E_LOG_IN[@]}" && e2e_has_message_line "$E2E_DIR/probe-$1.png"
}

# On a time-out it says what the window shows instead, keeps that picture, and what became
# of the launcher.
e2e_wait_ready_of() {
  local pid=$1 seconds=${2:-60} i shown="neither the ready screen nor a failure message"
  for ((i = 0; i < seconds * 10; i++)); do
    e2e_is_red_of "$pid" "${E2E_PLAY[@]}" && return 0
    sleep 0.1
  done
  e2e_failed_of "$pid" && shown="a failure message"
  if [ -f "$E2E_DIR/probe-$pid.png" ]; then
    cp "$E2E_DIR/probe-$pid.png" "$E2E_SHOTS/timed-out-$pid.png"
    shown+=" (picture: $E2E_SHOTS/timed-out-$pid.png)"
  fi
  E2E_LAUNCHER_PID=$pid e2e_launcher_state
  e2e_fail "timed out after ${seconds}s waiting for the ready screen of $pid: it shows $shown; $E2E_LAUNCHER_STATE"
}
e2e_wait_failed_of() { e2e_wait_for "a failure message in $1" "${2:-60}" e2e_failed_of "$1"; }

# Entries of FOLDER that carry a final name (anything but a ".part" file), one a line.
e2e_final_names() { find "$1" -mindepth 1 -maxdepth 1 ! -name '*.part' -printf '%f\n' 2>/dev/null | sort; }
e2e_part_count() { find "$1" -mindepth 1 -maxdepth 1 -name '*.part' 2>/dev/null | wc -l; }

# Changes the stand-in's release routes (it must run with --admin): "rate=500000&target=bin".
e2e_misbehave() {
  curl -sf -o /dev/null -X POST -d "" --cacert "$E2E_KEYS/ca.pem" \
    "https://127.0.0.1:$E2E_PORT/_admin/misbehave?$1" || e2e_fail "misbehave $1"
}
e2e_behave() {
  curl -sf -o /dev/null -X POST -d "" --cacert "$E2E_KEYS/ca.pem" "https://127.0.0.1:$E2E_PORT/_admin/reset" ||
    e2e_fail "reset the stand-in"
}

# Stops the stand-in, so that another server can take the port.
e2e_stop_devserver() {
  kill "$E2E_DEVSERVER_PID" 2>/dev/null || true
  wait "$E2E_DEVSERVER_PID" 2>/dev/null || true
}

# e2e_stop PID: ends one child process (SIGKILL after 5 s) and reaps it.
e2e_gone() { local s; s=$(ps -o stat= -p "$1" 2>/dev/null); [ -z "$s" ] || [ "${s#Z}" != "$s" ]; }
e2e_stop() {
  local i
  kill "$1" 2>/dev/null || true
  for ((i = 0; i < 50; i++)); do e2e_gone "$1" && break; sleep 0.1; done
  kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# e2e_nginx_config [DIRECTIVE...]: writes $E2E_DIR/nginx/nginx.conf, a static mirror of the
# published folder on E2E_PORT over TLS with the development certificate, with each DIRECTIVE
# ("limit_rate 4096", say) added to its server, and checks it.
e2e_nginx_config() {
  local directive extra=""
  for directive in "$@"; do extra+="        $directive;"$'\n'; done
  mkdir -p "$E2E_DIR/nginx/tmp"
  cat >"$E2E_DIR/nginx/nginx.conf" <<EOF
# One process, every path inside the test's folder: no root, no system files.
master_process off;
pid $E2E_DIR/nginx/nginx.pid;
error_log $E2E_DIR/nginx/error.log;
events { worker_connections 64; }
http {
    access_log $E2E_DIR/nginx/access.log;
    client_body_temp_path $E2E_DIR/nginx/tmp/body;
    proxy_temp_path $E2E_DIR/nginx/tmp/proxy;
    fastcgi_temp_path $E2E_DIR/nginx/tmp/fastcgi;
    uwsgi_temp_path $E2E_DIR/nginx/tmp/uwsgi;
    scgi_temp_path $E2E_DIR/nginx/tmp/scgi;
    default_type application/octet-stream;
    types { application/json json; }
    server {
        listen 127.0.0.1:$E2E_PORT ssl reuseport;
        ssl_certificate $E2E_KEYS/server.pem;
        ssl_certificate_key $E2E_KEYS/server.key;
        root $E2E_DIR/root;
${extra}        # Only the releases are a mirror's business; the stand-in's own state stays private.
        location /releases/ { try_files \$uri =404; }
        location / { return 404; }
    }
}
EOF
  nginx -t -q -c "$E2E_DIR/nginx/nginx.conf" -p "$E2E_DIR/nginx" -e "$E2E_DIR/nginx/error.log" ||
    e2e_fail "nginx refuses the configuration: $(cat "$E2E_DIR/nginx/error.log")"
}

# nginx on $E2E_DIR/nginx/nginx.conf, up once it serves the manifest; E2E_NGINX_PID is its pid.
# A server that closed its connections at the same moment as its clients leaves the port in
# TIME-WAIT, which nginx cannot bind over for up to a minute: start it until it listens.
e2e_mirror_up() {
  [ "$(curl -s -o /dev/null -w '%{http_code}' --cacert "$E2E_KEYS/ca.pem" \
    "https://127.0.0.1:$E2E_PORT/releases/$E2E_PLATFORM.json")" = 200 ]
}
e2e_try_nginx() {
  nginx -c "$E2E_DIR/nginx/nginx.conf" -p "$E2E_DIR/nginx" -e "$E2E_DIR/nginx/error.log" -g 'daemon off;' &
  E2E_NGINX_PID=$!
  E2E_PIDS+=("$E2E_NGINX_PID")
  for _ in $(seq 1 50); do
    e2e_mirror_up && return 0
    e2e_gone "$E2E_NGINX_PID" && break
    sleep 0.1
  done
  e2e_stop "$E2E_NGINX_PID"
  return 1
}
e2e_start_nginx() {
  local deadline=$((SECONDS + 80))
  until e2e_try_nginx; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "nginx: $(tail -n 3 "$E2E_DIR/nginx/error.log")"
    sleep 1
  done
}
