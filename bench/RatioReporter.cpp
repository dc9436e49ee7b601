/*
 * Records the per-iteration real time of each successful iteration run, keyed by benchmark
 * function name, and hands every report on to the console reporter unchanged. At Finalize it
 * prints one ratio line per registered pair or difference, using the median of each name's times.
 * Pairs and differences live in function-local statics, so the namespace-scope initializers in the
 * benchmark files can register them before main, whatever order those files initialize in.
 */
#include "RatioReporter.h"

#include <algorithm>
#include <cstdio>
#include <utility>

void RatioReporter::AddPair(Pair pair) {
    Pairs().push_back(std::move(pair));
}

void RatioReporter::AddDifference(Difference difference) {
    Differences().push_back(std::move(difference));
}

std::vector<RatioReporter::Difference>& RatioReporter::Differences() {
    static std::vector<Difference> differences;
    return differences;
}

std::vector<RatioReporter::Pair>& RatioReporter::Pairs() {
    static std::vector<Pair> pairs;
    return pairs;
}

void RatioReporter::ReportRuns(const std::vector<Run>& reports) {
    for (const Run& run : reports) {
        // Aggregate rows such as the mean and median, failed runs and runs with no iterations are
        // skipped; the last would divide by zero.
        if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) {
            continue;
        }
        // Keyed by the function name, so that options such as a minimum time do not change the key.
        realTimes_[run.run_name.function_name].push_back(run.real_accumulated_time /
                                                         static_cast<double>(run.iterations));
    }
    ConsoleReporter::ReportRuns(reports);
}

double RatioReporter::RealTime(const std::string& function) const {
    const auto found = realTimes_.find(function);
    if (found == realTimes_.end() || found->second.empty()) {
        return 0;
    }
    std::vector<double> times = found->second;
    // Index size / 2 gives the third smallest of 5 repetitions, and the upper middle value for an
    // even count. Working on a copy keeps the stored order and lets the method stay const.
    const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    return *middle;
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    for (const Pair& pair : Pairs()) {
        const double num = RealTime(pair.numerator);
        const double den = RealTime(pair.denominator);
        if (num <= 0 || den <= 0) {
            continue;  // one side filtered out or failed
        }
        // Times are seconds: 0.030 over 0.010 prints ratio 3.00 with 30.000 ms and 10.000 ms.
        std::printf("ratio %s: %.2f (%s %.3f ms / %s %.3f ms)\n", pair.label.c_str(), num / den,
                    pair.numerator.c_str(), num * 1e3, pair.denominator.c_str(), den * 1e3);
    }
    for (const Difference& d : Differences()) {
        const double a = RealTime(d.minuend);
        const double b = RealTime(d.subtrahend);
        const double den = RealTime(d.denominator);
        if (a <= 0 || b <= 0 || den <= 0) {
            continue;
        }
        std::printf("ratio %s: %.2f ((%s %.3f ms - %s %.3f ms) / %s %.3f ms)\n", d.label.c_str(),
                    (a - b) / den, d.minuend.c_str(), a * 1e3, d.subtrahend.c_str(), b * 1e3,
                    d.denominator.c_str(), den * 1e3);
    }
    std::fflush(stdout);
}
