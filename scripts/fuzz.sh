#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, own build tree build/fuzz) and runs each for a bounded time.
#
#   scripts/fuzz.sh                 # every target, 30 s each (what the test run does)
#   scripts/fuzz.sh 3600            # a longer run: one hour per target
#   scripts/fuzz.sh 600 store_loader_fuzzer
#
# Each target <name>_fuzzer starts from the seed corpus tests/fuzz/corpus/<name> (kept small, in
# the repository) and collects new inputs in build/fuzz/corpus/<name>. A crash leaves its input
# in build/fuzz/artifacts/ and makes the script fail; rerun it with
#   build/fuzz/<target> build/fuzz/artifacts/<file>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true

build=build/fuzz
CC=clang CXX=clang++ cmake -S tests/fuzz -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j "$(nproc)" > /dev/null

targets=("$@")
if ((${#targets[@]} == 0)); then
    mapfile -t targets < <(find "$build" -maxdepth 1 -type f -name '*_fuzzer' -executable -printf '%f\n' | sort)
fi

mkdir -p "$build/artifacts"
for target in "${targets[@]}"; do
    name=${target%_fuzzer}
    work="$build/corpus/$name"
    mkdir -p "$work"
    echo "fuzzing $target for ${seconds}s"
    "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -artifact_prefix="$build/artifacts/$name-" -print_final_stats=1 \
        "$work" "tests/fuzz/corpus/$name" 2> "$build/$name.log" \
        || { grep -v -E "^#[0-9]+" "$build/$name.log" | tail -30; echo "FAILED: $target"; exit 1; }
    grep -E "stat::number_of_executed_units|Done" "$build/$name.log" | tail -2
done
