#!/usr/bin/env bash
# The run command's start path: the program that scripts/run.sh starts, started here offscreen for a
# few seconds in a home of its own; it must stay alive and show its main window, maximised, with
# the new network, and its first start must have copied the device library that comes with it.
# With --installed, the same program as the install rules lay it out, in a folder moved after the
# install: the folder must need nothing from the build tree.
#   start_test.sh <repository root> <build folder> [--installed]
set -euo pipefail
root=$1
build=$2
installed=${3:-}
fail() { echo "FAIL: $*" >&2; exit 1; }

# run.sh names its program below its build folder as "$checkout/build/<path>".
relative=$(sed -n 's|^program="\$checkout/build/\(.*\)"$|\1|p' "$root/scripts/run.sh")
[ -n "$relative" ] || fail "scripts/run.sh names no program below build/"
grep -q '^exec "\$program" "\$@"$' "$root/scripts/run.sh" || fail "scripts/run.sh does not end by starting its program"
program="$build/$relative"
[ -x "$program" ] || fail "$program was not built"

home=$(mktemp -d)
if [ "$installed" = "--installed" ]; then
  cmake --install "$build" --prefix "$home/installed" >/dev/null || fail "cmake --install failed"
  mv "$home/installed" "$home/moved"
  program="$home/moved/$(basename "$program")"
  # Read whole before it is searched: grep -q ending early would kill ldd with SIGPIPE, which
  # pipefail reports as a failed check.
  libs=$(ldd "$program")
  for lib in libquenlo.so libsobrel.so; do
    grep -q "$lib => $home/moved/$lib" <<<"$libs" ||
      { echo "$libs" >&2; fail "the moved program does not take $lib from its own folder"; }
  done
  [ -x "$home/moved/Halvex" ] || fail "Halvex was not installed beside Druvon"
  [ -f "$home/moved/OrvaneCompany.png" ] || fail "the logo was not installed"
  # The lock file of the library the build laid out is that library's, not the installed one's.
  [ -f "$home/moved/System/Index/deviceindex.ind" ] || fail "the library was not installed"
  [ ! -e "$home/moved/System/Index/library.lock" ] || fail "the build's lock file was installed"
fi
log="$home/stderr.log"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="druvon.startup=true" "$program" 2>"$log" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
for _ in $(seq 30); do
  grep -q "main window shown" "$log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
sleep 2
kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; fail "$program ended by itself"; }
grep -q 'main window shown: "Untitled - Druvon" maximised=1 visible=1' "$log" || { cat "$log" >&2; fail "no main window"; }
# The first start copied the device library that comes with the program (the maker's gateways,
# which the build lays out in the program folder) into the user's data folder.
seed="$(dirname "$program")/System"
for file in Index/vendtype.ind Index/deviceindex.ind EDS/RQ720-HB-TE.eds EDS/RQ710-KV-TW.eds; do
  [ -s "$seed/$file" ] || fail "the build laid out no $seed/$file"
  cmp -s "$seed/$file" "$XDG_DATA_HOME/Druvon/System/$file" || fail "the first start did not copy $file into $XDG_DATA_HOME/Druvon"
done
grep -q 'device library: '"$XDG_DATA_HOME"'/Druvon/ (2 devices)' "$log" || { cat "$log" >&2; fail "the library holds not the two gateways"; }
echo "$program started, shows its main window and has the device library that comes with it"
