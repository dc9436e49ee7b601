// What the program itself stores comes back from a backup: terminals made by each path the program has (a
// registration read of images holding the edge values the import takes, with no device or with every device
// present, a new terminal with its defaults, a terminal copy, each editor page saved with its fields left
// empty), for each terminal mode, are backed up without a warning, deleted as terminal selection deletes
// them, restored, and every table compared row for row with what it held.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../regdata/FullRegImage.h"
#include "BackupFixture.h"
#include "app/TermSelection.h"
#include "backup/CsvFileDesc.h"
#include "editor/CLinePage.h"
#include "editor/CRegEditorDlg.h"
#include "editor/EditorPages.h"
#include "link/NewTerminalRead.h"
#include "platform/text/Text.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/MessageBoxScript.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"
#include "print/FilledTerminal.h"
#include "regdata/CRegDataConv.h"

extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

constexpr const char* kTerm = "70000456";

// A registration image of terminal `kTerm`: the full image of the mode with every record but the basic data
// filled with `fill` after its key (no fill: the full image as it is).
regimage::Image ReadImage(int mode, std::optional<std::uint8_t> fill) {
    regimage::Image im = regimage::FullImage(mode, kTerm);
    if (fill) {
        const regrec::Slots records = im.Span();  // (Qt's "slots" keyword hides the member of that name)
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::string key = im.Key(i);
            if (key.empty() || key[0] == '\0' || key == "1000") {
                continue;
            }
            std::fill(records[i].begin() + 4, records[i].begin() + regrec::kRecordBytes, *fill);
        }
    }
    return im;
}

// The device configuration records and the basic data: what the fill leaves as built.
bool KeptWhole(const std::string& key) {
    return key == "0000" || key == "0001" || key == "0002" || key == "1000";
}

// One channel record of an expansion device: its key, and the device and channel its bytes 4-8 name.
struct DeviceChannel {
    std::string key;
    char letter;
    int device;  // from 1
    int chid;    // from 1
};

// The channel records of every expansion device: 30 inputs of each input device (b000-f059), its 6 contacts
// (i000-i059), and 15 contacts of each output device (j000-j149).
std::vector<DeviceChannel> DeviceChannels() {
    std::vector<DeviceChannel> channels;
    for (int d = 0; d < 10; ++d) {
        for (int c = 0; c < 30; ++c) {
            channels.push_back(
                {text::StrPrintf("%c%03d", "bcdef"[d / 2], 30 * (d % 2) + c), 'I', d + 1, c + 1});
        }
        for (int c = 0; c < 6; ++c) {
            channels.push_back({text::StrPrintf("i%03d", 6 * d + c), 'I', d + 1, c + 1});
        }
        for (int c = 0; c < 15; ++c) {
            channels.push_back({text::StrPrintf("j%03d", 15 * d + c), 'O', d + 1, c + 1});
        }
    }
    return channels;
}

