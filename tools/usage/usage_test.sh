#!/usr/bin/env bash
# usage_test.sh SOURCE_DIR PROGRAM...: asks each built program, each sub-command of the
# stand-in server and each script for --help and for an unknown argument, and checks the
# streams and exit statuses. Prints one line per failure; exits 1 when there was any.
set -uo pipefail
root=$1
shift
out=$(mktemp -d /tmp/qlm-usage.XXXXXX)
trap 'rm -rf "$out"' EXIT
# The stand-in game records its arguments when told where; nothing here should be recorded.
unset QLM_GAME_RECORD
failures=0

fail() {
  echo "FAIL: $1" >&2
  failures=$((failures + 1))
}

# check_help COMMAND...: usage on stdout, nothing on stderr, status 0.
check_help() {
  "$@" --help >"$out/stdout" 2>"$out/stderr" </dev/null
  local status=$?
  [ "$status" -eq 0 ] || fail "$* --help exited $status"
  grep -qi 'usage' "$out/stdout" || fail "$* --help printed no usage on stdout"
  [ ! -s "$out/stderr" ] || fail "$* --help wrote to stderr: $(head -c 200 "$out/stderr")"
}

# check_refused ARGUMENT COMMAND...: usage on stderr, status 2.
check_refused() {
  local argument=$1
  shift
  "$@" "$argument" >"$out/stdout" 2>"$out/stderr" </dev/null
  local status=$?
  [ "$status" -eq 2 ] || fail "$* $argument exited $status, not 2"
  grep -qi 'usage' "$out/stderr" || fail "$* $argument printed no usage on stderr"
  grep -qi 'usage' "$out/stdout" && fail "$* $argument printed its usage on stdout"
}

devserver=""
for program in "$@"; do
  [[ "$program" == */qlm-devserver ]] && devserver=$program
  check_help "$program"
  check_refused --no-such-option "$program"
done
[ -n "$devserver" ] || fail "qlm-devserver was not among the programs"

for command in keys publish serve; do
  check_help "$devserver" "$command"
  check_refused --no-such-option "$devserver" "$command"
done
check_refused stray "$devserver" serve
check_refused stray "$devserver" publish
check_refused no-such-command "$devserver"
"$devserver" >/dev/null 2>"$out/stderr"
[ $? -eq 2 ] && grep -qi usage "$out/stderr" || fail "qlm-devserver without a command did not print its usage and exit 2"

scripts=(scripts/run scripts/test scripts/fuzz scripts/bench scripts/package-windows scripts/check-player-build tests/e2e/run tests/previews/compare_builds bench/idle_cpu.sh
         tools/devserver/dev-keys bench/delta/run bench/delta/update_time.sh packaging/windows/sign
         packaging/check-reproducible)
for script in "${scripts[@]}"; do
  check_help "$root/$script"
  check_refused --no-such-option "$root/$script"
done
check_help python3 "$root/bench/benchmarks_table.py"
check_refused --no-such-option python3 "$root/bench/benchmarks_table.py"
for script in bench/delta/pairs.py bench/delta/measure.py bench/delta/delta_table.py; do
  check_help python3 "$root/$script"
  check_refused --no-such-option python3 "$root/$script"
done
check_refused no-such-test "$root/tests/e2e/run"
check_refused 0 "$root/bench/idle_cpu.sh"

[ "$failures" -eq 0 ] || { echo "$failures usage failures" >&2; exit 1; }
