#!/usr/bin/env bash
# Installs what is missing, builds, and starts Halvex (arguments are passed on, e.g. a *.chg file).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target Halvex
exec build/halvex/Halvex "$@"
