#!/usr/bin/env bash
# Sets up, builds what it starts (the shell, the three modules and the help
# message files, as a Release build in build-run, without tests or
# benchmarks), makes the demo package directory ./pkg-demo once, and starts
# the package shell in it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DVRN_TESTS=OFF -DVRN_BENCH=OFF \
  >/dev/null
cmake --build build-run --target vrn VRNMOD1 VRNMOD2 VRNMOD9D vrn_messages
if [ ! -e pkg-demo/QORPARMS.IDX ]; then
  build-run/bin/vrn init pkg-demo --demo
else
  # A demo package made by an earlier build: its program links follow this one.
  for name in VRN.EXE:vrn VRNMOD1:VRNMOD1 VRNMOD2:VRNMOD2 VRNMOD9D:VRNMOD9D; do
    link=pkg-demo/${name%%:*}
    [ -L "$link" ] && ln -sfn "$PWD/build-run/bin/${name#*:}" "$link"
  done
fi
cd pkg-demo
exec ./VRN.EXE
