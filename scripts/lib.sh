# Shared by scripts/run, scripts/test and the other scripts: package installs and a display.
# shellcheck shell=bash

QLM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs the packages of scripts/packages.txt that are missing (needs root or sudo).
qlm_ensure_packages() {
  local wanted missing=()
  wanted=$(grep -v '^#' "$QLM_ROOT/scripts/packages.txt" | tr ' ' '\n' | grep -v '^$')
  for p in $wanted; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Starts Xvfb when DISPLAY is unset and exports DISPLAY; stopped when the script exits.
qlm_ensure_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  local n
  for n in $(seq 90 130); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 2560x1600x24 -nolisten tcp >/dev/null 2>&1 &
  QLM_XVFB_PID=$!
  trap 'kill $QLM_XVFB_PID 2>/dev/null' EXIT
  export DISPLAY=":$n"
  for _ in $(seq 1 50); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "Xvfb did not start on $DISPLAY" >&2
  return 1
}

# Stops the wineserver of the Wine prefix $1 and waits for it to end. A Wine program that
# opens no window but needs the desktop (a shell call, say) leaves the prefix's desktop
# without a display, and no later program of that server can open a window: drawing
# programs start on a new server.
qlm_wine_stop_server() {
  [ -d "$1" ] || return 0
  local server
  server=$(command -v wineserver64 || echo /usr/lib/wine/wineserver64)
  [ -x "$server" ] || server=$(command -v wineserver) || return 0
  local prefix
  prefix=$(cd "$1" && pwd)  # Wine takes only an absolute prefix
  WINEPREFIX=$prefix "$server" -k 2>/dev/null || true
  WINEPREFIX=$prefix "$server" -w 2>/dev/null || true
}

# Configures and builds one preset (default, asan, tsan) with extra cache settings.
qlm_build() {
  local preset=$1
  shift
  cmake --preset "$preset" "$@" >/dev/null
  cmake --build --preset "$preset"
}

# Lists the tests that CTest skipped, with the reason each gave, from the JUnit files that
# `ctest --output-junit` wrote; fails when one gave none. A skip says why, or CI stops.
qlm_skips() {
  awk '
    function text(s) { gsub(/&apos;/, "\047", s); gsub(/&quot;/, "\"", s); gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&amp;/, "\\&", s); return s }
    /<testcase name=/ { match($0, /name="[^"]*"/); name = text(substr($0, RSTART + 6, RLENGTH - 7)); skipped = 0; reason = ""; next_is_reason = 0 }
    /<skipped / { skipped = 1 }
    next_is_reason { reason = text($0); next_is_reason = 0 }
    /: Skipped$/ { next_is_reason = 1 }
    /<\/testcase>/ && skipped {
      if (reason == "" || reason ~ /^\[  SKIPPED/) { printf "skipped without a reason: %s\n", name; bad = 1 }
      else printf "skipped: %s: %s\n", name, reason
    }
    END { exit bad }' "$@"
}
