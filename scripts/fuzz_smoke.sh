#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one briefly on a
# scratch copy of its seed corpus (default 20 s each; FUZZ_SECONDS to change).
# A long run for one target: build-fuzz/fuzz/NAME -max_total_time=600 fuzz/corpus/NAME
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVRN_FUZZ=ON -DVRN_TESTS=OFF -DVRN_BENCH=OFF >/dev/null
cmake --build build-fuzz
shopt -s nullglob
for target in build-fuzz/fuzz/*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  scratch=$(mktemp -d)
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$scratch/"
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -print_final_stats=0 "$scratch" >"$scratch.log" 2>&1 || {
    tail -n 40 "$scratch.log"; echo "fuzz: $name FAILED"; exit 1; }
  rm -rf "$scratch" "$scratch.log"
done
