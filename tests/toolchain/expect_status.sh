#!/usr/bin/env bash
# expect_status.sh STATUS|nonzero COMMAND...: runs COMMAND and passes when it exits with
# STATUS (or with any status but 0).
set -u
want=$1
shift
"$@"
status=$?
if [ "$want" = nonzero ]; then
  [ "$status" -ne 0 ] || { echo "exited 0, expected a failure" >&2; exit 1; }
elif [ "$status" -ne "$want" ]; then
  echo "exited $status, expected $want" >&2
  exit 1
fi
