/*
 * Turns a screen number into its help file path, checks that a regular file is there and asks the
 * desktop to open it. Each failure is reported in a message box owned by `owner`; numbers without
 * a page return silently.
 */
#include "core/HelpPage.h"

#include <sys/stat.h>

#include "core/AppState.h"
#include "platform/os/Desktop.h"
#include "platform/text/Text.h"
#include "platform/ui/MessageBox.h"

namespace {

bool HasPage(int screen) {
    return (screen >= 2 && screen <= 12) || (screen >= 14 && screen <= 38) || screen == 99;
}

}  // namespace

std::string HelpPagePath(int screen) {
    // Two-digit padding: screen 5 gives HELP/05.html, 99 gives HELP/99.html.
    return ProgramFolder + text::StrPrintf("HELP/%02d.html", screen);
}

void OpenHelpPage(const ui::Window* owner, int screen) {
    if (!HasPage(screen)) {
        return;
    }
    const std::string path = HelpPagePath(screen);
    struct stat st {};
    // A folder or any other non-regular file at the path counts as missing.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        ui::MessageBox(owner, "ヘルプファイルがありません", "ヘルプファイル確認",
                       ui::mb::Ok | ui::mb::IconError);
        return;
    }
    // Without a program to show it, the operator is told where the page is, to open it by hand.
    std::string why;
    if (!os::OpenDocument(path, &why)) {
        ui::MessageBox(owner,
                       text::StrPrintf(
                           "ヘルプファイル %s を表示できません。\nブラウザなどで直接開いてください。\n（%s）",
                           path.c_str(), why.c_str()),
                       "ヘルプファイル確認", ui::mb::Ok | ui::mb::IconError);
    }
}
