#!/usr/bin/env bash
# Installs what is needed, builds the programs (Release), installs the daemon where the
# application looks for it, and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"

SUDO=""
[ "$(id -u)" = 0 ] || SUDO="sudo"
$SUDO cmake --install "$build"

app=$(find "$build" -maxdepth 3 -type f -name Quorvantel -perm -u+x | head -n 1)
if [ -z "$app" ]; then
    echo "Built everything; the application itself is not part of this build yet."
    exit 0
fi
exec "$app"
