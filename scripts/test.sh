#!/usr/bin/env bash
# Installs what is needed, checks the formatting, builds everything (tests with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# The sources must be as scripts/format.sh leaves them: the check lists any file that is not.
bash scripts/format.sh --check

jobs=$(nproc)
build=build/debug

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON
cmake --build "$build" -j "$jobs"

# The libFuzzer targets (their own clang tree), each for a bounded time.
bash scripts/fuzz.sh 30

# Most tests start their own display, sound server, web processes or daemon: half as many at once
# as there are cores keeps each of them responsive.
cd "$build"
ctest --output-on-failure -j "$(( jobs > 3 ? jobs / 2 : 2 ))" --timeout 300
