#!/usr/bin/env bash
# Builds the Release configuration without sanitizers (the program and every
# benchmark; no test executable) and runs every benchmark.
#   scripts/bench.sh               build, then run every benchmark
#   scripts/bench.sh --build-only  build only
# Extra arguments after the first go to every benchmark, e.g.
#   scripts/bench.sh --run --benchmark_filter=FilePut
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:---run}
[[ $# -gt 0 ]] && shift
bash scripts/install-deps.sh
jobs=${QUU_JOBS:-$(nproc)}
# The benchmarks use the simulated devices of the test support, so the tests'
# targets are configured; only the program and the benchmarks are built.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUU_SANITIZE=OFF \
  -DQUU_BUILD_TESTS=ON -DQUU_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build-release -j "$jobs" --target quenlar-update-utility quu_benchmarks
if [[ $mode == --build-only ]]; then
  exit 0
fi
export QT_QPA_PLATFORM=offscreen
status=0
while IFS= read -r bench; do
  echo "== ${bench#build-release/}"
  "$bench" "$@" || status=1
done < <(find build-release/bench -type f -executable -name 'bench_*' | sort)
exit $status
