#!/usr/bin/env bash
# The 100-edit update over a slow link: usage() below says what it times.
set -euo pipefail
cd "$(dirname "$0")/../.."

usage() {
  cat <<'EOT'
usage: bench/delta/update_time.sh [--rate BYTES_PER_SECOND] [--delay-ms N] [--timer PROGRAM]
The 100-edit pair (build/delta-bench/pairs/edits, made by bench/delta/pairs.py) over the
stand-in with its rate and delay_ms knobs (default 2000000 bytes a second and 50 ms a
request): build/default/bench/qlm_delta_update_time downloads the new file by its chunk
index with the old file as the source of pieces, then whole as today, and prints their wall
times, the bytes sent and the delta update's peak memory as one JSON object. Where the
launcher has no chunk indexes yet (that program is not built), only today's whole download
is timed, with curl from build/default/tools/devserver/qlm-devserver, and delta_missing
says so. --timer names another build's qlm_delta_update_time.
EOT
}

rate=2000000 delay_ms=50 timer=build/default/bench/qlm_delta_update_time named_timer=0
while [ $# -gt 0 ]; do
  case "$1" in
    --rate) [ $# -ge 2 ] || { usage >&2; exit 2; }; rate=$2; shift 2 ;;
    --delay-ms) [ $# -ge 2 ] || { usage >&2; exit 2; }; delay_ms=$2; shift 2 ;;
    --timer) [ $# -ge 2 ] || { usage >&2; exit 2; }; timer=$2 named_timer=1; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "bench/delta/update_time.sh: unknown argument $1" >&2; usage >&2; exit 2 ;;
  esac
done

python3 bench/delta/pairs.py --only edits >&2
pair=$PWD/build/delta-bench/pairs/edits
new=$pair/new
[ "$named_timer" -eq 0 ] || [ -x "$timer" ] || { echo "bench/delta/update_time.sh: $timer is not a program" >&2; exit 1; }
if [ -x "$timer" ]; then
  exec "$timer" --old "$pair/old" --new "$new" --rate "$rate" --delay-ms "$delay_ms"
fi
devserver=build/default/tools/devserver/qlm-devserver
[ -x "$devserver" ] || { echo "bench/delta/update_time.sh: $devserver is not built" >&2; exit 1; }

work=$(mktemp -d /tmp/qlm-delta-update.XXXXXX)
server=""
trap '[ -z "$server" ] || kill "$server" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
ticket=$(od -An -N32 -tx1 /dev/urandom | tr -d ' \n')
"$devserver" keys "$work/keys" >/dev/null
sha=$(sha256sum "$new" | cut -d' ' -f1)
mkdir -p "$work/root/releases"
ln -s "$new" "$work/root/releases/$sha.bin"
"$devserver" serve --keys "$work/keys" --root "$work/root" --port-file "$work/port" --ticket "$ticket" \
  --misbehave "rate=$rate" --misbehave "delay_ms=$delay_ms" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 1 200); do
  [ -s "$work/port" ] && break
  kill -0 "$server" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
  sleep 0.1
done
port=$(cat "$work/port")

started=$(date +%s.%N)
curl -sf --cacert "$work/keys/ca.pem" -H "Authorization: Bearer $ticket" -o "$work/whole" \
  "https://127.0.0.1:$port/releases/$sha.bin"
ended=$(date +%s.%N)
[ "$(sha256sum "$work/whole" | cut -d' ' -f1)" = "$sha" ] ||
  { echo "bench/delta/update_time.sh: the whole download gave another file" >&2; exit 1; }

python3 - "$started" "$ended" "$rate" "$delay_ms" <<'EOT'
import json, sys
started, ended, rate, delay = sys.argv[1:]
print(json.dumps({"rate": int(rate), "delay_ms": int(delay), "whole_seconds": round(float(ended) - float(started), 2),
                  "delta_seconds": None, "delta_peak_mib": None,
                  "delta_missing": "no delta update in this build"}))
EOT
