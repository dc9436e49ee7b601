#include "app/TermSelection.h"

#include <algorithm>
#include <array>
#include <functional>

#include "core/AppState.h"
#include "core/DebugLog.h"
#include "db/CDbAccess.h"
#include "db/CTermConstructTable.h"
#include "db/CTermInfoTable.h"
#include "db/DbConnection.h"
#include "db/DeviceConfig.h"
#include "db/SystemDbAttachment.h"
#include "db/TermDbCreator.h"
#include "db/TermList.h"
#include "db/UnfinishedRegistration.h"
#include "db/tables/CKeibisakiTable.h"
#include "db/tables/CKihonTable.h"
#include "db/tables/GuardDestCache.h"
#include "platform/text/Text.h"
#include "platform/ui/UiTypes.h"

namespace term_select {

namespace {

constexpr std::size_t kMaxTerminals = kTermListCapacity;

Notice Error(std::string text, std::string caption) {
    return Notice{std::move(text), std::move(caption), ui::mb::IconError};
}

// Closes what a slot held before it was pointed elsewhere (the slot itself is not touched).
void CloseHeld(const DbConnection& held) {
    if (held.IsEmpty()) {
        return;
    }
    try {
        held->Close();
    } catch (const sql::Error&) {
        CDbAccess::ReportAdoErrors(held);
    }
}

}  // namespace

std::string DisplayId(std::string_view termId) {
    const std::string id(termId);
    return text::StrPrintf("%-2.2s-%-6.6s", id.c_str(), id.size() > 2 ? id.c_str() + 2 : "");
}

// ---- Switching ----

std::optional<Notice> SwitchCurrentTerminal(const TERMINFO_REC& entry) {
    // The previous connection stays open in `previous` until the new terminal has been read whole.
    const DbConnection previous = TermConn;
    const auto restore = [&] { TermConn = previous; };
    if (CDbAccess::ConnectTermDb(entry.TERM_ID) == 0) {
        restore();
        return Error("MDBの接続に失敗しました。", "作成");
    }
    std::array<KEIBISAKI_REC, CKeibisakiTable::kMaxRecords> guardDests{};
    guardDests[0].TERM_ID = entry.TERM_ID;
    const int guardCount = CKeibisakiTable().ReadAllRecords(guardDests);
    if (guardCount == -1) {
        CloseHeld(TermConn);
        restore();
        return Error("警備先情報の読み込みに失敗しました", "読込");
    }
    TERMCONSTRUCT_REC config{};
    config.TERM_ID = entry.TERM_ID;
    if (CTermConstructTable().ReadRecord(config) == 0) {
        CloseHeld(TermConn);
        restore();
        return Error("機器構成情報の読み込みに失敗しました", "読込");
    }
    const int cardMode = CKihonTable().GetCardOpeMode(entry.TERM_ID);

    // Everything was read: the new terminal becomes current in one go.
    if (previous.Get() != TermConn.Get()) {
        CloseHeld(previous);
    }
    CurrentTerminal = entry;
    CurrentTermDisplayId = DisplayId(entry.TERM_ID);
    CurrentTermName = entry.TERM_NAME;
    GuardDestCache = guardDests;
    GuardDestCount = guardCount;
    DeviceConfig = config;
    CardOpMode = cardMode < 0 ? 0 : cardMode;
    Settings.PcMode = entry.TUHO_MODE;
    return std::nullopt;
}

// ---- Checking ----

std::string NormalisedTenant(std::string_view typed) {
    std::string tenant(text::Trim(typed));
    if (tenant.empty()) {
        return "____";
    }
    if (tenant.size() < 4) {
        tenant.append(4 - tenant.size(), '_');
    }
    return tenant;
}

std::string LeftTenant(std::string_view typed) {
    const std::string_view t = text::Trim(typed);
    if (t.empty() || t.find('_') != std::string_view::npos) {
        return "____";
    }
    return text::StrPrintf("%04d", text::AtoI(t));
}

bool SameModeGroup(int a, int b) {
    return (a >= 2) == (b >= 2);
}

std::optional<Notice> CheckInput(const TermInput& input, bool newTerminal,
                                 std::span<const TERMINFO_REC> registered, const std::string& stamp,
                                 TERMINFO_REC& rec) {
    std::string missing;
    if (input.idPrefix.size() < 2) {
        missing += "端末ＩＤ(1)\n";
    }
    if (input.idNumber.size() < 6) {
        missing += "端末ＩＤ(2)\n";
    }
    if (input.name.empty()) {
        missing += "端末名称\n";
    }
    if (!missing.empty()) {
        Notice notice = Error("未入力の項目があります\n\n" + missing, "確認");
        notice.entry = input.idPrefix.size() < 2   ? Entry::IdPrefix
                       : input.idNumber.size() < 6 ? Entry::IdNumber
                                                   : Entry::Name;
        return notice;
    }
    const std::string tenant = NormalisedTenant(input.tenantId);
    if ((input.mode == 1 || input.mode == 3) && input.idNumber.compare(0, 2, "00") != 0) {
        return Notice{"通報動作モード：'PD-2','ZUR-2'はそのＩＤでは登録できません。\n例：xx-00xxxx", "確認",
                      ui::mb::IconInformation, Entry::IdNumber};
    }
    const std::string termId = input.idPrefix + input.idNumber;
    if (newTerminal) {
        if (registered.size() >= kMaxTerminals) {
            return Error("送信機登録数が最大(30000件)に達しています", "確認");
        }
        const bool taken = std::any_of(registered.begin(), registered.end(),
                                       [&](const TERMINFO_REC& r) { return r.TERM_ID == termId; });
        if (taken) {
            Notice notice = Error("送信機ＩＤはすでに登録済みです", "確認");
            notice.entry = Entry::IdPrefix;
            return notice;
        }
        rec.LAST_UPDATE.fill(stamp);
    }
    rec.TERM_ID = termId;
    rec.TENANTO_ID = tenant;
    rec.TERM_NAME = input.name;
    rec.TUHO_MODE = input.mode;
    return std::nullopt;
}

// ---- Registering ----

std::optional<Notice> RegisterTerminal(const TERMINFO_REC& rec, const std::string& copySource,
                                       const RegisterServices& services) {
    const char* id = rec.TERM_ID.c_str();
    WriteDebugLog("### 端末新規登録%s(%s) ### ", 2, "開始", id);
    // From before the file is made until the M_TERMINFO row has committed, after the copy: whatever ends the
    // registration before then, a crash included, takes the file away again, so the terminal is registered
    // whole (with its copy) or not at all.
    const UnfinishedRegistration mark(rec.TERM_ID);
    switch (mark.IsMarked() ? TermDbCreator::CreateTermDb(rec.TERM_ID) : TermDbCreator::kFileFailed) {
        case TermDbCreator::kDone:
            break;
        case TermDbCreator::kFileFailed:
            WriteDebugLog("### 端末新規登録%s ### ", 1, "終了(NG_1)");
            return Error("MDBの作成に失敗しました。", "作成");
        case TermDbCreator::kConnectFailed:
            WriteDebugLog("### 端末新規登録%s ### ", 1, "終了(NG_2)");
            return Error("MDBの接続に失敗しました。", "作成");
        default:
            WriteDebugLog("### 端末新規登録%s ### ", 1, "終了(NG_2)");
            return Error("テーブルの作成に失敗しました。", "作成");
    }
    if (CDbAccess::ConnectTermDb(rec.TERM_ID) == 0) {
        WriteDebugLog("### 端末新規登録%s ### ", 1, "終了(NG_3)");
        return Error("MDBの接続に失敗しました。", "作成");
    }
    // The copy writes the new terminal's database before its row commits; it opens the databases it needs.
    bool copyFailed = false;
    int reason = 0;
    const auto copy = [&] {
        CDbAccess::DisconnectTermDb();
        copyFailed = services.copyTermData(copySource, rec.TERM_ID, rec.TENANTO_ID, rec.TERM_NAME,
                                           rec.TUHO_MODE, reason) == 0;
        return !copyFailed;
    };
    const int registered =
        services.createDefaultRecords(rec, copySource.empty() ? std::function<bool()>() : copy);
    CDbAccess::DisconnectTermDb();
    if (registered != 0) {
        return std::nullopt;
    }
    if (copyFailed) {
        return Error(reason == 1 ? "警備先を追加できません。" : "データのコピーに失敗しました。", "更新");
    }
    WriteDebugLog("### 端末新規登録%s ### ", 1, "終了(NG_4)");
    return Error("送信機登録情報テーブルの更新に失敗しました。", "更新");
}

// ---- Renaming ----

std::optional<Notice> RenameTerminal(const TERMINFO_REC& rec) {
    if (CDbAccess::ConnectTermDb(rec.TERM_ID) == 0) {
        return Error("MDBの接続に失敗しました。", "作成");
    }
    // The list row and the name in the basic data commit in one transaction of TermConn with the management
    // database attached: SQLite commits both files or neither, a crash included. Of the list row only the
    // name and its stamp: what another program stored there since this one listed it stays.
    const bool renamed = CommitWithSystemDb(TermConn, [&] {
        return CKihonTable().Rename(rec.TERM_ID, rec.TERM_NAME) == 1 &&
               CTermInfoTable(TermConn).UpdateColumns(
                   rec, TermInfoColumns::Name() | TermInfoColumns::ItemStamp(0)) == 1;
    });
    if (!renamed) {
        return Error("送信機登録情報テーブルの更新に失敗しました。", "更新");
    }
    return std::nullopt;
}

// ---- Deleting ----

bool DeleteTerminal(std::string_view termId) {
    return CTermInfoTable().DeleteRecord(termId) == 1;
}

}  // namespace term_select
