/*
 * Builds and runs one schedule tab from a list of PatternControls, one entry per pattern.
 * TabTemplate stacks one block of controls per pattern, and the constructor makes one time edit
 * per pattern step, indexed by pattern and then step. DoDataExchange attaches those edits to their
 * controls when the dialog is created, and OnInitDialog fills the combo lists and sets up the
 * masks. FillFromRecord shows a SCHEDULE_REC's patterns and CollectToRecord writes the controls
 * back, also turning the weekday ticks into the record's weekday assignment. PreTranslateMessage
 * hands the focus to the parent page at the tab's first and last control.
 */
#include "editor/CPatternTabPage.h"

#include "editor/ScheduleRules.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"

namespace {

// The height of one pattern block. The template is sized for three blocks, so the two special-day
// patterns leave space below them.
constexpr int kBlockHeight = 104;
constexpr int kStepX = 60;
constexpr int kStepWidth = 82;
const char* const kDayLabels[] = {"月", "火", "水", "木", "金", "土", "日"};
const char* const kStepLabels[] = {"スケジュール①", "スケジュール②", "スケジュール③", "スケジュール④"};
const char* const kKeibiItems[] = {"非連動", "エリア１", "エリア２", "エリア３", "エリア４", "エリア５"};
const char* const kOutputItems[] = {"未制御", "ＯＮ", "ＯＦＦ"};

bool HasDays(const PatternControls& p) {
    // The special-day patterns pass an empty days array, which is all zeros, so a zero first id
    // means the pattern has no weekday boxes.
    return p.days[0] != 0;
}

// Patterns stacked one below the other; in each, the weekdays (Sunday first, as on a calendar) and the guard
// link on the first line, then the four steps as columns.
ui::DialogTemplate TabTemplate(int resource, const std::vector<PatternControls>& patterns) {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = resource;
    t.cx = 404;
    t.cy = 3 * kBlockHeight + 6;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::Child;
    auto add = [&t](int id, ControlKind kind, const char* text, int x, int y, int cx, int cy,
                    unsigned style = 0) {
        t.controls.push_back({id, kind, text, x, y, cx, cy, style});
    };
    int y = 2;
    for (const PatternControls& p : patterns) {
        add(-1, ControlKind::GroupBox, p.title, 2, y, 400, kBlockHeight - 4);
        int keibiX = 8;
        if (HasDays(p)) {
            add(-1, ControlKind::Label, "曜日", 8, y + 13, 22, 12, st::CenterV);
            // days is Monday first (0 Monday to 6 Sunday). Taking index 6 first puts Sunday in the
            // leftmost column: k=0 puts day 6 at x 32, and k=1 puts day 0 at x 58. Labels are
            // looked up by day, not by column.
            static constexpr std::size_t kCalendarOrder[] = {6, 0, 1, 2, 3, 4, 5};
            for (std::size_t k = 0; k < 7; ++k) {
                const std::size_t day = kCalendarOrder[k];
                add(p.days[day], ControlKind::CheckBox, kDayLabels[day], 32 + static_cast<int>(k) * 26,
                    y + 13, 24, 12);
            }
            // The seven boxes end at 32 + 7*26 = 214, so the guard link moves right to 228.
            // Without days it starts at 8.
            keibiX = 228;
        }
        add(-1, ControlKind::Label, "警備連動", keibiX, y + 13, 44, 12, st::CenterV);
        add(p.keibi, ControlKind::ComboBox, "", keibiX + 46, y + 12, 70, 80);
        for (std::size_t s = 0; s < SCHEDULE_REC::kSteps; ++s) {
            // The four step columns start at x 60, 142, 224 and 306.
            const int x = kStepX + static_cast<int>(s) * kStepWidth;
            add(-1, ControlKind::Label, kStepLabels[s], x, y + 29, kStepWidth - 4, 12,
                st::Center | st::CenterV);
            add(p.time[s], ControlKind::Edit, "", x + 14, y + 42, 48, 13, st::Center);
            add(p.out1[s], ControlKind::ComboBox, "", x, y + 57, kStepWidth - 6, 80);
            add(p.out2[s], ControlKind::ComboBox, "", x, y + 72, kStepWidth - 6, 80);
            add(p.out3[s], ControlKind::ComboBox, "", x, y + 87, kStepWidth - 6, 80);
        }
        add(-1, ControlKind::Label, "時刻", 8, y + 43, 48, 12, st::CenterV);
        add(-1, ControlKind::Label, "出力１", 8, y + 58, 48, 12, st::CenterV);
        add(-1, ControlKind::Label, "出力２", 8, y + 73, 48, 12, st::CenterV);
        add(-1, ControlKind::Label, "出力３", 8, y + 88, 48, 12, st::CenterV);
        y += kBlockHeight;
    }
    return t;
}

ui::ComboBox* ComboOf(const ui::Window& w, int id) {
    return dynamic_cast<ui::ComboBox*>(w.GetDlgItem(id));
}

ui::Button* BoxOf(const ui::Window& w, int id) {
    return dynamic_cast<ui::Button*>(w.GetDlgItem(id));
}

}  // namespace

