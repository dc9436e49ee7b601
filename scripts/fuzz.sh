#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each on its corpus.
#   bash scripts/fuzz.sh [seconds] [name...]   each named target (default: all) for that long (default 60)
#   FUZZ_RUNS=N bash scripts/fuzz.sh 0 [name...]   each for N inputs instead of a time
# New inputs are kept in build-fuzz/corpus/<name>/; a finding stops with its input in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
bash scripts/install-deps.sh

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DQUILMAR_FUZZ=ON -DQUILMAR_TESTS=OFF -DQUILMAR_WERROR=ON >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target fuzzers

names=("$@")
if [[ ${#names[@]} -eq 0 ]]; then
    for f in "$build"/fuzz/fuzz_*; do
        names+=("$(basename "$f" | sed 's/^fuzz_//')")
    done
fi
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/findings" "$build/logs"
for name in "${names[@]}"; do
    work="$build/corpus/$name"
    mkdir -p "$work"
    limit=(-max_total_time="$seconds")
    [[ -n "${FUZZ_RUNS:-}" ]] && limit=(-runs="$FUZZ_RUNS")
    log="$build/logs/$name.log"
    status=0
    "$build/fuzz/fuzz_$name" "${limit[@]}" -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$build/findings/$name-" "$work" "tests/fuzz/corpus/$name" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz_$name: ${runs:-?} inputs run"
    if [[ $status -ne 0 ]]; then
        grep -E "property failed|ERROR|SUMMARY|artifact" "$log" || true
        echo "fuzz_$name: finding (log $log)"
        exit 1
    fi
done
