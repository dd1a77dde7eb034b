#!/usr/bin/env bash
# The install step registers the "*.qvn" type the Linux way: run it into a home of its own, then
# check the desktop entry with desktop-file-validate and the type and its default application with
# xdg-mime, as a desktop would ask.
#   desktop_files_test.sh <repository root> <program>
set -euo pipefail
root=$1
program=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID

fail() { echo "FAIL: $*" >&2; exit 1; }

"$root/scripts/install-desktop.sh" "$program"
entry="$XDG_DATA_HOME/applications/druvon.desktop"
[ -f "$entry" ] || fail "no desktop entry at $entry"
desktop-file-validate "$entry" || fail "desktop-file-validate refused $entry"
grep -qx "Exec=\"$program\" %f" "$entry" || fail "the entry does not start $program: $(grep ^Exec= "$entry")"
grep -qx "MimeType=application/x-druvon-network;" "$entry" || fail "the entry does not name the network type"

touch "$home/plant.qvn"
type=$(xdg-mime query filetype "$home/plant.qvn")
[ "$type" = "application/x-druvon-network" ] || fail "plant.qvn is seen as '$type'"
default=$(xdg-mime query default application/x-druvon-network)
[ "$default" = "druvon.desktop" ] || fail "the network type opens with '$default'"

# Running it again changes nothing and still succeeds.
"$root/scripts/install-desktop.sh" "$program"
desktop-file-validate "$entry"
# A relative program path is refused: a desktop would look it up in PATH.
if "$root/scripts/install-desktop.sh" "bin/Druvon" 2>/dev/null; then fail "a relative program path was taken"; fi
echo "desktop entry and file type registered"
