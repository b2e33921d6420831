#!/usr/bin/env bash
# Checks the unit file with systemd-analyze, its program path pointed at the built one.
set -euo pipefail
unit=$1
program=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
sed "s|/usr/bin/vellmoor-lobbyd|$program|" "$unit" >"$folder/vellmoor-lobbyd.service"
# A line it cannot parse is only a warning to it: any word from it fails the check.
said=$(systemd-analyze verify --man=no "$folder/vellmoor-lobbyd.service" 2>&1)
if [ -n "$said" ]; then
    echo "$said" >&2
    exit 1
fi
