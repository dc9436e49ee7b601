#include "RatioReporter.h"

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
        if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) {
            continue;
        }
        // Keyed by the function name, so that options such as a minimum time do not change the key.
        realTimes_[run.run_name.function_name] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    ConsoleReporter::ReportRuns(reports);
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    for (const Pair& pair : Pairs()) {
        const auto num = realTimes_.find(pair.numerator);
        const auto den = realTimes_.find(pair.denominator);
        if (num == realTimes_.end() || den == realTimes_.end() || den->second <= 0) {
            continue;  // one side filtered out or failed
        }
        std::printf("ratio %s: %.2f (%s %.3f ms / %s %.3f ms)\n", pair.label.c_str(),
                    num->second / den->second, pair.numerator.c_str(), num->second * 1e3,
                    pair.denominator.c_str(), den->second * 1e3);
    }
    for (const Difference& d : Differences()) {
        const auto a = realTimes_.find(d.minuend);
        const auto b = realTimes_.find(d.subtrahend);
        const auto den = realTimes_.find(d.denominator);
        if (a == realTimes_.end() || b == realTimes_.end() || den == realTimes_.end() || den->second <= 0) {
            continue;
        }
        const double part = a->second - b->second;
        std::printf("ratio %s: %.2f ((%s %.3f ms - %s %.3f ms) / %s %.3f ms)\n", d.label.c_str(),
                    part / den->second, d.minuend.c_str(), a->second * 1e3, d.subtrahend.c_str(),
                    b->second * 1e3, d.denominator.c_str(), den->second * 1e3);
    }
    std::fflush(stdout);
}
