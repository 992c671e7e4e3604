#!/usr/bin/env bash
# An installation works on its own: `cmake --install` into a fresh prefix,
# then the installed `phone` makes a phone, runs it, and its launcher opens
# the sounds program.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap '"$work/prefix/bin/phone" stop "$work/phone" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
phone="$work/prefix/bin/phone"
"$phone" create "$work/phone" | grep -q "launcher.exe themes.exe wallpaper.exe startmenu.exe sounds.exe"
"$phone" run "$work/phone" --headless >/dev/null
"$phone" key "$work/phone" 4
"$phone" wait "$work/phone"
"$phone" status "$work/phone" | grep -q 'in front: \\Program Files\\Stylekit\\sounds.exe'
"$phone" stop "$work/phone"
echo "installed phone works"
