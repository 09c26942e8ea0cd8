#!/usr/bin/env bash
# Sets up, builds, and starts the package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
exec build/bin/vrn-keys
