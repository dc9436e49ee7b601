#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# every test; then builds the fuzz targets with clang and runs each for a few seconds (a smoke test; the long
# runs are `bash scripts/fuzz.sh [seconds]`).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=build-test
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILMAR_SANITIZE=ON -DQUILMAR_WERROR=ON \
    -DQUILMAR_TESTS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 300)
bash scripts/fuzz.sh "${QUILMAR_FUZZ_SMOKE_SECONDS:-5}"
