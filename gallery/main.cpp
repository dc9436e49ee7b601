// quilmar-gallery <folder> [<k>/<n>]: renders every screen of the program with sample data to
// <folder>/<name>.png for review by eye, and lists the texts that do not show whole. With <k>/<n> only the
// k-th of n equal shares of the screens (k from 1), so that several processes can share the work. Exit
// status 1 when a screen did not open, did not close with ESC or has clipped text.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gallery/GalleryScreen.h"
#include "gallery/RunScreen.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"

// Qt keeps allocations for the life of the process.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

struct Share {
    int k = 1;
    int n = 1;
};

// "<k>/<n>" with 1 <= k <= n; false for anything else.
bool ParseShare(const std::string& text, Share& share) {
    int k = 0;
    int n = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%d/%d%c", &k, &n, &end) != 2 || n < 1 || k < 1 || k > n) {
        return false;
    }
    share = {k, n};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Share share;
    if (argc < 2 || argc > 3 || (argc == 3 && !ParseShare(argv[2], share))) {
        std::fprintf(stderr, "usage: %s <folder for the pictures> [<k>/<n>]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "%s: %s\n", folder.c_str(), ec.message().c_str());
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::test::TestApp();
    int faults = 0;
    // A screen that opens another modal dialog by itself would wait for an operator: it is refused instead.
    ui::test::ModalHook::SetStrict(true, [&](const std::string& message) {
        std::fprintf(stderr, "%s\n", message.c_str());
        ++faults;
    });
    const std::vector<gallery::GalleryScreen>& screens = gallery::Screens();
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (static_cast<int>(i % static_cast<std::size_t>(share.n)) != share.k - 1) {
            continue;
        }
        const gallery::GalleryScreen& screen = screens[i];
        const std::string picture = (folder / (screen.name + ".png")).string();
        std::vector<ui::test::ClippedText> clipped;
        bool saved = false;
        const gallery::ScreenRun run = gallery::RunScreen(screen, [&](ui::Dialog& d) {
            saved = ui::test::SaveScreenshot(d, picture);
            clipped = ui::test::FindClippedText(d);
        });
        std::printf("%s: %s\n", screen.name.c_str(), saved ? picture.c_str() : "no picture");
        if (!run.opened || !run.closedByEsc || !saved || !clipped.empty()) {
            ++faults;
            if (!run.opened)
                std::printf("  did not open\n");
            else if (!run.closedByEsc)
                std::printf("  did not close with ESC\n");
            std::printf("%s", ui::test::Describe(clipped).c_str());
        }
    }
    return faults == 0 ? 0 : 1;
}
