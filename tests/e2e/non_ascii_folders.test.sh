#!/usr/bin/env bash
# The journey and the self-update of a player whose user name is outside ASCII: the install
# and settings roots, the player's launcher file and the launcher the journey starts all sit
# in folders named "José 東京" (a name that no ANSI code page holds whole).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
export E2E_USER_FOLDER="José 東京"

# The journey's launcher runs from such a folder too; its table of controls stays the build's.
own=$(mktemp -d /tmp/qlm-e2e-own.XXXXXX)
trap 'rm -rf "$own"' EXIT
mkdir -p "$own/$E2E_USER_FOLDER"
cp "$E2E_LAUNCHER_16" "$own/$E2E_USER_FOLDER/"
export E2E_CONTROLS
export E2E_LAUNCHER_16="$own/$E2E_USER_FOLDER/$(basename "$E2E_LAUNCHER_16")"
[ -z "$E2E_WINDOWS" ] || export E2E_WINDOWS_LAUNCHER_16=$E2E_LAUNCHER_16

bash "$here/journey.test.sh"
bash "$here/self_update.test.sh"
echo "PASS: non_ascii_folders (journey and self-update in folders named $E2E_USER_FOLDER)"
