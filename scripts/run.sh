#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUU_BUILD_TESTS=OFF -DQUU_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build --target quenlar-update-utility
exec ./build/src/startup/quenlar-update-utility "$@"