// A registration image of terminal `kTerm` whose device configuration has every device present, with a
// record for every channel of its expansion devices and every access controller (k, l, m), and every record
// but the configuration and the basic data filled with `fill` after its key. `named`: each channel record of
// an expansion device names its own device and channel (its bytes 4-8), the rest of it filled.
regimage::Image DeviceImage(int mode, std::uint8_t fill, bool named) {
    regimage::Image im = regimage::FullImage(mode, kTerm);
    TERMCONSTRUCT_REC config;
    filled::Configure(config);
    config.ELECTRICKEY_UMU.fill(1);
    config.KEYBOX_UMU.fill(1);
    const regrec::Slots records = im.Span();
    CRegDataConv::BuildDeviceConfigA(config, records[static_cast<std::size_t>(im.Find("0000"))].data());
    CRegDataConv::BuildDeviceConfigB(config, records[static_cast<std::size_t>(im.Find("0001"))].data());
    CRegDataConv::BuildDeviceConfigC(config, records[static_cast<std::size_t>(im.Find("0002"))].data());

    // Each record by its key; one the image lacks is added, its key written.
    std::map<std::string, std::size_t> at;
    for (std::size_t i = 0; i < im.count; ++i) {
        at.emplace(im.Key(i), i);
    }
    const auto record = [&](const std::string& key) -> regrec::Slot& {
        const auto [it, added] = at.emplace(key, im.count);
        if (added) {
            regrec::RecordOut(im.Next()).Start(key);
        }
        return records[it->second];
    };
    const std::vector<DeviceChannel> channels = DeviceChannels();
    for (const DeviceChannel& c : channels) {
        record(c.key);
    }
    for (const char letter : {'k', 'l', 'm'}) {
        for (int n = 0; n < 64; ++n) {
            record(text::StrPrintf("%c%03d", letter, n));
        }
    }
    for (std::size_t i = 0; i < im.count; ++i) {
        if (!KeptWhole(im.Key(i))) {
            std::fill(records[i].begin() + 4, records[i].begin() + regrec::kRecordBytes, fill);
        }
    }
    if (named) {
        for (const DeviceChannel& c : channels) {
            const std::string id = text::StrPrintf("%c%02d%02d", c.letter, c.device, c.chid);
            std::copy(id.begin(), id.end(), record(c.key).begin() + 4);
        }
    }
    return im;
}

// The terminal list entry a read registers (the tenant as the image's basic data carries it) or terminal
// selection registers (a tenant typed as digits).
TERMINFO_REC Entry(int mode, const char* tenant = "T001") {
    TERMINFO_REC rec;
    rec.TERM_ID = kTerm;
    rec.TENANTO_ID = tenant;
    rec.TERM_NAME = "警備対象物件名称";
    rec.TUHO_MODE = mode;
    return rec;
}

// Terminal kTerm registered as terminal selection registers a new one (a tenant typed as digits), empty or
// with a copy of `copySource`.
bool RegisteredInSelection(int mode, const std::string& copySource) {
    TERMINFO_REC rec = Entry(mode, "0427");
    rec.LAST_UPDATE.fill("20261215093000");
    return !term_select::RegisterTerminal(rec, copySource, term_select::DefaultRegisterServices());
}

// The editor's pages, by the tree node that shows them.
struct EditorPage {
    const char* name;
    ui::TreeItem (*node)(const CRegEditorDlg&);
};
const EditorPage kEditorPages[] = {
    {"device configuration page saved empty", [](const CRegEditorDlg& d) { return d.TermNode; }},
    {"guard destination page saved empty", [](const CRegEditorDlg& d) { return d.GuardNodes[0]; }},
    {"shared area page saved empty", [](const CRegEditorDlg& d) { return d.SharedAreaNode; }},
    {"basic data page saved empty", [](const CRegEditorDlg& d) { return d.SystemNodes[0]; }},
    {"report destination page saved empty", [](const CRegEditorDlg& d) { return d.SystemNodes[1]; }},
    {"mail list page saved empty", [](const CRegEditorDlg& d) { return d.SystemNodes[2]; }},
    {"signal code page saved empty", [](const CRegEditorDlg& d) { return d.SystemNodes[3]; }},
    {"terminal contact page saved empty", [](const CRegEditorDlg& d) { return d.ContactNode; }},
    {"input expansion page saved empty", [](const CRegEditorDlg& d) { return d.InputNodes[0]; }},
    {"output expansion page saved empty", [](const CRegEditorDlg& d) { return d.OutputNodes[0]; }},
    {"access controller page saved empty", [](const CRegEditorDlg& d) { return d.CtrlNodes[0].access; }},
    {"unlock PIN selection page saved empty",
     [](const CRegEditorDlg& d) { return d.CtrlNodes[0].unlockPin; }},
    {"card page saved empty", [](const CRegEditorDlg& d) { return d.CardNode; }},
    {"disarm PIN page saved empty", [](const CRegEditorDlg& d) { return d.DisarmPinNode; }},
    {"group page saved empty", [](const CRegEditorDlg& d) { return d.GroupNode; }},
    {"schedule page saved empty", [](const CRegEditorDlg& d) { return d.ScheduleNode; }},
    {"special day page saved empty", [](const CRegEditorDlg& d) { return d.SpecialDayNode; }},
    {"entry/exit page saved empty", [](const CRegEditorDlg& d) { return d.EntryExitNode; }},
    {"LAN page saved empty", [](const CRegEditorDlg& d) { return d.LanMailNode; }},
};

