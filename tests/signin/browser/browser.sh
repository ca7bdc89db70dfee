#!/bin/sh
# $BROWSER for the sign-in browser test: xdg-open runs this with the page address.
exec node "$(dirname "$0")/drive.mjs" "$1"
