#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through ctest, in three builds
# under build-tests/, none of which builds a target another one builds the same way:
#  1. debug: the whole project with GCC (Debug, warnings as errors): the programs, the libraries,
#     the widget tests headless, the simulated gateway, the network-namespace tests. The tests of
#     the plain code are left to the second build, which runs them under the sanitizers.
#  2. sanitize: the plain code (codecs, file readers, cipher, protocol code) with clang under
#     AddressSanitizer and UndefinedBehaviorSanitizer, and with libFuzzer's coverage hooks: its
#     tests, then the fuzz targets, each from its seed corpus for a short bounded time.
#  3. tsan: the tests of the worker threads (label tsan) under ThreadSanitizer: only their targets;
#     and the layering check (tests/layering), which needs no build, on this build's code model.
# The plain code's tests and the fuzz targets are compiled by the second build only, with clang:
# GCC's warnings in them (as errors) are checked from the third build's compile commands (GCC,
# warnings as errors) from the end of the first build on, at the lowest priority, without objects
# or programs (scripts/check_test_warnings.py).
# Debug information is line tables only (-g1): enough for every report and backtrace, and the
# builds take markedly less time than with full debug information.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
out=build-tests
export QT_QPA_PLATFORM=offscreen

# Each build folder asks CMake for its code model before its first configure, so that the layering
# check (tests/layering) reads it without configuring a copy of its own.
configure() {
  local dir=$1
  shift
  mkdir -p "$dir/.cmake/api/v1/query"
  touch "$dir/.cmake/api/v1/query/codemodel-v2"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 "$@"
}

configure "$out/debug" -DTOOLS_WERROR=ON -DTOOLS_PLAIN_TESTS=OFF
cmake --build "$out/debug" -j "$jobs"

configure "$out/tsan" -DTOOLS_WERROR=ON -DTOOLS_PLAIN_ONLY=ON -DTOOLS_TSAN=ON
cmake --build "$out/tsan" -j "$jobs" --target druvon_text_ids_header halvex_text_ids_header
nice -n 19 python3 scripts/check_test_warnings.py --build "$out/tsan" --skip "$out/debug" --jobs "$jobs" \
  > "$out/test_warnings.log" 2>&1 &
warnings=$!
trap 'kill "$warnings" 2>/dev/null || true' EXIT
ctest --test-dir "$out/debug" --output-on-failure -j "$jobs" --timeout 300

CC=clang CXX=clang++ configure "$out/sanitize" -DTOOLS_WERROR=ON -DTOOLS_PLAIN_ONLY=ON -DTOOLS_FUZZ=ON
cmake --build "$out/sanitize" -j "$jobs"
ctest --test-dir "$out/sanitize" --output-on-failure -j "$jobs" --timeout 300 -LE fuzz
# The check of GCC's warnings takes the time the builds and tests above leave idle.
if ! wait "$warnings"; then
  cat "$out/test_warnings.log"
  exit 1
fi
trap - EXIT
cat "$out/test_warnings.log"
ctest --test-dir "$out/sanitize" --output-on-failure -j "$jobs" --timeout 300 -L fuzz

cmake --build "$out/tsan" -j "$jobs" --target quenlo_browse_worker_test quenlo_browse_net_test simgw
ctest --test-dir "$out/tsan" --output-on-failure -L tsan -j "$jobs" --timeout 300
ctest --test-dir "$out/tsan" --output-on-failure -R '^layering_includes$' --timeout 300
