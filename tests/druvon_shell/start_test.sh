#!/usr/bin/env bash
# The run command's start path: the program that scripts/run.sh starts, started here offscreen for a
# few seconds; it must stay alive and show its main window, maximised, with the new network.
#   start_test.sh <repository root> <build folder>
set -euo pipefail
root=$1
build=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

# run.sh names its program below its build folder as "$PWD/build/<path>".
relative=$(sed -n 's|^program="\$PWD/build/\(.*\)"$|\1|p' "$root/scripts/run.sh")
[ -n "$relative" ] || fail "scripts/run.sh names no program below build/"
grep -q '^exec "\$program" "\$@"$' "$root/scripts/run.sh" || fail "scripts/run.sh does not end by starting its program"
program="$build/$relative"
[ -x "$program" ] || fail "$program was not built"

home=$(mktemp -d)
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
echo "$relative started and shows its main window"
