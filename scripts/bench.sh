#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks optimised and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILMAR_TESTS=OFF -DQUILMAR_BENCH=ON >/dev/null
# Build jobs: CMAKE_BUILD_PARALLEL_LEVEL when set, else one per processor.
cmake --build build-bench --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target benchmarks
for b in build-bench/bench/*; do
    if [[ -x "$b" && -f "$b" ]]; then
        "$b"
    fi
done
