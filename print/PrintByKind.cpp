#include "print/PrintByKind.h"

#include <filesystem>

#include "platform/ui/MessageBox.h"
#include "print/Fillers.h"
#include "print/PrintWorkDb.h"

int PrintByKind(const ui::Window* owner, const PrintRequest& req) {
    std::error_code ec;
    if (!std::filesystem::exists(PrintWorkDbPath(), ec)) {
        ui::MessageBox(nullptr, "印刷用ＭＤＢがありません。", "エラー", ui::mb::Ok | ui::mb::IconError);
        return 0;
    }
    if (CheckDefaultPrinter() == 0) {
        ui::MessageBox(owner, "標準のプリンタが設定されていません。", "エラー",
                       ui::mb::Ok | ui::mb::IconError);
        return 0;
    }
    switch (req.PRINT_KIND) {
        case PrintKind::BasicData:
            return PrintBasicData(req);
        case PrintKind::TerminalList:
            return PrintTerminalList(req);
        default:
            return 1;
    }
}
