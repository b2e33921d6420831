#!/usr/bin/env bash
# The desktop entry and the metainfo pass the desktops' own validators; any warning fails as well.
# Usage: validate-desktop-files.sh <desktop-file-validate> <appstreamcli> <desktop file> <metainfo>
set -euo pipefail
said=$("$1" "$3" 2>&1) || { echo "$said"; exit 1; }
[ -z "$said" ] || { echo "$said"; exit 1; }
"$2" validate --no-net --explain "$4"
