// main of every benchmark program: Google Benchmark's own, with the ratio lines added to the console report.
// Repetitions of the benchmarks run interleaved, so that a stretch in which the machine is slow falls on both
// sides of a ratio alike (a flag given on the command line still overrides it).
#include <benchmark/benchmark.h>

#include <vector>

#include "RatioReporter.h"

int main(int argc, char** argv) {
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
