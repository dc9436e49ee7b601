#!/usr/bin/env bash
# Installs what is missing, builds the program folder build/Quilmar and starts Quilmar from it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
# Build jobs: CMAKE_BUILD_PARALLEL_LEVEL when set, else one per processor.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILMAR_TESTS=OFF >/dev/null
cmake --build build --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
exec build/Quilmar/Quilmar "$@"
