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
index with the old file as the source of pieces, then by a patch from the old file, then
whole as today, and prints their wall times, the bytes sent and the first two's peak memory
as one JSON object. --timer names another build's qlm_delta_update_time.
EOT
}

rate=2000000 delay_ms=50 timer=build/default/bench/qlm_delta_update_time
while [ $# -gt 0 ]; do
  case "$1" in
    --rate) [ $# -ge 2 ] || { usage >&2; exit 2; }; rate=$2; shift 2 ;;
    --delay-ms) [ $# -ge 2 ] || { usage >&2; exit 2; }; delay_ms=$2; shift 2 ;;
    --timer) [ $# -ge 2 ] || { usage >&2; exit 2; }; timer=$2; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "bench/delta/update_time.sh: unknown argument $1" >&2; usage >&2; exit 2 ;;
  esac
done

python3 bench/delta/pairs.py --only edits >&2
pair=$PWD/build/delta-bench/pairs/edits
new=$pair/new
[ -x "$timer" ] || { echo "bench/delta/update_time.sh: $timer is not built (cmake --build --preset default)" >&2; exit 1; }
exec "$timer" --old "$pair/old" --new "$new" --rate "$rate" --delay-ms "$delay_ms"
