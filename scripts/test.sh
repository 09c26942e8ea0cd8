#!/usr/bin/env bash
# Sets up, runs the fuzz targets briefly, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (unit, corpus replays,
# end-to-end in tmux).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/fuzz_smoke.sh
cmake -S . -B build-test -G Ninja -DVRN_SANITIZE=ON -DVRN_BENCH=OFF >/dev/null
cmake --build build-test
ctest --test-dir build-test --output-on-failure -j "$(nproc)"
