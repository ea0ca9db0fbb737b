#!/usr/bin/env bash
# Builds the benchmarks optimised and runs each one; every benchmark prints its ratio figures.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=build/benchmark
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)"

for bench in $(find "$build/benchmarks" -type f -name '*_benchmark' -perm -u+x | sort); do
    echo "== $(basename "$bench")"
    "$bench"
done
