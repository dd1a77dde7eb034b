#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through ctest:
#  1. the whole project (programs, libraries, widget tests, simulated gateway, network-namespace tests);
#  2. the plain code (codecs, file readers, cipher, protocol parsers) again under AddressSanitizer
#     and UndefinedBehaviorSanitizer;
#  3. the fuzz targets, built with clang's libFuzzer, optimised and under the sanitizers, each run
#     from its seed corpus for a short bounded time;
#  4. the tests of the worker threads (label tsan) under ThreadSanitizer: only their targets are built.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALVEX_SANITIZE=ON -DHALVEX_PLAIN_ONLY=ON
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 300

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALVEX_FUZZ=ON -DHALVEX_PLAIN_ONLY=ON
cmake --build build-fuzz -j "$jobs"
ctest --test-dir build-fuzz --output-on-failure -L fuzz -j "$jobs" --timeout 300

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALVEX_TSAN=ON -DHALVEX_PLAIN_ONLY=ON
cmake --build build-tsan -j "$jobs" --target quenlo_browse_worker_test quenlo_browse_net_test simgw
ctest --test-dir build-tsan --output-on-failure -L tsan -j "$jobs" --timeout 300
