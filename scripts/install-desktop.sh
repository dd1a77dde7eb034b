#!/usr/bin/env bash
# Registers Druvon with the user's desktop: the "*.qvn" file type (a shared-mime-info package), a
# .desktop entry that opens such files with the given program, and that entry as the type's default
# application. Everything goes to the user's own folders (XDG_DATA_HOME, XDG_CONFIG_HOME), never to
# the system's. Safe to run again.
#   scripts/install-desktop.sh /absolute/path/to/Druvon
set -euo pipefail
program=${1:?usage: install-desktop.sh /absolute/path/to/Druvon}
case "$program" in
  /*) ;;
  *) echo "install-desktop.sh: the program path must be absolute: $program" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")/.." && pwd)
data=${XDG_DATA_HOME:-$HOME/.local/share}
apps="$data/applications"
mkdir -p "$apps" "$data/mime/packages" "$data/icons/hicolor/48x48/apps"

xdg-mime install --mode user --novendor "$here/resources/druvon/druvon-network.xml"

# The Exec key takes the program in double quotes; a path with a character that would need an
# escape there is refused rather than written in a form a desktop might read otherwise.
case "$program" in
  *[\"\`\$\\]* | *$'\n'*) echo "install-desktop.sh: cannot register a program path with \", \`, \$ or \\: $program" >&2; exit 2 ;;
esac
exec_line="Exec=\"${program//%/%%}\" %f"
while IFS= read -r line; do
  case "$line" in
    Exec=*) printf '%s\n' "$exec_line" ;;
    *) printf '%s\n' "$line" ;;
  esac
done < "$here/resources/druvon/druvon.desktop" > "$apps/druvon.desktop.tmp"
mv "$apps/druvon.desktop.tmp" "$apps/druvon.desktop"
cp "$here/resources/druvon/images/device_00.png" "$data/icons/hicolor/48x48/apps/druvon.png"

if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database "$apps" >/dev/null 2>&1 || true
fi
xdg-mime default druvon.desktop application/x-druvon-network
