#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# every test; then builds the fuzz targets with clang and runs each for a few seconds (a smoke test; the long
# runs are `bash scripts/fuzz.sh [seconds]`).
set -euo pipefail
cd "$(dirname "$0")/.."
# The variable makes the fixture tests write what the program puts out in place of comparing it: inherited by
# accident, it would rewrite every fixture. Updating is a run of its own (tests/support/Fixtures.h).
if [[ -v QUILMAR_UPDATE_FIXTURES ]]; then
    echo "scripts/test.sh: QUILMAR_UPDATE_FIXTURES is set ('${QUILMAR_UPDATE_FIXTURES}'); set to 1 it makes" \
        "the fixture tests rewrite the stored fixtures instead of comparing with them. Unset it to run the" \
        "tests; to update the fixtures, run ctest with it yourself as tests/support/Fixtures.h says." >&2
    exit 2
fi
bash scripts/install-deps.sh

build=build-test
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
# Build jobs: CMAKE_BUILD_PARALLEL_LEVEL when set, else one per processor.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILMAR_SANITIZE=ON -DQUILMAR_WERROR=ON \
    -DQUILMAR_TESTS=ON >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 300)
bash scripts/fuzz.sh "${QUILMAR_FUZZ_SMOKE_SECONDS:-5}"