struct Path {
    std::string name;
    // Makes terminal kTerm of the mode, registered and with its data as that path stores it; false when
    // that failed.
    std::function<bool(int mode)> make;
};

// The bytes the records of a read are filled with.
struct Fill {
    std::uint8_t byte;
    const char* name;
};
constexpr Fill kFills[] = {{'_', "'_'"}, {'0', "'0'"}, {' ', "blanks"}, {'9', "'9'"}, {0x00, "zero bytes"}};

bool RegisterImage(int mode, const regimage::Image& im) {
    return RegisterReadTerminal(Entry(mode), im.ConstSpan()) == NewTerminalRead::Registered;
}

bool Register(int mode, std::optional<std::uint8_t> fill,
              std::optional<std::uint8_t> basicDigits = std::nullopt) {
    regimage::Image im = ReadImage(mode, fill);
    if (basicDigits) {
        // The digit fields of the basic data (line kind, D bit, charging, card mode, automatic upload).
        regrec::Slot& basic = im.Span()[static_cast<std::size_t>(im.Find("1000"))];
        for (const std::size_t at : {56, 93, 94, 96, 100}) {
            basic[at] = *basicDigits;
        }
    }
    return RegisterImage(mode, im);
}

// The columns in which two lists of rows differ, row by row, for the failure message.
std::string Difference(const std::vector<Row>& want, const std::vector<Row>& got) {
    std::string text;
    if (want.size() != got.size()) {
        return "\n" + std::to_string(want.size()) + " rows stored, " + std::to_string(got.size()) +
               " restored";
    }
    for (std::size_t i = 0; i < want.size(); ++i) {
        for (const auto& [column, value] : want[i]) {
            const sql::Value back = got[i].contains(column) ? got[i].at(column) : sql::Value{"<none>"};
            if (back != value) {
                text += "\nrow " + std::to_string(i) + " " + column + ": [" + value.value_or("NULL") +
                        "] -> [" + back.value_or("NULL") + "]";
            }
        }
    }
    return text;
}

