#!/usr/bin/env bash
# Sets up, builds, makes the demo package directory ./pkg-demo once, and
# starts the package shell in it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
if [ ! -e pkg-demo/QORPARMS.IDX ]; then
  build/bin/vrn init pkg-demo --demo
fi
cd pkg-demo
exec ./VRN.EXE
