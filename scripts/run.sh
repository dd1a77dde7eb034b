#!/usr/bin/env bash
# Installs what is missing, builds both programs, registers the "*.qvn" file type with the user's
# desktop, and starts Druvon, the network workbench (arguments are passed on, e.g. a *.qvn file).
# Halvex, which Druvon's Configure command starts, lies beside it: build/bin/Halvex.
# The build runs in the checkout; Druvon runs in the folder this command was started from, so that
# its file dialogs open there and a file named relative to it is found.
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd)
program="$checkout/build/bin/Druvon"
"$checkout/scripts/install-deps.sh"
cmake -S "$checkout" -B "$checkout/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$checkout/build" --target Druvon Halvex
"$checkout/scripts/install-desktop.sh" "$program"
exec "$program" "$@"
