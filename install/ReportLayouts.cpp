#include "install/ReportLayouts.h"

#include <initializer_list>
#include <string>

namespace install {

namespace {

using report::LayoutColumn;
using report::LayoutSection;
using report::ReportLayout;

LayoutColumn Col(int column, int width, std::string caption) {
    return {column, column, width, std::move(caption)};
}
LayoutColumn Cols(int first, int last, int width, std::string caption) {
    return {first, last, width, std::move(caption)};
}

LayoutSection List(std::string table, std::vector<LayoutColumn> columns, bool newPage = false) {
    return {std::move(table), false, newPage, std::move(columns)};
}
LayoutSection Card(std::string table, std::vector<LayoutColumn> columns, bool newPage = false) {
    return {std::move(table), true, newPage, std::move(columns)};
}

std::string Two(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// The 28 event kinds of the special data, in column order.
constexpr const char* kEventKinds[28] = {
    "KEIBI",      "KYOSEI",       "HOLDUP",     "ANSHOERR", "CARDERR", "CARDREADERR", "ELECTRICKEY",
    "GENBACYAKU", "TEIJI",        "DENGEN",     "TEIDEN",   "BATTERY", "NODEERR",     "SYADAN",
    "TANPA",      "COMMERR",      "KANKYO",     "TEST",     "HOSYU",   "HEISOKU",     "HEIKAITEN",
    "ZANRYU",     "SHUTTEROPCLS", "SHUTTERERR", "MEMERR",   "DOORERR", "NAMESND",     "TELHOOK"};

// Numbered captions for a run of single columns.
std::vector<LayoutColumn> Numbered(std::vector<LayoutColumn> head, int firstColumn, int count,
                                   int firstNumber, int width, const std::string& prefix) {
    for (int i = 0; i < count; ++i) {
        head.push_back(Col(firstColumn + i, width, prefix + Two(firstNumber + i)));
    }
    return head;
}

LayoutSection CardList(const char* table) {
    return List(table, {Col(1, 4, "No."), Col(3, 9, "シリアル番号"), Col(4, 17, "カード名称"),
                        Col(5, 9, "暗証番号"), Col(6, 19, "ID(18桁)"), Col(7, 5, "個人ｺｰﾄﾞ")});
}

LayoutSection KeibiList(const char* table, bool newPage) {
    return List(table, {Col(2, 6, "警備先"), Col(3, 25, "略称")}, newPage);
}

LayoutSection GroupList(const char* table, bool newPage) {
    return List(table, {Col(2, 4, "No."), Col(3, 17, "グループ名称"), Cols(4, 11, 26, "警備先")}, newPage);
}

LayoutSection InputChannels1() {
    return List("T_TERM_IN01", {Col(2, 3, "CH"), Col(3, 25, "名称"), Col(4, 4, "ｴﾘｱ"), Col(5, 8, "接点形態"),
                                Col(6, 7, "検知時間"), Col(7, 10, "入力種別"), Col(8, 6, "発生復旧"),
                                Col(9, 3, "A"), Col(10, 3, "B"), Col(11, 3, "C"), Col(12, 3, "E"),
                                Col(13, 8, "終了形態"), Col(14, 5, "発報"), Col(15, 6, "通話優先")});
}

LayoutSection InputChannels2() {
    auto columns = Numbered({Col(2, 3, "CH"), Col(3, 25, "名称")}, 4, 20, 1, 3, "");
    columns.push_back(Col(24, 12, "未動作"));
    return List("T_TERM_IN02", columns, true);
}

LayoutSection InputChannels3() {
    return List("T_TERM_IN03",
                {Col(2, 3, "CH"), Col(3, 25, "名称"), Col(4, 6, "警報出力1"), Col(5, 4, "接点"),
                 Col(6, 5, "停止1"), Col(7, 6, "警報出力2"), Col(8, 4, "接点"), Col(9, 5, "停止2"),
                 Col(10, 5, "発生"), Col(11, 5, "復旧"), Col(12, 4, "サブ")},
                true);
}

LayoutSection OutputContacts(bool newPage) {
    return List("T_TERM_OUT",
                {Col(2, 3, "CH"), Col(3, 25, "名称"), Col(4, 22, "出力方法"), Col(5, 8, "パルス"),
                 Col(6, 8, "接点形態")},
                newPage);
}

std::vector<LayoutColumn> EventGroups(int firstKind, int count) {
    std::vector<LayoutColumn> columns{Col(1, 10, "端末ID")};
    for (int i = 0; i < count; ++i) {
        const int first = 2 + 5 * i;
        columns.push_back(Cols(first, first + 4, 16, kEventKinds[firstKind + i]));
    }
    return columns;
}

std::vector<LayoutColumn> ScheduleColumns() {
    std::vector<LayoutColumn> c{Col(1, 10, "端末ID"), Col(2, 30, "名称"), Col(3, 10, "スケジュール")};
    int column = 4;
    const char* groups[5] = {"曜日1", "曜日2", "曜日3", "特定日1", "特定日2"};
    for (int g = 0; g < 5; ++g) {
        if (g < 3) {
            c.push_back(Col(column++, 40, std::string(groups[g]) + " 曜日"));
        }
        c.push_back(Col(column++, 10, std::string(groups[g]) + " エリア"));
        for (int step = 1; step <= 4; ++step) {
            c.push_back(Cols(column, column + 2, 16, std::string(groups[g]) + " SC" + std::to_string(step)));
            column += 3;
        }
    }
    return c;
}

std::vector<ReportLayout> MakeLayouts() {
    std::vector<ReportLayout> v;
    v.push_back({"M_TERMLIST",
                 "端末一覧",
                 false,
                 true,
                 {List("T_TERMLIST", {Col(1, 5, "No."), Col(2, 10, "端末ID"), Col(3, 8, "テナントID"),
                                      Col(4, 40, "名称"), Col(5, 10, "種別"), Col(6, 8, "入力増設"),
                                      Col(7, 8, "出力増設"), Col(8, 8, "入退室"), Col(9, 8, "画像")})}});
    v.push_back({"M_HRIREKI",
                 "発報履歴",
                 false,
                 true,
                 {List("T_HAPPORIREKI",
                       {Col(1, 4, "No."), Col(2, 10, "端末ID"), Col(3, 20, "名称"), Col(4, 18, "起動時刻"),
                        Col(5, 8, "エリア番号"), Col(6, 8, "装置"), Col(7, 4, "CH"), Col(8, 10, "状態"),
                        Col(9, 10, "シリアル№"), Col(10, 12, "発報状況"), Col(11, 6, "再呼回数")})}});
    v.push_back(
        {"M_ERRORLOG",
         "ログ",
         false,
         true,
         {List("T_ERRORLOG", {Col(1, 4, "No."), Col(2, 14, "種別"), Col(3, 10, "端末ID"), Col(4, 20, "名称"),
                              Col(5, 18, "起動時刻"), Col(6, 10, "操作元"), Col(7, 50, "ログ内容")})}});
    v.push_back(
        {"M_Bukken",
         "物件情報",
         false,
         false,
         {Card("T_bukken", {Col(1, 10, "端末ID"), Col(2, 6, "テナントID"), Col(3, 40, "物件名称"),
                            Col(4, 10, "端末種別"), Col(5, 4, "送信機"), Col(6, 4, "入力増設装置"),
                            Col(7, 4, "出力増設装置"), Col(8, 4, "入退室管理装置"), Col(9, 4, "画像装置"),
                            Col(10, 6, "表示装置"), Col(11, 12, "画像装置1"), Cols(12, 15, 12, "CH"),
                            Col(16, 12, "画像装置2"), Cols(17, 20, 12, "CH"), Col(21, 12, "画像装置3"),
                            Cols(22, 25, 12, "CH"), Col(26, 12, "画像装置4"), Cols(27, 30, 12, "CH")})}});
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
    v.push_back({"M_Sig",
                 "信号コード",
                 false,
                 false,
                 {Card("T_SIG", Numbered({Col(1, 10, "端末ID"), Col(2, 40, "名称")}, 3, 48, 1, 4, "信号"))}});
    // Card lists: the page header names the terminal and the card operation mode.
    {
        LayoutSection customer = CardList("T_CARD_INFO");
        customer.columns.push_back(Cols(9, 72, 40, "エリア"));
        v.push_back({"M_KCARD", "顧客カード一覧", true, true, {customer}});
        v.push_back({"M_JCARD", "巡回カード一覧", true, true, {CardList("T_CARD_INFO")}});
        LayoutSection master = CardList("T_CARD_INFO");
        master.columns.push_back(Col(8, 8, "種別"));
        master.columns.push_back(Cols(9, 16, 26, "グループ"));
        v.push_back({"M_MCARD",
                     "マスタカード一覧",
                     true,
                     true,
                     {master, List("T_TNTGRP16_1", {Col(2, 4, "No."), Col(3, 17, "テナントグループ")}, true),
                      List("T_TNTGRP16_2", {Col(2, 4, "No."), Col(3, 17, "テナントグループ")}),
                      List("T_TNTGRP16_3", {Col(2, 4, "No."), Col(3, 17, "テナントグループ")}),
                      List("T_TNTGRP16_4", {Col(2, 4, "No."), Col(3, 17, "テナントグループ")}),
                      List("T_JYUNKAI_GRP", {Col(2, 4, "No."), Col(3, 17, "巡回グループ")}, true)}});
        v.push_back({"M_HCARD", "保守カード一覧", true, true, {CardList("T_CARD_INFO")}});
    }
    v.push_back({"M_TenantGrp",
                 "テナントグループ",
                 true,
                 false,
                 {GroupList("T_TNTGRP", false), KeibiList("T_KEIBILIST", true)}});
    v.push_back(
        {"M_JyunkaiGrp",
         "巡回グループ",
         true,
         false,
         {GroupList("T_TNTGRP", false), KeibiList("T_KEIBILIST", true), KeibiList("T_KEIBILIST2", true)}});
    v.push_back({"M_AnshoSet",
                 "解除暗証設定",
                 true,
                 false,
                 {List("T_ANSHO01", {Col(2, 4, "No."), Col(3, 17, "名称"), Col(4, 9, "暗証番号")}),
                  List("T_ANSHO02", {Col(2, 4, "No."), Col(3, 17, "名称"), Col(4, 9, "暗証番号")}, true)}});
    v.push_back({"M_ANSHOSEL",
                 "カード/暗証選択",
                 true,
                 false,
                 {List("T_CARDANSHO01", {Col(2, 4, "No."), Col(3, 4, "選択"), Col(4, 17, "名称")}),
                  List("T_CARDANSHO02", {Col(2, 4, "No."), Col(3, 4, "選択"), Col(4, 17, "名称")}, true)}});
    v.push_back(
        {"M_Keibisaki",
         "警備先",
         false,
         false,
         {Card("Ｔ_KeibisakiInfo",
               {Col(1, 10, "端末ID"), Col(2, 40, "物件名称"), Col(3, 6, "テナントID"),
                Col(4, 40, "警備先名称"), Col(5, 10, "定時監視"), Col(6, 24, "略称"), Col(7, 12, "定時間隔"),
                Col(8, 4, "エリア種別"), Col(9, 6, "解除時間"), Col(10, 6, "開始時間"),
                Cols(11, 14, 24, "警備出力 装置"), Cols(15, 18, 16, "警備出力 接点")})}});
    for (int half = 0; half < 2; ++half) {
        const int from = 1 + 32 * half;
        auto headings =
            Numbered({Col(1, 10, "端末ID"), Col(2, 40, "物件名称")}, 2 + from, 32, from, 24, "警備先");
        auto marks = Numbered({Col(1, 24, "共用エリア")}, 1 + from, 32, from, 2, "");
        v.push_back({half == 0 ? "M_KYOYO" : "M_KYOYO2",
                     "共用エリア",
                     false,
                     true,
                     {Card("T_KibisakiCD2", headings), List("T_KyouyuMeisai", marks, true)}});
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
        const std::vector<LayoutColumn> tenants{Col(2, 4, "No."), Col(3, 6, "テナントID"), Col(4, 4, "対応"),
                                                Col(5, 25, "略称"), Col(6, 4, "待受")};
        for (const char* macro : {"M_CARDDEV", "M_CARDDEV_318"}) {
            v.push_back(
                {macro,
                 "入退室管理装置",
                 true,
                 false,
                 {controller, List("T_TENANTO01", tenants, true), List("T_TENANTO02", tenants, true)}});
        }
    }
    {
        std::vector<LayoutColumn> destinations{Col(1, 10, "端末ID"), Col(2, 40, "物件名称")};
        int column = 3;
        for (const char* d : {"A", "B", "C", "D", "E"}) {
            const std::string name = std::string("通報先") + d;
            destinations.push_back(Col(column, 24, name + " 電話番号"));
            destinations.push_back(Col(column + 1, 12, name + " サブアドレス"));
            destinations.push_back(Cols(column + 2, column + 3, 24, name + " 通信形態"));
            column += 4;
        }
        v.push_back({"M_TOKKAIPRINT",
                     "特定データ 通報先",
                     true,
                     false,
                     {Card("T_TOKKAI00", destinations), Card("T_TOKKAI01", EventGroups(0, 10), true),
                      Card("T_TOKKAI02", EventGroups(10, 10)), Card("T_TOKKAI03", EventGroups(20, 8))}});
        std::vector<LayoutColumn> outputs{Col(1, 10, "端末ID")};
        for (int k = 0; k < 28; ++k) {
            outputs.push_back(Cols(2 + 2 * k, 3 + 2 * k, 10, kEventKinds[k]));
        }
        v.push_back({"M_TOKKAISEN", "特定データ 出力", true, false, {Card("T_TOKOUT", outputs)}});
    }
    for (int part = 0; part < 2; ++part) {
        const char* table = part == 0 ? "T_TOKMAIL01" : "T_TOKMAIL02";
        auto columns = Numbered({Col(2, 3, "No."), Col(3, 40, "メールアドレス")}, 4, part == 0 ? 15 : 13,
                                part == 0 ? 1 : 16, 3, "");
        // The preparing macro of each half prints nothing; the second one prints the table.
        v.push_back(
            {part == 0 ? "M_TOKMAIL01PRINT" : "M_TOKMAIL02PRINT", "特定データ メール", true, true, {}});
        v.push_back({part == 0 ? "M_TOKMAIL01" : "M_TOKMAIL02",
                     "特定データ メール",
                     true,
                     true,
                     {List(table, columns)}});
    }
    v.push_back({"M_SCHEDULE", "スケジュール", false, false, {Card("T_SCHEDULE", ScheduleColumns())}});
    {
        std::vector<LayoutColumn> days{Col(1, 10, "端末ID"), Col(2, 40, "名称"), Col(3, 6, "テナントID")};
        for (int n = 1; n <= 60; ++n) {
            days.push_back(Cols(2 + 2 * n, 3 + 2 * n, 14, "特定日" + Two(n)));
        }
        v.push_back({"M_TOKUTEIBI", "特定日", false, false, {Card("T_TOKUTEIBI", days)}});
    }
    v.push_back({"M_NYUTAI",
                 "簡易入退",
                 false,
                 false,
                 {Card("T_NYUTAI", {Col(1, 10, "端末ID"), Col(2, 40, "名称"), Col(3, 4, "簡易入退"),
                                    Col(4, 6, "転送方法"), Cols(5, 9, 16, "メール送信先01-05"),
                                    Col(10, 6, "送信時刻")})}});
    v.push_back({"M_ADRMAIL_Q", "LAN・メール設定", false, false, {}});
    v.push_back({"M_ADDRESS_STEP02",
                 "LAN・メール設定",
                 false,
                 false,
                 {Card("T_ADDRESS",
                       {Col(1, 10, "端末ID"), Col(2, 40, "名称"), Col(3, 4, "DHCP"), Col(4, 16, "IPアドレス"),
                        Col(5, 16, "サブネットマスク"), Col(6, 16, "ゲートウェイ"),
                        Col(7, 16, "受信装置(主)"), Col(8, 6, "ポート"), Col(9, 6, "応答間隔"),
                        Col(10, 16, "受信装置(副)"), Col(11, 6, "ポート"), Col(12, 6, "応答間隔"),
                        Col(13, 16, "FTP転送先(主)"), Col(14, 6, "ポート"), Col(15, 16, "FTP転送先(副)"),
                        Col(16, 6, "ポート"), Col(17, 16, "ログイン名"), Col(18, 8, "パスワード")}),
                  Card("T_MAILDATA",
                       {Col(1, 10, "端末ID"), Col(2, 4, "メール"), Col(3, 16, "DNSサーバ"),
                        Col(4, 40, "メールアドレス"), Col(5, 4, "SMTP認証"), Col(6, 40, "ダイジェスト"),
                        Col(7, 40, "受信サーバ"), Col(8, 6, "ポート"), Col(9, 4, "POP before SMTP"),
                        Col(10, 40, "受信アカウント"), Col(11, 8, "パスワード"), Col(12, 40, "送信サーバ"),
                        Col(13, 6, "ポート"), Col(14, 40, "送信アカウント"), Col(15, 8, "パスワード")},
                       true)}});
    // The card search reports.
    v.push_back(
        {"M_CARDSEARCH_EASY_KOKYAKU",
         "カード検索 顧客カード(簡易)",
         false,
         true,
         {List("T_CARDSEARCH_EASY_KOKYAKU", {Col(2, 20, "カード"), Col(3, 17, "名義"), Col(1, 10, "端末ID"),
                                             Col(4, 30, "名称"), Cols(5, 68, 50, "エリア")})}});
    v.push_back({"M_CARDSEARCH_KOKYAKU",
                 "カード検索 顧客カード",
                 false,
                 true,
                 {List("T_CARDSEARCH_KOKYAKU",
                       {Col(1, 20, "カード"), Col(2, 17, "名義"), Col(3, 4, "No."), Col(4, 10, "端末ID"),
                        Col(5, 6, "テナントID"), Col(6, 40, "名称")})}});
    const std::vector<LayoutColumn> patrol{Col(1, 4, "No."), Col(2, 20, "カード"), Col(3, 17, "名義"),
                                           Col(4, 10, "端末ID"), Col(5, 40, "名称")};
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
                        Col(5, 30, "名称"), Col(6, 6, "種別"), Col(7, 4, "No."), Col(8, 17, "グループ名称"),
                        Cols(9, 16, 26, "エリア")})}});
    return v;
}

}  // namespace

const std::vector<ReportLayout>& ReportLayouts() {
    static const std::vector<ReportLayout> layouts = MakeLayouts();
    return layouts;
}

}  // namespace install
