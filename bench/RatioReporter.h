// The console report of Google Benchmark plus, at the end, the ratio of the real time of one benchmark to
// that of another ("our layer costs N times the bare library"). A benchmark run in repetitions counts with
// the median of its repetitions, so that one run slowed by the machine does not decide the ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    struct Pair {
        std::string label;
        std::string numerator;    // name of the benchmark function
        std::string denominator;  // name of the benchmark function
    };

    // The part of one benchmark beyond another ("start-up with 30000 terminals less the empty start-up"),
    // compared with a third.
    struct Difference {
        std::string label;
        std::string minuend;
        std::string subtrahend;
        std::string denominator;
    };

    // Benchmarks register the pairs they want compared before main runs them.
    static void AddPair(Pair pair);
    static void AddDifference(Difference difference);

    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

  private:
    static std::vector<Pair>& Pairs();
    static std::vector<Difference>& Differences();
    double RealTime(const std::string& function) const;  // median per-iteration real time in seconds, or 0

    std::map<std::string, std::vector<double>> realTimes_;  // per-iteration real time of each run, seconds
};