CPatternTabPage::CPatternTabPage(int resource, std::vector<PatternControls> patterns, int firstControl,
                                 int lastControl)
    : ui::Dialog(TabTemplate(resource, patterns)),
      patterns_(std::move(patterns)),
      firstControl_(firstControl),
      lastControl_(lastControl) {
    // One edit per pattern step, created before the window exists so that DoDataExchange can
    // attach them. Three patterns of four steps give 12 edits, and step s of pattern p is at
    // p*kSteps+s.
    for (std::size_t i = 0; i < patterns_.size() * SCHEDULE_REC::kSteps; ++i)
        times_.push_back(std::make_unique<CTimeEdit>());
}

void CPatternTabPage::DoDataExchange(bool saving) {
    // The edits are attached only in the load direction. Values are read back explicitly through
    // CollectToRecord, not through data exchange.
    if (saving)
        return;
    for (std::size_t p = 0; p < patterns_.size(); ++p)
        for (std::size_t s = 0; s < SCHEDULE_REC::kSteps; ++s)
            times_[p * SCHEDULE_REC::kSteps + s]->Attach(*this, patterns_[p].time[s]);
}

bool CPatternTabPage::OnInitDialog() {
    for (const PatternControls& p : patterns_) {
        // The stored KEIBI is the list index, so the order of kKeibiItems is the meaning of the
        // stored value.
        for (const char* item : kKeibiItems)
            ComboOf(*this, p.keibi)->AddString(item);
        for (std::size_t s = 0; s < SCHEDULE_REC::kSteps; ++s) {
            // Output 3 is filled like outputs 1 and 2, but it is then disabled and is never
            // selected or read.
            for (const int id : {p.out1[s], p.out2[s], p.out3[s]})
                for (const char* item : kOutputItems)
                    ComboOf(*this, id)->AddString(item);
            // Output 3 is never used by the terminal: it shows no choice and cannot be changed.
            EnableDlgItem(p.out3[s], false);
        }
    }
    // Masks are set up after DoDataExchange has attached each edit to its control.
    for (const auto& time : times_)
        time->InitMask();
    return false;
}

int CPatternTabPage::Selection(int id) const {
    // id must name a combo box; the cast result is used without a check.
    return ComboOf(*this, id)->GetCurSel();
}

void CPatternTabPage::Select(int id, int index) {
    ComboOf(*this, id)->SetCurSel(index);
}

void CPatternTabPage::FillFromRecord(const SCHEDULE_REC& rec) {
    for (std::size_t pi = 0; pi < patterns_.size(); ++pi) {
        const PatternControls& p = patterns_[pi];
        const SCHEDULE_REC::Pattern& pattern = rec.PATTERN[p.pattern];
        if (HasDays(p))
            for (std::size_t day = 0; day < 7; ++day)
                BoxOf(*this, p.days[day])->SetCheck(rec.YOUBI[day] == pi + 1);
        Select(p.keibi, pattern.KEIBI);
        for (std::size_t s = 0; s < SCHEDULE_REC::kSteps; ++s) {
            times_[pi * SCHEDULE_REC::kSteps + s]->SetTime(pattern.SC_TIME[s]);
            // Outputs 1 and 2 are both read from the one SC_OUT value, with selector 0 and 1
            // respectively.
            Select(p.out1[s], editor::OutputIndex(pattern.SC_OUT[s], 0));
            Select(p.out2[s], editor::OutputIndex(pattern.SC_OUT[s], 1));
        }
    }
}

