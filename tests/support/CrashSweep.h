// The crash loop of the tests that kill a process in the middle of a change to the databases: the change runs
// once whole in a forked child that records its file steps (KillingVfs.h), then once more for each chosen
// step, killed with SIGKILL just before it. After every run the files are looked at as a fresh start-up sees
// them: the view must be the one from before the change or the one after the whole change, never a third.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/KillingVfs.h"

namespace crash_sweep {

// Runs `body` in a forked child with the killing VFS installed, killed before step `killAt` (0: never). With
// a `log` path the child writes its steps there, one "<kind> <file name>" a line. The child exits 0 when
// `body` returned true. Returns the child's wait status.
inline int RunChild(long killAt, const std::function<bool()>& body, const std::string& log = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        killing_vfs::Install(killAt);
        const bool ok = body();
        if (!log.empty()) {
            killing_vfs::WriteLog(log);
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

inline std::vector<std::string> ReadSteps(const std::string& log) {
    std::vector<std::string> steps;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        steps.push_back(line);
    }
    return steps;
}

// Steps where a change across the two databases can break: those on the management database, on a
// super-journal and on the mark of an unfinished change, and the deletion of a file other than a journal. The
// terminal database's own commits fall in between and are reached by the steps spread over the whole.
inline bool AtAChangeOfRegistration(const std::string& step) {
    return step.find("KR7720RMT") != std::string::npos || step.find("-mj") != std::string::npos ||
           step.find(".pending") != std::string::npos ||
           (step.starts_with("delete ") && !step.ends_with("-journal"));
}

// The steps worth a kill (1-based): of every run of like steps that `watched` accepts, its first step and the
// step after it; and `spread` + 1 steps spread over the whole.
inline std::vector<long> KillPoints(
    const std::vector<std::string>& steps,
    const std::function<bool(const std::string&)>& watched = AtAChangeOfRegistration, long spread = 4) {
    std::set<long> points;
    const long count = static_cast<long>(steps.size());
    for (long i = 0; i < count;) {
        long end = i + 1;
        while (end < count && steps[static_cast<std::size_t>(end)] == steps[static_cast<std::size_t>(i)]) {
            ++end;
        }
        if (watched(steps[static_cast<std::size_t>(i)])) {
            points.insert({i + 1, end + 1});
        }
        i = end;
    }
    for (long k = 0; k <= spread && count > 0; ++k) {
        points.insert(1 + k * (count - 1) / spread);
    }
    return {points.begin(), points.end()};
}

// One change swept: `reset` puts the files back as they were before it, `change` makes it (in the child; true
// when it succeeded), `view` is what a fresh start-up shows (run in the test's own process).
struct Sweep {
    std::function<void()> reset;
    std::function<bool()> change;
    std::function<std::string()> view;
    std::string log;  // where the whole run writes its steps
    std::function<bool(const std::string&)> watched = AtAChangeOfRegistration;
};

// The two views and how the kills ended.
struct Outcome {
    std::string before;
    std::string after;  // of the whole run
    int asBefore = 0;
    int done = 0;
};

// The whole loop; a view that is neither is a test failure naming the step. `changes` false: the change is
// one that fails and must leave everything as it was (its whole run too).
inline Outcome KillAtEveryPoint(const Sweep& s, bool changes = true) {
    Outcome outcome;
    s.reset();
    outcome.before = s.view();
    const std::string& before = outcome.before;
    s.reset();
    const int status = RunChild(0, s.change, s.log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (changes ? 0 : 1)) << status;
    outcome.after = s.view();
    const std::string& done = outcome.after;
    if (changes) {
        EXPECT_NE(before, done) << "the whole change shows";
    } else {
        EXPECT_EQ(before, done) << "a failed change leaves everything as it was";
    }
    const std::vector<std::string> steps = ReadSteps(s.log);
    EXPECT_GT(steps.size(), 5u);
    for (const long killAt : KillPoints(steps, s.watched)) {
        s.reset();
        const int killed = RunChild(killAt, s.change);
        if (killAt <= static_cast<long>(steps.size())) {
            EXPECT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << killAt;
        }
        const std::string view = s.view();
        if (view == before) {
            ++outcome.asBefore;
        } else if (view == done) {
            ++outcome.done;
        } else {
            ADD_FAILURE() << "killed before step " << killAt << " ("
                          << (killAt <= static_cast<long>(steps.size())
                                  ? steps[static_cast<std::size_t>(killAt - 1)]
                                  : std::string("none"))
                          << "): neither as it was nor done:\n"
                          << view << "\n--- as it was:\n"
                          << before << "\n--- done:\n"
                          << done;
        }
    }
    return outcome;
}

}  // namespace crash_sweep