class StoredDataRestore : public BackupFixture, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        BackupFixture::SetUp();
        ui::test::TestApp();
        CurrentUser = USER_REC{};
        CurrentUser.USER_NAME = "operator";
        CurrentUser.USER_KENGEN = 1;
        script_.emplace();
        script_->Install();
    }
    void TearDown() override {
        CurrentTerminal = TERMINFO_REC{};
        BackupFixture::TearDown();
    }

    std::optional<ui::test::MessageBoxScript> script_;

    std::vector<Path> Paths() {
        std::vector<Path> paths = {
            {"read of the full image", [](int mode) { return Register(mode, std::nullopt); }},
            {"read of records filled with '_'", [](int mode) { return Register(mode, '_'); }},
            {"read of records filled with '0'", [](int mode) { return Register(mode, '0'); }},
            {"read of records filled with blanks", [](int mode) { return Register(mode, ' '); }},
            {"read of records filled with '9'", [](int mode) { return Register(mode, '9'); }},
            {"read of records filled with zero bytes", [](int mode) { return Register(mode, 0x00); }},
            {"read of basic data with '_' in its digit fields",
             [](int mode) { return Register(mode, std::nullopt, '_'); }},
            {"read of basic data with '9' in its digit fields",
             [](int mode) { return Register(mode, std::nullopt, '9'); }},
            {"new terminal with its defaults", [](int mode) { return RegisteredInSelection(mode, ""); }},
            {"copy of a terminal read from records filled with '_'",
             [](int mode) {
                 const std::string source = "70000455";
                 regimage::Image im = ReadImage(mode, '_');
                 TERMINFO_REC rec = Entry(mode);
                 rec.TERM_ID = source;
                 return RegisterReadTerminal(rec, im.ConstSpan()) == NewTerminalRead::Registered &&
                        RegisteredInSelection(mode, source);
             }},
            {"basic data page saved without a line-change PIN",
             [this](int mode) {
                 return EditedOnPage(
                            mode,
                            [this](CRegEditorDlg& dlg) {
                                ui::Tree& tree = dlg.Tree();
                                const ui::TreeItem system = Child(tree, dlg.TermNode, "システム設定");
                                tree.SelectItem(Child(tree, system, "基本データ設定"));
                                auto* page = dynamic_cast<CLinePage*>(dlg.CurrentPage());
                                ASSERT_NE(page, nullptr);
                                // No line change, its PIN left empty,
                                dynamic_cast<ui::ComboBox*>(page->GetDlgItem(CLinePage::IDC_LINE_CHANGE))
                                    ->SetCurSel(0);
                                page->OnCommand(CLinePage::IDC_LINE_CHANGE, ui::Notify::SelChange);
                                page->SetDlgItemText(CLinePage::IDC_LINE_CHANGE_PIN, "");
                                page->OnCommand(CLinePage::IDC_LINE_CHANGE_PIN, ui::Notify::Change);
                                // and a change the page saves for.
                                page->SetDlgItemText(CLinePage::IDC_TELNO, "0355556666");
                                SaveWithYes(*page);
                            }) &&
                        Stored("M_KIHON", "LINE_CHANGE_ANSHO", "________");
             }},
        };
        for (const EditorPage& p : kEditorPages) {
            paths.push_back({p.name, [this, &p](int mode) {
                                 return EditedOnPage(
                                     mode, [this, &p](CRegEditorDlg& dlg) { SaveEmpty(dlg, p.node(dlg)); });
                             }});
        }
        return paths;
    }

    // The page of the node saved with as many of its text fields left empty as it takes: every field the
    // operator can reach is emptied; while the page refuses the save, the fields get their texts back one
    // after another, in the page's order, and the save is tried again. Nothing when the terminal's tree has
    // no such node.
    void SaveEmpty(CRegEditorDlg& dlg, ui::TreeItem node) {
        if (node == 0) {
            return;
        }
        dlg.Tree().SelectItem(node);
        CEditorPage* page = dlg.CurrentPage();
        ASSERT_NE(page, nullptr);
        std::vector<std::pair<int, std::string>> fields;
        for (const ui::ControlTemplate& c : page->Template().controls) {
            ui::Window* field = c.kind == ui::ControlKind::Edit ? page->GetDlgItem(c.id) : nullptr;
            if (field != nullptr && field->IsWindowVisible() && field->IsWindowEnabled()) {
                fields.emplace_back(c.id, field->GetWindowText());
                Type(*page, c.id, "");
            }
        }
        for (const ui::ControlTemplate& c : page->Template().controls) {
            auto* grid = c.kind == ui::ControlKind::Grid
                             ? dynamic_cast<ui::CSpreadSheet*>(page->GetDlgItem(c.id))
                             : nullptr;
            if (grid != nullptr && grid->IsWindowVisible() && grid->IsWindowEnabled()) {
                EmptyTextCells(*page, *grid);
            }
        }
        SaveWithYes(*page);
        for (std::size_t k = 0; k < fields.size() && page->IsModified(); ++k) {
            Type(*page, fields[k].first, fields[k].second);
            SaveWithYes(*page);
        }
    }
    // Every text cell of the grid the operator may change emptied as the operator does it: a key typed into
    // the cell, taken back, and the cell left with Enter.
    static void EmptyTextCells(CEditorPage& page, ui::CSpreadSheet& grid) {
        for (int row = 1; row <= grid.GetRowCount(); ++row) {
            for (int col = 1; col <= grid.GetColumnCount(); ++col) {
                if (grid.GetCellKind(col, row) != ui::CellKind::Text || grid.IsCellLocked(col, row) ||
                    grid.GetCellText(col, row).empty()) {
                    continue;
                }
                grid.SetActiveCell(col, row);
                grid.SetFocus();
                ui::test::TypeText(page, "0");
                ui::test::PressKey(page, ui::Key::Backspace);
                ui::test::PressKey(page, ui::Key::Enter);
            }
        }
    }
    static void Type(CEditorPage& page, int id, const std::string& text) {
        page.SetDlgItemText(id, text);
        page.OnCommand(id, ui::Notify::Change);
    }

    // A terminal read from the full image, selected, and changed on a page of the editor as an operator
    // does it.
    bool EditedOnPage(int mode, const std::function<void(CRegEditorDlg&)>& edit) {
        if (!Register(mode, std::nullopt)) {
            return false;
        }
        TERMINFO_REC info;
        info.TERM_ID = kTerm;
        if (CTermInfoTable().ReadRecord(info) != 1 || CDbAccess::ConnectTermDb(kTerm) != 1) {
            return false;
        }
        // Boxes of this editor run only: no answer left over from another.
        script_.reset();
        script_.emplace();
        script_->Install();
        CurrentTerminal = info;
        CurrentTermDisplayId = "70-000456";
        CurrentTermName = info.TERM_NAME;
        Settings.PcMode = static_cast<std::int16_t>(mode);
        CRegEditorDlg editor;
        ui::test::ModalHook::Push([&](ui::Dialog& d) {
            auto& dlg = dynamic_cast<CRegEditorDlg&>(d);
            edit(dlg);
            if (!dlg.IsEnded()) {
                dlg.EndDialog(ui::IDCANCEL);
            }
        });
        editor.DoModal();
        CurrentTerminal = TERMINFO_REC{};
        return true;
    }
    // The boxes shown so far, for a failure message.
    std::string Boxes() const {
        std::string texts;
        for (const auto& call : script_->Calls()) {
            texts += "\nbox: " + call.text;
        }
        return texts;
    }
    void SaveWithYes(ui::Window& page) {
        for (int i = 0; i < 3; ++i) {
            script_->Answer(ui::IDYES);
        }
        ui::test::PressKey(page, ui::Key::F2);
    }
    static ui::TreeItem Child(ui::Tree& tree, ui::TreeItem parent, const std::string& text) {
        for (ui::TreeItem i = tree.GetChildItem(parent); i != 0; i = tree.GetNextSiblingItem(i)) {
            if (tree.GetItemText(i) == text) {
                return i;
            }
        }
        return 0;
    }
    // Whether the page's save stored `value` in the column of the terminal's first row of the table.
    bool Stored(const std::string& table, const std::string& column, const std::string& value) {
        sql::Connection db = Open(kTerm);
        const std::vector<Row> rows = Rows(db, table, kTerm);
        const std::string stored = rows.empty() ? "<no row>" : rows[0].at(column).value_or("<NULL>");
        EXPECT_EQ(stored, value) << table << "." << column << ": the page did not store it" << Boxes();
        return stored == value;
    }

    // Reads of images with every device present, each record of them filled with each byte: the channel
    // records of the expansion devices as filled (naming no channel) or naming their own channels.
    static std::vector<Path> DevicePaths() {
        std::vector<Path> paths;
        for (const Fill& f : kFills) {
            for (const bool named : {false, true}) {
                paths.push_back(
                    {text::StrPrintf("read of every device present, %s, its records filled with %s",
                                     named ? "its channel records naming their channels"
                                           : "its channel records naming none",
                                     f.name),
                     [f, named](int mode) {
                         const bool made = RegisterImage(mode, DeviceImage(mode, f.byte, named));
                         if (made) {
                             ExpectEveryDeviceStored();
                         }
                         return made;
                     }});
            }
        }
        return paths;
    }

    // Each path's terminal of the mode, made in a fresh program folder, comes back from a backup.
    void ExpectEachRestoresAsStored(const std::vector<Path>& paths, int mode) {
        for (const Path& path : paths) {
            SCOPED_TRACE(path.name);
            OpenProgramFolder();
            Settings.PcMode = static_cast<std::int16_t>(mode);
            if (!path.make(mode)) {
                ADD_FAILURE() << path.name << ", mode " << mode << ": the terminal was not made";
                continue;
            }
            ExpectRestoresAsStored(mode);
        }
    }

    // The read stored every device: 64 access controllers, 30 inputs and 6 contacts of each of the 10 input
    // devices, 15 contacts of each of the 10 output devices, and the terminal's own 15 and 3.
    static void ExpectEveryDeviceStored() {
        sql::Connection db = Open(kTerm);
        const std::map<std::string, std::size_t> want = {
            {"M_CARDDEV", 64}, {"M_INPUTDEV", 15 + 10 * 30}, {"M_OUTPUTDEV", 3 + 10 * 6 + 10 * 15}};
        for (const auto& [table, count] : want) {
            EXPECT_EQ(Rows(db, table, kTerm).size(), count) << table;
        }
    }

    static std::map<std::string, std::vector<Row>> Tables() { return SetTables(kTerm); }

    // Backup, deletion as terminal selection does it, restore; every table then holds what it held.
    void ExpectRestoresAsStored(int mode) {
        CDbAccess::DisconnectTermDb();
        const std::map<std::string, std::vector<Row>> stored = AsRestored(Tables(), mode);
        messages_.clear();
        EXPECT_EQ(procs_.BackupTerminal(kTerm), 0);
        for (const Message& m : messages_) {
            ADD_FAILURE() << m.caption << ": " << m.text;
        }
        ASSERT_EQ(CTermInfoTable().DeleteRecord(kTerm), 1);
        TermCount = CTermInfoTable().ReadAllRecords(TermListEntries());
        ASSERT_EQ(procs_.FindTerminalInfo(kTerm), 0);

        const std::vector<backup::RestoreSet> sets = procs_.ListRestoreSets();
        ASSERT_EQ(sets.size(), 1u);
        ASSERT_EQ(procs_.RestoreTerminal(kTerm, sets[0].name, sets[0].tenant, mode), 0) << ErrorFile();
        EXPECT_TRUE(messages_.empty()) << messages_.front().text;
        const std::map<std::string, std::vector<Row>> restored = Tables();
        for (const auto& [table, rows] : stored) {
            EXPECT_EQ(restored.at(table), rows) << table << Difference(rows, restored.at(table));
        }
        TERMINFO_REC info;
        info.TERM_ID = kTerm;
        ASSERT_EQ(CTermInfoTable().ReadRecord(info), 1);
        EXPECT_EQ(info.TUHO_MODE, mode);
    }
};

TEST_P(StoredDataRestore, WhatEachPathStoresComesBackFromABackup) {
    ExpectEachRestoresAsStored(Paths(), GetParam());
}

// A terminal with every device present (access controllers, expansion devices and their channels) read from
// records filled with each byte comes back whole: no warning at the backup, every table equal after the
// restore.
TEST_P(StoredDataRestore, WhatAReadOfEveryDeviceStoresComesBackFromABackup) {
    ExpectEachRestoresAsStored(DevicePaths(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Modes, StoredDataRestore, ::testing::Values(0, 1, 2, 3));

}  // namespace