int CPatternTabPage::CollectToRecord(SCHEDULE_REC& rec) const {
    int code = 0;
    // Only the weekday tab, whose first pattern has day boxes, rewrites YOUBI. At most three
    // patterns are read, the size of ticked.
    if (!patterns_.empty() && HasDays(patterns_.front())) {
        std::array<std::array<bool, 7>, 3> ticked{};
        for (std::size_t pi = 0; pi < patterns_.size() && pi < ticked.size(); ++pi)
            for (std::size_t day = 0; day < 7; ++day)
                ticked[pi][day] = BoxOf(*this, patterns_[pi].days[day])->GetCheck();
        // The code is returned after the remaining fields have been written too; deciding what to
        // do with a non-zero code is left to the caller.
        code = editor::AssignWeekdays(ticked, rec.YOUBI);
    }
    for (std::size_t pi = 0; pi < patterns_.size(); ++pi) {
        const PatternControls& p = patterns_[pi];
        SCHEDULE_REC::Pattern& pattern = rec.PATTERN[p.pattern];
        pattern.KEIBI = static_cast<std::uint8_t>(Selection(p.keibi));
        for (std::size_t s = 0; s < SCHEDULE_REC::kSteps; ++s) {
            pattern.SC_TIME[s] = times_[pi * SCHEDULE_REC::kSteps + s]->GetTime();
            // The two selections are combined into one stored value; output 3 is not read.
            pattern.SC_OUT[s] = editor::StepOutput(Selection(p.out1[s]), Selection(p.out2[s]));
        }
    }
    return code;
}

void CPatternTabPage::DisableAll() {
    for (const PatternControls& p : patterns_) {
        EnableDlgItem(p.keibi, false);
        if (HasDays(p))
            for (const int id : p.days)
                EnableDlgItem(id, false);
        for (std::size_t s = 0; s < SCHEDULE_REC::kSteps; ++s)
            for (const int id : {p.time[s], p.out1[s], p.out2[s], p.out3[s]})
                EnableDlgItem(id, false);
    }
}

bool CPatternTabPage::PreTranslateMessage(const ui::KeyMessage& message) {
    if (message.key == ui::Key::Tab) {
        // The message is posted and consumed, so the dialog does not also move the focus within
        // the tab. Forward from the last control sends 1, and backward from the first control
        // sends 0.
        if (!message.shift && message.focusId == lastControl_) {
            GetParent()->PostMessage(WM_PAGE_FOCUS, 1, 0);
            return true;
        }
        if (message.shift && message.focusId == firstControl_) {
            GetParent()->PostMessage(WM_PAGE_FOCUS, 0, 0);
            return true;
        }
    }
    // Every other key goes on to the schedule page: its function keys, ESC and Enter act there, once.
    return false;
}

// The first control, 1267, is the first pattern's Sunday box, which the calendar order puts
// leftmost. The last, 1322, is the third pattern's output 2 on step 4, because output 3 is
// disabled.
CWeekdayPatternPage::CWeekdayPatternPage()
    : CPatternTabPage(237,
                      {
                          {0,
                           "曜日パターン１",
                           1260,
                           {1253, 1254, 1255, 1256},
                           {1257, 1268, 1269, 1270},
                           {1258, 1271, 1273, 1274},
                           {1259, 1272, 1275, 1276},
                           {1261, 1262, 1263, 1264, 1265, 1266, 1267}},
                          {1,
                           "曜日パターン２",
                           1284,
                           {1277, 1278, 1279, 1280},
                           {1281, 1292, 1293, 1294},
                           {1282, 1295, 1297, 1298},
                           {1283, 1296, 1299, 1300},
                           {1285, 1286, 1287, 1288, 1289, 1290, 1291}},
                          {2,
                           "曜日パターン３",
                           1308,
                           {1301, 1302, 1303, 1304},
                           {1305, 1316, 1317, 1318},
                           {1306, 1319, 1321, 1322},
                           {1307, 1320, 1323, 1324},
                           {1309, 1310, 1311, 1312, 1313, 1314, 1315}},
                      },
                      1267, 1322) {}

// These are patterns 3 and 4 of SCHEDULE_REC::PATTERN. Their empty day arrays hide the weekday
// boxes and keep YOUBI untouched. The first control, 1262, is the first pattern's guard link, and
// the last, 1297, is the second pattern's output 2 on step 4.
CSpecialDayPatternPage::CSpecialDayPatternPage()
    : CPatternTabPage(238,
                      {
                          {3,
                           "特定日パターン１",
                           1262,
                           {1263, 1264, 1265, 1266},
                           {1267, 1277, 1278, 1279},
                           {1280, 1281, 1282, 1283},
                           {1284, 1285, 1286, 1287},
                           {}},
                          {4,
                           "特定日パターン２",
                           1268,
                           {1269, 1271, 1272, 1273},
                           {1270, 1290, 1293, 1296},
                           {1288, 1291, 1294, 1297},
                           {1289, 1292, 1295, 1298},
                           {}},
                      },
                      1262, 1297) {}
