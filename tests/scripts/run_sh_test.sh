#!/usr/bin/env bash
# scripts/run.sh in a copy of the checkout whose tools are stand-ins: cmake and the two scripts it
# calls note what they were given, and the Druvon in build/bin notes the folder it runs in and what
# each of its arguments names. Started from a folder of the user's (with a space in its name) by a
# relative path, with a file named relative to that folder: the build is the checkout's, Druvon
# runs in the user's folder and finds the file.
#   run_sh_test.sh <source tree>
set -euo pipefail
source_tree=${1:?usage: run_sh_test.sh <source tree>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checkout="$work/checkout"
user="$work/my plant"
notes="$work/notes"
mkdir -p "$checkout/scripts" "$checkout/build/bin" "$work/tools" "$user"
cp "$source_tree/scripts/run.sh" "$checkout/scripts/run.sh"

stand_in() {
  local path=$1 body=$2
  printf '#!/usr/bin/env bash\nnotes=%q\n%s\n' "$notes" "$body" > "$path"
  chmod +x "$path"
}
stand_in "$checkout/scripts/install-deps.sh" 'echo "install-deps" >> "$notes"'
stand_in "$checkout/scripts/install-desktop.sh" 'echo "install-desktop $1" >> "$notes"'
# Each folder cmake is given, as a full path from the folder it runs in.
stand_in "$work/tools/cmake" '
while [ $# -gt 0 ]; do
  case "$1" in
    -S) echo "cmake source $(realpath -m "$2")" >> "$notes"; shift ;;
    -B) echo "cmake build folder $(realpath -m "$2")" >> "$notes"; shift ;;
    --build) echo "cmake builds $(realpath -m "$2")" >> "$notes"; shift ;;
  esac
  shift
done'
stand_in "$checkout/build/bin/Druvon" '
echo "Druvon runs in $PWD" >> "$notes"
for a in "$@"; do
  if [ -r "$a" ]; then echo "Druvon reads $a: $(cat "$a")" >> "$notes"; else echo "Druvon finds no $a" >> "$notes"; fi
done'
echo "the plant's network" > "$user/plant.qvn"

(cd "$user" && PATH="$work/tools:$PATH" ../checkout/scripts/run.sh plant.qvn)

expected="install-deps
cmake source $checkout
cmake build folder $checkout/build
cmake builds $checkout/build
install-desktop $checkout/build/bin/Druvon
Druvon runs in $user
Druvon reads plant.qvn: the plant's network"
if [ "$(cat "$notes")" != "$expected" ]; then
  echo "run.sh did:" >&2
  cat "$notes" >&2
  echo "where it should have done:" >&2
  echo "$expected" >&2
  exit 1
fi
echo "run.sh builds in the checkout and starts Druvon in the caller's folder"
