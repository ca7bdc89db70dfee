#!/usr/bin/env bash
# player_build_check.sh SOURCE_DIR HOOKED_LAUNCHER: scripts/check-player-build finds every
# hook's name in a launcher built with the test hooks, finds a name written in UTF-16, and
# passes a file that holds none. Prints one line per failure; exits 1 when there was any.
set -uo pipefail
check=$1/scripts/check-player-build
hooked=$2
out=$(mktemp -d /tmp/qlm-player-check.XXXXXX)
trap 'rm -rf "$out"' EXIT
failures=0
fail() {
  echo "FAIL: $1" >&2
  failures=$((failures + 1))
}

"$check" "$hooked" >"$out/hooked" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "a launcher with the hooks passed the check (exit $status)"
for name in QLM_SHELL_NOTIFY_LOG QLM_SHELL_RECORD QLM_SHELL_CLOCK; do
  grep -qF "holds the test hook $name" "$out/hooked" || fail "$name was not found in $hooked"
done

# A name the way a Windows program writes a wide string: each byte followed by a zero.
printf 'before\0Q\0L\0M\0_\0S\0H\0E\0L\0L\0_\0C\0L\0O\0C\0K\0\0\0after' >"$out/wide.bin"
"$check" "$out/wide.bin" >"$out/wide" 2>&1
[ $? -eq 1 ] && grep -qF "holds the test hook QLM_SHELL_CLOCK" "$out/wide" ||
  fail "a UTF-16 QLM_SHELL_CLOCK was not found: $(cat "$out/wide")"

# Names that only look alike are no hook: the check must not fail on everything.
printf 'QLM_SHELL_CLOC QLM_RENDERER qlm_shell_clock\0' >"$out/clean.bin"
"$check" "$out/clean.bin" >"$out/clean" 2>&1 || fail "a file without hook names failed: $(cat "$out/clean")"

[ "$failures" -eq 0 ]
