/*
 * Builds, once, the report layouts that the print database installer writes into its layout table:
 * one ReportLayout per report macro, each with a title, two flags and a sequence of sections read
 * from work tables. Small helpers build columns (single, ranged, starting a new line, or running
 * over several lines) and sections (List, Card, Grid, optionally banded or continued). MakeLayouts
 * combines these, reusing some sections across several macros. ReportLayouts keeps the result in a
 * function-local static, so every caller shares the same vector.
 */
#include "install/ReportLayouts.h"

#include <initializer_list>
#include <string>

#include "db/tables/CSignalTable.h"
#include "db/tables/SpecialDataEvents.h"

namespace install {

namespace {

using report::LayoutColumn;
using report::LayoutSection;
using report::ReportLayout;
using report::SectionKind;

// A column that is both the first and the last of its item, so Col(4, 41, "名称") covers column 4
// alone. The other members of LayoutColumn keep their defaults.
LayoutColumn Col(int column, int width, std::string caption) {
    return {column, column, width, std::move(caption)};
}
// An item spanning columns first to last under one caption. For example, GroupList's Cols(4, 11,
// 26, "警備先") covers the eight columns 4 to 11 in a width of 26.
LayoutColumn Cols(int first, int last, int width, std::string caption) {
    return {first, last, width, std::move(caption)};
}
// A card item that starts a new line of the form.
LayoutColumn Line(LayoutColumn c) {
    // Takes the column by value and returns the changed copy, so it can wrap a Col call directly
    // inside a column list.
    c.lineStart = true;
    return c;
}
// Columns joined by blanks that go on over further lines when they do not fit.
LayoutColumn Run(int first, int last, int width, std::string caption) {
    // Sets the fifth aggregate member to true, which is the only thing that distinguishes it from
    // Cols. Run(9, 72, 104, "エリア") therefore covers the 64 columns 9 to 72.
    return {first, last, width, std::move(caption), true};
}

// The base section. Its kind keeps LayoutSection's default value; Card and Grid start from a List
// and then overwrite kind and their own members.
LayoutSection List(std::string table, std::vector<LayoutColumn> columns, bool newPage = false) {
    LayoutSection s;
    s.table = std::move(table);
    s.newPage = newPage;
    s.columns = std::move(columns);
    return s;
}
// Card sections default to two cells; only the T_ADDRESS and T_MAILDATA cards pass three.
LayoutSection Card(std::string table, std::vector<LayoutColumn> columns, bool newPage = false,
                   int cells = 2) {
    LayoutSection s = List(std::move(table), std::move(columns), newPage);
    s.kind = SectionKind::Card;
    s.cells = cells;
    return s;
}
// Banded and Continued take the section by value and return it with one member changed, so they
// can wrap List, Card or Grid calls inline.
LayoutSection Banded(LayoutSection s, int bands) {
    s.bands = bands;
    return s;
}
// Used for T_TOKKAI02, T_TOKKAI03 and the special-day patterns, each of which comes directly after
// a grid with the same columns.
LayoutSection Continued(LayoutSection s) {
    s.continued = true;
    return s;
}
// One wide row read as `heads.size()` groups of `size` values from column `start` on, one line per group.
LayoutSection Grid(std::string table, int start, int size, std::vector<std::string> heads, int headWidth,
                   std::string headCaption, std::vector<LayoutColumn> columns, int bands = 1) {
    // groupCount comes from heads.size(), so each head makes one group. Group g starts at start +
    // g * size, and column numbers count from 1 within the group. For T_TOKKAI00 (start 3, size 4,
    // five heads), 通報先A reads columns 3 to 6 and 通報先E reads columns 19 to 22.
    LayoutSection s = List(std::move(table), std::move(columns));
    s.kind = SectionKind::Grid;
    s.groupStart = start;
    s.groupSize = size;
    s.groupCount = static_cast<int>(heads.size());
    s.heads = std::move(heads);
    s.headWidth = headWidth;
    s.headCaption = std::move(headCaption);
    s.bands = bands;
    return s;
}

// Pads only numbers below ten: 7 gives "07", 12 gives "12", and 100 stays "100".
std::string Two(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// Produces heads for first through first + count - 1; NumberHeads(1, 60) gives "01" to "60" for
// the special days.
std::vector<std::string> NumberHeads(int first, int count) {
    std::vector<std::string> heads;
    for (int n = first; n < first + count; ++n) {
        heads.push_back(Two(n));
    }
    return heads;
}

// The event kinds of the special data as the report-destination page names them, `count` from `first`.
std::vector<std::string> LineEvents(std::size_t first, std::size_t count) {
    // Indexes SpecialDataEvents without a bounds check, so first + count must not exceed its size.
    // The callers request events 0–9, 10–19, 20–27, and 0 up to kSpecialDataEventCount - 1.
    std::vector<std::string> heads;
    for (std::size_t i = first; i < first + count; ++i) {
        heads.emplace_back(SpecialDataEvents[i].lineLabel);
    }
    return heads;
}

// Numbered captions for a run of single columns.
std::vector<LayoutColumn> Numbered(std::vector<LayoutColumn> head, int firstColumn, int count,
                                   int firstNumber, int width, const std::string& prefix) {
    // Appends after the columns already in head. For example, Numbered(head, 2, 32, 1, 3, "") adds
    // columns 2 to 33 captioned "01" to "32".
    for (int i = 0; i < count; ++i) {
        head.push_back(Col(firstColumn + i, width, prefix + Two(firstNumber + i)));
    }
    return head;
}

// The six columns shared by every card list, with column 2 left out. The customer and master lists
// copy this section and append their own columns from column 8 or 9 onward.
LayoutSection CardList(const char* table) {
    return List(table, {Col(1, 4, "No."), Col(3, 12, "シリアル番号"), Col(4, 17, "カード名称"),
                        Col(5, 9, "暗証番号"), Col(6, 19, "ID(18桁)"), Col(7, 9, "個人ｺｰﾄﾞ")});
}

// Guard destination lists that follow the group list in the tenant-group and patrol-group reports,
// where each is split into two bands.
LayoutSection KeibiList(const char* table, bool newPage) {
    return List(table, {Col(2, 6, "警備先"), Col(3, 25, "略称")}, newPage);
}

LayoutSection GroupList(const char* table, bool newPage) {
    return List(table, {Col(2, 4, "No."), Col(3, 17, "グループ名称"), Cols(4, 11, 26, "警備先")}, newPage);
}

LayoutSection InputChannels1() {
    return List("T_TERM_IN01",
                {Col(2, 3, "CH"), Col(3, 25, "名称"), Col(4, 5, "ｴﾘｱ"), Col(5, 9, "接点形態"),
                 Col(6, 9, "検知時間"), Col(7, 13, "入力種別"), Col(8, 9, "発生復旧"), Col(9, 3, "通報先|Ａ"),
                 Col(10, 3, "通報先|Ｂ"), Col(11, 3, "通報先|Ｃ"), Col(12, 3, "通報先|Ｅ"),
                 Col(13, 9, "終了形態"), Col(14, 5, "発報"), Col(15, 9, "通話優先")});
}

LayoutSection InputChannels2() {
    std::vector<LayoutColumn> columns{Col(2, 3, "CH"), Col(3, 25, "名称")};
    // Twenty mail destination columns, 4 to 23, all sharing the caption text before the bar and
    // numbered 01 to 20 after it. 未動作 follows at column 24, and the whole section starts on a new
    // page.
    for (int n = 1; n <= 20; ++n) {
        columns.push_back(Col(3 + n, 3, "メール送信先|" + Two(n)));
    }
    columns.push_back(Col(24, 14, "未動作"));
    return List("T_TERM_IN02", columns, true);
}

LayoutSection InputChannels3() {
    return List("T_TERM_IN03",
                {Col(2, 3, "CH"), Col(3, 25, "名称"), Col(4, 6, "警報出力1|装置"),
                 Col(5, 5, "警報出力1|接点"), Col(6, 5, "警報出力1|停止"), Col(7, 6, "警報出力2|装置"),
                 Col(8, 5, "警報出力2|接点"), Col(9, 5, "警報出力2|停止"), Col(10, 5, "信号コード|発生"),
                 Col(11, 5, "信号コード|復旧"), Col(12, 5, "信号コード|サブ")},
                true);
}

// One section shape used by two reports: on a new page after the input channels in M_TERMIN, and
// on its own without a page break in M_OUTDEV.
LayoutSection OutputContacts(bool newPage) {
    return List("T_TERM_OUT",
                {Col(2, 3, "CH"), Col(3, 25, "名称"), Col(4, 27, "出力方法"), Col(5, 9, "パルス"),
                 Col(6, 9, "接点形態")},
                newPage);
}

// The schedule of one pattern: its guard area and four steps of time and two outputs.
std::vector<LayoutColumn> PatternColumns() {
    // Thirteen columns in total: the guard area at column 1 and step s at columns 2 + 3s to 4 +
    // 3s, so step ④ ends at column 13. This fills the 13-wide special-day groups exactly and,
    // after the weekday column, the 14-wide weekday groups.
    std::vector<LayoutColumn> c{Col(1, 9, "警備連動")};
    const char* steps[4] = {"スケジュール①", "スケジュール②", "スケジュール③", "スケジュール④"};
    for (int step = 0; step < 4; ++step) {
        const std::string group = std::string(steps[step]) + "|";
        c.push_back(Col(2 + 3 * step, 7, group + "時刻"));
        c.push_back(Col(3 + 3 * step, 7, group + "出力１"));
        c.push_back(Col(4 + 3 * step, 7, group + "出力２"));
    }
    return c;
}

std::vector<ReportLayout> MakeLayouts() {
    std::vector<ReportLayout> v;
    // Each entry gives a macro name, a title, two flags and its sections. The installer writes
    // each entry as one row, with the sections flattened by report::FormatSections.
    v.push_back({"M_TERMLIST",
                 "端末一覧",
                 false,
                 true,
                 {List("T_TERMLIST", {Col(1, 5, "No."), Col(2, 10, "端末ID"), Col(3, 11, "テナントID"),
                                      Col(4, 41, "名称"), Col(5, 11, "種別"), Col(6, 9, "入力増設"),
                                      Col(7, 9, "出力増設"), Col(8, 9, "入退室"), Col(9, 9, "画像")})}});
    v.push_back({"M_HRIREKI",
                 "発報履歴",
                 false,
                 true,
                 {List("T_HAPPORIREKI",
                       {Col(1, 4, "No."), Col(2, 10, "端末ID"), Col(3, 41, "名称"), Col(4, 20, "起動時刻"),
                        Col(5, 11, "エリア番号"), Col(6, 8, "装置"), Col(7, 4, "CH"), Col(8, 12, "状態"),
                        Col(9, 11, "シリアル№"), Col(10, 16, "発報状況"), Col(11, 9, "再呼回数")})}});
    v.push_back(
        {"M_ERRORLOG",
         "ログ",
         false,
         true,
         {List("T_ERRORLOG", {Col(1, 4, "No."), Col(2, 14, "種別"), Col(3, 10, "端末ID"), Col(4, 41, "名称"),
                              Col(5, 20, "起動時刻"), Col(6, 10, "操作元"), Run(7, 7, 60, "ログ内容")})}});
    // Line starts each of the four picture devices on a new line of the card. Each is followed by
    // its four channels run together: columns 12–15, 17–20, 22–25 and 27–30.
    v.push_back({"M_Bukken",
                 "物件情報",
                 false,
                 false,
                 {Card("T_bukken",
                       {Col(1, 10, "端末ID"), Col(2, 6, "テナントID"), Col(3, 40, "物件名称"),
                        Col(4, 10, "端末種別"), Col(5, 4, "送信機"), Col(6, 4, "入力増設装置"),
                        Col(7, 4, "出力増設装置"), Col(8, 4, "入退室管理装置"), Col(9, 4, "画像装置"),
                        Col(10, 6, "表示装置"), Line(Col(11, 12, "画像装置1")), Run(12, 15, 24, "CH"),
                        Line(Col(16, 12, "画像装置2")), Run(17, 20, 24, "CH"), Line(Col(21, 12, "画像装置3")),
                        Run(22, 25, 24, "CH"), Line(Col(26, 12, "画像装置4")), Run(27, 30, 24, "CH")})}});
    v.push_back({"M_Kihon",
                 "基本データ",
                 false,
                 false,
                 {Card("T_Kihon", {Col(1, 10, "端末ID"),
                                   Col(2, 40, "物件名称"),
                                   Col(3, 6, "回線種別"),
                                   Col(4, 24, "電話番号"),
                                   Col(5, 12, "サブアドレス"),
                                   Col(6, 8, "パケットDビット"),
                                   Col(7, 4, "パケット課金"),
                                   Col(8, 4, "解除着信回数"),
                                   Col(9, 4, "開始着信回数"),
                                   Col(10, 14, "ナンバーディスプレイ"),
                                   Col(11, 4, "発信優先"),
                                   Col(12, 4, "ダイヤル自動切替"),
                                   Col(13, 24, "アンサー電話番号1"),
                                   Col(14, 24, "アンサー電話番号2"),
                                   Col(15, 24, "アンサー電話番号3"),
                                   Col(16, 24, "アンサー電話番号4"),
                                   Col(17, 24, "アンサー電話番号5"),
                                   Col(18, 24, "アンサー電話番号6"),
                                   Col(19, 4, "回線切替"),
                                   Col(20, 8, "回線切替暗証"),
                                   Col(21, 10, "キーボックス種別"),
                                   Col(22, 4, "キーボックスエリア"),
                                   Col(23, 4, "LP設定"),
                                   Col(24, 4, "MK設定"),
                                   Col(25, 12, "定時通報時刻"),
                                   Col(26, 10, "定時通報"),
                                   Col(27, 4, "バッテリーチェック"),
                                   Col(28, 12, "バッテリーチェック時刻"),
                                   Col(29, 4, "24時間セットミス"),
                                   Col(30, 4, "断線設定"),
                                   Col(31, 16, "カード運用モード"),
                                   Col(32, 4, "自動アップロード")})}});
    {
        // One head per signal code default, numbered from 01. The grid uses group size 1 from
        // column 3, so it reads one code column per signal, printed in two bands.
        std::vector<std::string> signals;
        for (std::size_t i = 0; i < SignalCodeDefaults.size(); ++i) {
            signals.push_back(Two(static_cast<int>(i) + 1) + " " + std::string(SignalCodeDefaults[i].name));
        }
        v.push_back({"M_Sig",
                     "信号コード",
                     false,
                     false,
                     {Card("T_SIG", {Col(1, 10, "物件ＩＤ"), Col(2, 40, "物件名称")}),
                      Grid("T_SIG", 3, 1, signals, 28, "No 信号名称", {Col(1, 11, "信号コード")}, 2)}});
    }
    // Card lists: the page header names the terminal and the card operation mode.
    {
        // All four card reports read T_CARD_INFO. The customer list adds the areas in columns 9 to
        // 72, the master list adds the kind at column 8 and the groups in columns 9 to 16, and the
        // patrol and maintenance lists add nothing.
        LayoutSection customer = CardList("T_CARD_INFO");
        customer.columns.push_back(Run(9, 72, 104, "エリア"));
        v.push_back({"M_KCARD", "顧客カード一覧", true, true, {customer}});
        v.push_back({"M_JCARD", "巡回カード一覧", true, true, {CardList("T_CARD_INFO")}});
        LayoutSection master = CardList("T_CARD_INFO");
        master.columns.push_back(Col(8, 10, "種別"));
        master.columns.push_back(Run(9, 16, 26, "グループ"));
        // A numbered group list. The first tenant-group table starts a new page; the other three
        // and the patrol groups follow it, all printed in two bands.
        const auto groups = [](const char* table, const char* caption, bool newPage) {
            return List(table, {Col(2, 4, "No."), Col(3, 17, caption)}, newPage);
        };
        v.push_back({"M_MCARD",
                     "マスタカード一覧",
                     true,
                     true,
                     {master, Banded(groups("T_TNTGRP16_1", "テナントグループ", true), 2),
                      Banded(groups("T_TNTGRP16_2", "テナントグループ", false), 2),
                      Banded(groups("T_TNTGRP16_3", "テナントグループ", false), 2),
                      Banded(groups("T_TNTGRP16_4", "テナントグループ", false), 2),
                      Banded(groups("T_JYUNKAI_GRP", "巡回グループ", false), 2)}});
        v.push_back({"M_HCARD", "保守カード一覧", true, true, {CardList("T_CARD_INFO")}});
    }
    v.push_back({"M_TenantGrp",
                 "テナントグループ",
                 true,
                 false,
                 {GroupList("T_TNTGRP", false), Banded(KeibiList("T_KEIBILIST", true), 2)}});
    // The same sections as the tenant-group layout, plus a second guard list from T_KEIBILIST2 on
    // the same page.
    v.push_back({"M_JyunkaiGrp",
                 "巡回グループ",
                 true,
                 false,
                 {GroupList("T_TNTGRP", false), Banded(KeibiList("T_KEIBILIST", true), 2),
                  Banded(KeibiList("T_KEIBILIST2", false), 2)}});
    v.push_back(
        {"M_AnshoSet",
         "解除暗証設定",
         true,
         false,
         {Banded(List("T_ANSHO01", {Col(2, 4, "No."), Col(3, 17, "名称"), Col(4, 9, "暗証番号")}), 2),
          Banded(List("T_ANSHO02", {Col(2, 4, "No."), Col(3, 17, "名称"), Col(4, 9, "暗証番号")}), 2)}});
    v.push_back(
        {"M_ANSHOSEL",
         "カード/暗証選択",
         true,
         false,
         {Banded(List("T_CARDANSHO01", {Col(2, 4, "No."), Col(3, 5, "選択"), Col(4, 17, "名称")}), 2),
          Banded(List("T_CARDANSHO02", {Col(2, 4, "No."), Col(3, 5, "選択"), Col(4, 17, "名称")}), 2)}});
    // Because grid columns count within each one-column group from 11, output n (1 to 4) reads its
    // device at column 10 + n and its contact at column 14 + n.
    v.push_back(
        {"M_Keibisaki",
         "警備先",
         false,
         false,
         {Card("Ｔ_KeibisakiInfo",
               {Col(1, 10, "端末ID"), Col(2, 40, "物件名称"), Col(3, 6, "テナントID"),
                Col(4, 40, "警備先名称"), Col(5, 10, "定時監視"), Col(6, 24, "略称"), Col(7, 12, "定時間隔"),
                Col(8, 4, "エリア種別"), Col(9, 6, "解除時間"), Col(10, 6, "開始時間")}),
          // The four guard outputs, device and contact (columns 11-14 and 15-18).
          Grid("Ｔ_KeibisakiInfo", 11, 1, {"警備出力１", "警備出力２", "警備出力３", "警備出力４"}, 11, "",
               {Col(1, 6, "装置"), Col(5, 6, "接点")})}});
    for (int half = 0; half < 2; ++half) {
        // from is 1 for M_KYOYO and 33 for M_KYOYO2. The names grid then reads columns 3–34 or
        // 35–66 of T_KibisakiCD2, and the marks list reads columns 2–33 or 34–65 of
        // T_KyouyuMeisai, captioned 01–32 or 33–64.
        const int from = 1 + 32 * half;
        // The guard destinations of the half by number, then per shared area its marks under those numbers.
        const LayoutSection terminal = Card("T_KibisakiCD2", {Col(1, 10, "端末ID"), Col(2, 40, "物件名称")});
        const LayoutSection names = Grid("T_KibisakiCD2", 2 + from, 1, NumberHeads(from, 32), 6, "警備先",
                                         {Col(1, 41, "警備先名称")}, 2);
        auto marks = Numbered({Col(1, 41, "共用エリア")}, 1 + from, 32, from, 3, "");
        v.push_back({half == 0 ? "M_KYOYO" : "M_KYOYO2",
                     "共用エリア",
                     false,
                     true,
                     {terminal, names, List("T_KyouyuMeisai", marks, true)}});
    }
    v.push_back({"M_TERMIN",
                 "接点入出力設定",
                 true,
                 true,
                 {InputChannels1(), InputChannels2(), InputChannels3(), OutputContacts(true)}});
    v.push_back({"M_OUTDEV", "出力増設装置", true, false, {OutputContacts(false)}});
    {
        const LayoutSection controller = Card("T_ACSCNTDEV", {Col(1, 10, "端末ID"),
                                                              Col(2, 24, "担当警備先"),
                                                              Col(3, 24, "待受表示"),
                                                              Col(4, 14, "運用モード"),
                                                              Col(5, 8, "開始/解除出力"),
                                                              Col(6, 8, "電気錠解錠入力"),
                                                              Col(7, 6, "タグ設定"),
                                                              Col(8, 10, "解除操作"),
                                                              Col(9, 4, "解錠時電気錠出力"),
                                                              Col(10, 26, "解錠操作"),
                                                              Col(11, 4, "解錠時通報"),
                                                              Col(12, 10, "セットミス鳴動"),
                                                              Col(13, 8, "ホールドアップ番号"),
                                                              Col(14, 12, "待受画面"),
                                                              Col(15, 8, "エリア表示"),
                                                              Col(16, 12, "グラフィック表示"),
                                                              Col(17, 24, "テキスト1"),
                                                              Col(18, 24, "テキスト2"),
                                                              Col(19, 6, "開始ボタン"),
                                                              Col(20, 6, "解除ボタン"),
                                                              Col(21, 6, "戻るボタン"),
                                                              Col(22, 8, "対応レベル"),
                                                              Col(23, 4, "カードエラー通報")});
        const std::vector<LayoutColumn> tenants{Col(2, 4, "No."), Col(3, 11, "テナントID"), Col(4, 5, "対応"),
                                                Col(5, 25, "略称"), Col(6, 5, "待受")};
        // Both macros get the same controller card and the same two banded tenant lists.
        for (const char* macro : {"M_CARDDEV", "M_CARDDEV_318"}) {
            v.push_back({macro,
                         "入退室管理装置",
                         true,
                         false,
                         {controller, Banded(List("T_TENANTO01", tenants), 2),
                          Banded(List("T_TENANTO02", tenants), 2)}});
        }
    }
    {
        // The destinations A-E, one line each, and per event kind its destination marks and end condition
        // (ten kinds in each of T_TOKKAI01-03) and its output destination, as the report-destination page
        // shows them.
        const LayoutSection destinations =
            Grid("T_TOKKAI00", 3, 4, {"通報先A", "通報先B", "通報先C", "通報先D", "通報先E"}, 9, "",
                 {Col(1, 25, "電話番号"), Col(2, 13, "サブアドレス"), Col(3, 19, "通信方式"),
                  Col(4, 15, "定時発ID送信")});
        const std::vector<LayoutColumn> pattern{Col(1, 3, "連絡先|Ａ"), Col(2, 3, "連絡先|Ｂ"),
                                                Col(3, 3, "連絡先|Ｃ"), Col(4, 3, "連絡先|Ｅ"),
                                                Col(5, 9, "終了方式")};
        // Each of T_TOKKAI01 to T_TOKKAI03 is read from column 2 in groups of five, so event g of
        // a table uses columns 2 + 5g to 6 + 5g and its tenth event ends at column 51. The 28
        // events are split 10, 10 and 8.
        v.push_back(
            {"M_TOKKAIPRINT",
             "特定データ 通報先",
             true,
             false,
             {destinations, Grid("T_TOKKAI01", 2, 5, LineEvents(0, 10), 31, "特定データ（回線）", pattern),
              Continued(Grid("T_TOKKAI02", 2, 5, LineEvents(10, 10), 31, "", pattern)),
              Continued(Grid("T_TOKKAI03", 2, 5, LineEvents(20, 8), 31, "", pattern))}});
        // One two-column group per event from column 2, so event e reads its device at 2 + 2e and
        // its channel at 3 + 2e.
        v.push_back({"M_TOKKAISEN",
                     "特定データ 出力",
                     true,
                     false,
                     {Grid("T_TOKOUT", 2, 2, LineEvents(0, kSpecialDataEventCount), 31, "特定データ（回線）",
                           {Col(1, 8, "特定データ出力先|装置ID"), Col(2, 8, "特定データ出力先|ﾁｬﾝﾈﾙID")})}});
    }
    for (int part = 0; part < 2; ++part) {
        const char* table = part == 0 ? "T_TOKMAIL01" : "T_TOKMAIL02";
        // Part 0 covers events 0 to 14 and part 1 covers events 15 to 27. Each event is one
        // three-wide column from column 4, so part 0 ends at column 18 and part 1 at column 16.
        const std::size_t first = part == 0 ? 0 : 15;
        const std::size_t count = part == 0 ? 15 : 13;
        // The event kinds as the mail-list page heads its columns, written top to bottom.
        LayoutSection mails = List(table, {Col(2, 5, "No."), Col(3, 41, "メールアドレス")});
        for (std::size_t e = 0; e < count; ++e) {
            mails.columns.push_back(
                Col(4 + static_cast<int>(e), 3, std::string(SpecialDataEvents[first + e].mailLabel)));
        }
        mails.verticalCaptions = true;
        // The preparing macro of each half prints nothing; the second one prints the table.
        v.push_back(
            {part == 0 ? "M_TOKMAIL01PRINT" : "M_TOKMAIL02PRINT", "特定データ メール", true, true, {}});
        v.push_back(
            {part == 0 ? "M_TOKMAIL01" : "M_TOKMAIL02", "特定データ メール", true, true, {std::move(mails)}});
    }
    {
        // Three weekday patterns: the day column sits at 4, 18 and 32, with the schedules at 5–17,
        // 19–31 and 33–45. The two special-day patterns follow at 46–58 and 59–71.
        const std::vector<std::string> weekdays{"曜日パターン１", "曜日パターン２", "曜日パターン３"};
        v.push_back({"M_SCHEDULE",
                     "スケジュール",
                     false,
                     false,
                     {Card("T_SCHEDULE", {Col(1, 10, "物件ＩＤ"), Col(2, 40, "物件名称"),
                                          Col(3, 10, "スケジュール機能有無")}),
                      Grid("T_SCHEDULE", 4, 14, weekdays, 17, "", {Col(1, 57, "曜日")}),
                      Grid("T_SCHEDULE", 5, 14, weekdays, 17, "", PatternColumns()),
                      Continued(Grid("T_SCHEDULE", 46, 13, {"特定日パターン１", "特定日パターン２"}, 17, "",
                                     PatternColumns()))}});
    }
    // Sixty special days of two columns each from column 4, so day 60 ends at column 123; the grid
    // prints in three bands.
    v.push_back(
        {"M_TOKUTEIBI",
         "特定日",
         false,
         false,
         {Card("T_TOKUTEIBI", {Col(1, 10, "物件ＩＤ"), Col(2, 40, "物件名称"), Col(3, 6, "テナントＩＤ")}),
          Grid("T_TOKUTEIBI", 4, 2, NumberHeads(1, 60), 4, "No", {Col(1, 7, "日付"), Col(2, 9, "指定種別")},
               3)}});
    v.push_back({"M_NYUTAI",
                 "簡易入退",
                 false,
                 false,
                 {Card("T_NYUTAI", {Col(1, 10, "端末ID"), Col(2, 40, "名称"), Col(3, 4, "簡易入退"),
                                    Col(4, 6, "転送方法"), Cols(5, 9, 16, "メール送信先01-05"),
                                    Col(10, 6, "送信時刻")})}});
    // A layout with no sections, so this macro still gets a row in the layout table.
    v.push_back({"M_ADRMAIL_Q", "LAN・メール設定", false, false, {}});
    // Two cards of three cells each. Line puts each address or server on its own line, with its
    // port and response interval beside it.
    v.push_back(
        {"M_ADDRESS_STEP02",
         "LAN・メール設定",
         false,
         false,
         {Card("T_ADDRESS",
               {Col(1, 10, "端末ID"), Col(2, 40, "名称"), Line(Col(3, 4, "DHCP")), Col(4, 16, "IPアドレス"),
                Col(5, 16, "サブネットマスク"), Col(6, 16, "ゲートウェイ"), Line(Col(7, 16, "受信装置(主)")),
                Col(8, 6, "ポート"), Col(9, 6, "応答間隔"), Line(Col(10, 16, "受信装置(副)")),
                Col(11, 6, "ポート"), Col(12, 6, "応答間隔"), Line(Col(13, 16, "FTP転送先(主)")),
                Col(14, 6, "ポート"), Line(Col(15, 16, "FTP転送先(副)")), Col(16, 6, "ポート"),
                Line(Col(17, 16, "ログイン名")), Col(18, 8, "パスワード")},
               false, 3),
          Card(
              "T_MAILDATA",
              {Col(1, 10, "端末ID"), Col(2, 4, "メール"), Col(3, 16, "DNSサーバ"),
               Line(Col(4, 40, "メールアドレス")), Col(5, 4, "SMTP認証"), Line(Col(6, 40, "ダイジェスト")),
               Line(Col(7, 40, "受信サーバ")), Col(8, 6, "ポート"), Line(Col(9, 4, "POP before SMTP")),
               Col(10, 40, "受信アカウント"), Line(Col(11, 8, "パスワード")), Line(Col(12, 40, "送信サーバ")),
               Col(13, 6, "ポート"), Line(Col(14, 40, "送信アカウント")), Col(15, 8, "パスワード")},
              false, 3)}});
    // The card search reports.
    v.push_back(
        {"M_CARDSEARCH_EASY_KOKYAKU",
         "カード検索 顧客カード(簡易)",
         false,
         true,
         {List("T_CARDSEARCH_EASY_KOKYAKU", {Col(2, 20, "カード"), Col(3, 17, "名義"), Col(1, 10, "端末ID"),
                                             Col(4, 41, "名称"), Run(5, 68, 60, "エリア")})}});
    v.push_back({"M_CARDSEARCH_KOKYAKU",
                 "カード検索 顧客カード",
                 false,
                 true,
                 {List("T_CARDSEARCH_KOKYAKU",
                       {Col(1, 20, "カード"), Col(2, 17, "名義"), Col(3, 4, "No."), Col(4, 10, "端末ID"),
                        Col(5, 11, "テナントID"), Col(6, 41, "名称")})}});
    // Shared by the patrol and maintenance card searches, which both read T_CARDSEARCH_HOSYU.
    const std::vector<LayoutColumn> patrol{Col(1, 4, "No."), Col(2, 20, "カード"), Col(3, 17, "名義"),
                                           Col(4, 10, "端末ID"), Col(5, 41, "名称")};
    v.push_back(
        {"M_CARDSEARCH_JYUNKAI", "カード検索 巡回カード", false, true, {List("T_CARDSEARCH_HOSYU", patrol)}});
    v.push_back(
        {"M_CARDSEARCH_HOSYU", "カード検索 保守カード", false, true, {List("T_CARDSEARCH_HOSYU", patrol)}});
    v.push_back({"M_CARDSEARCH_MASTER",
                 "カード検索 マスタカード",
                 false,
                 true,
                 {List("T_CARDSEARCH_MASTER",
                       {Col(1, 20, "カード"), Col(2, 17, "名義"), Col(3, 4, "No."), Col(4, 10, "端末ID"),
                        Col(5, 41, "名称"), Col(6, 10, "種別"), Col(7, 4, "No."), Col(8, 17, "グループ名称"),
                        Run(9, 16, 26, "エリア")})}});
    return v;
}

}  // namespace

// Built on the first call only, following the language rules for function-local statics; the
// installer's Lay reads it on every install.
const std::vector<ReportLayout>& ReportLayouts() {
    static const std::vector<ReportLayout> layouts = MakeLayouts();
    return layouts;
}

}  // namespace install
