#!/usr/bin/env bash
# Installs what is missing, builds both programs, registers the "*.qvn" file type with the user's
# desktop, and starts Druvon, the network workbench (arguments are passed on, e.g. a *.qvn file).
# Halvex, which Druvon's Configure command starts, lies beside it: build/bin/Halvex.
set -euo pipefail
cd "$(dirname "$0")/.."
program="$PWD/build/bin/Druvon"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target Druvon Halvex
scripts/install-desktop.sh "$program"
exec "$program" "$@"
