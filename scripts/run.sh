#!/usr/bin/env bash
# Installs what is missing, builds the program in build/ and starts it in the
# caller's working folder (where --ss-for-marketing writes its pictures).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUU_BUILD_TESTS=OFF -DQUU_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build" --target quenlar-update-utility
exec "$root/build/src/startup/quenlar-update-utility" "$@"
