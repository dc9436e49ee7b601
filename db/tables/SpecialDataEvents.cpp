/*
 * Holds the 28 special-data events and builds from them the two 30-entry label tables for the
 * screens. Labels walks the events in order and asks a per-index builder for each entry. It
 * inserts the caller's line-break entry straight after TEST and closes with the caller's end
 * entry. The line table takes its names from the events' stems. The mail table's names come from
 * MailColumnNames, whose strings stay alive for the whole run because the label entries only view
 * them.
 */
#include "db/tables/SpecialDataEvents.h"

#include <string>

const std::array<SpecialDataEvent, kSpecialDataEventCount> SpecialDataEvents{{
    {"KEIBI", "警備開始／解除／ｾｯﾄﾐｽ", "警備開始／解除／セットミス", false, "1000"},
    {"KYOSEI", "強制開始／解除／ｾｯﾄﾐｽ", "強制開始／解除／セットミス", false, "1000"},
    {"HOLDUP", "ﾎｰﾙﾄﾞｱｯﾌﾟ解除", "ホールドアップ解除", false, "1000"},
    {"ANSHOERR", "暗証番号ｴﾗｰ", "暗証番号エラー", false, "1000"},
    {"CARDERR", "未登録ｶｰﾄﾞ操作", "未登録カード操作", false, "0000"},
    {"CARDREADERR", "ｱｸｾｽｺﾝﾄﾛｰﾗ無操作", "アクセスコントローラ無操作", false, "0000"},
    {"ELECTRICKEY", "電気錠施錠/解錠/ﾎｰﾙﾄﾞｱｯﾌﾟ解錠", "電気錠施錠／解錠／ホールドアップ解錠", false, "0000"},
    {"GENBACYAKU", "現場到着", "現場到着", false, "1000"},
    {"TEIJI", "定時", "定時", false, "1000"},
    {"DENGEN", "電源ｵﾝ", "電源オン", false, "1000"},
    {"TEIDEN", "停電発生／停電復旧", "停電発生／停電復旧", true, "1000"},
    {"BATTERY", "診断正常/電池ﾆｱｴﾝﾄﾞ/電池劣化", "診断正常／電池ニアエンド／電池劣化", false, "1000"},
    {"NODEERR", "ﾉｰﾄﾞｴﾗｰ発生／ﾉｰﾄﾞｴﾗｰ復旧", "ノードエラー発生／ノードエラー復旧", true, "1000"},
    {"SYADAN", "外部遮断発生／外部遮断復旧", "外部遮断発生／外部遮断復旧", true, "1000"},
    {"TANPA", "ﾀﾝﾊﾟ発生／ﾀﾝﾊﾟ復旧", "タンパ発生／タンパ復旧", true, "1000"},
    {"COMMERR", "通信異常発生／復旧 ｼﾘｱﾙｾﾝｻ", "通信異常発生／復旧シリアルセンサ", true, "0000"},
    {"KANKYO", "環境悪化発生／復旧 無線ｾﾝｻ", "環境悪化発生／復旧無線センサ", true, "0000"},
    {"TEST", "試験", "試験", false, "1000"},
    {"HOSYU", "保守ﾓｰﾄﾞ開始／終了", "保守モード開始／終了", true, "0000"},
    {"HEISOKU", "全閉塞開始／終了", "全閉塞開始／終了", true, "1000"},
    {"HEIKAITEN", "閉店／開店", "閉店／開店", true, "1000"},
    {"ZANRYU", "残留者異常", "残留者異常", false, "1000"},
    {"SHUTTEROPCLS", "ｼｬｯﾀｸﾛｰｽﾞ／ｼｬｯﾀｵｰﾌﾟﾝ", "シャッタクローズ／シャッタオープン", true, "1000"},
    {"SHUTTERERR", "ｼｬｯﾀ電源異常発生／復旧", "シャッタ電源異常発生／復旧", true, "1000"},
    {"MEMERR", "ﾒﾓﾘｴﾗｰ／登録ｴﾗｰ", "メモリエラー／登録エラー", false, "1000"},
    {"DOORERR", "電気錠ﾄﾞｱ異常発生／復旧", "電気錠ドア異常発生／復旧", true, "1000"},
    {"NAMESND", "登録音章名称送出／停止", "登録音章名称送出／停止", false, "0000"},
    {"TELHOOK", "電話機ﾌｯｸ外れ発生/復旧", "電話機フック外れ発生／復旧", true, "1000"},
}};

namespace {

// Counted from zero, so the line-break row lands at label index 18, and events 18 to 27 move down
// one, to 19 to 28.
constexpr std::size_t kTestEvent = 17;  // TEST: the line-break row follows it
constexpr std::string_view kLineBreakLabel = "断線／断線復旧";
constexpr std::string_view kEndLabel = "終端";

// The column names <stem>_TUHOSAKI the mail-list table points at, kept for the whole run.
const std::array<std::string, kSpecialDataEventCount>& MailColumnNames() {
    // Built on the first call and kept in static storage: SpecialMailColumns holds string_views
    // into these strings, so they must not be temporaries.
    static const std::array<std::string, kSpecialDataEventCount> names = [] {
        std::array<std::string, kSpecialDataEventCount> n;
        for (std::size_t i = 0; i < kSpecialDataEventCount; ++i) {
            n[i] = std::string(SpecialDataEvents[i].stem) + "_TUHOSAKI";
        }
        return n;
    }();
    return names;
}

// The builder is called once per event index 0 to 27. Twenty-eight events, the inserted row and
// the end entry fill all 30 slots exactly.
template <class EventEntry>
std::array<SpecialDataLabel, kSpecialDataLabelCount> Labels(EventEntry&& event, SpecialDataLabel lineBreak,
                                                            SpecialDataLabel end) {
    std::array<SpecialDataLabel, kSpecialDataLabelCount> labels{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < kSpecialDataEventCount; ++i) {
        labels[at++] = event(i);
        if (i == kTestEvent) {
            labels[at++] = lineBreak;
        }
    }
    // After the loop, `at` is 29, the last slot.
    labels[at] = end;
    return labels;
}

}  // namespace

// SpecialDataEvents is defined above in this file, so it is initialized before this table is built
// from it.
const std::array<SpecialDataLabel, kSpecialDataLabelCount> SpecialLineRows = Labels(
    [](std::size_t i) {
        const SpecialDataEvent& e = SpecialDataEvents[i];
        // An event's output flag becomes `second`: 1 for events that offer an output destination,
        // 0 otherwise.
        return SpecialDataLabel{1, static_cast<std::int16_t>(e.output ? 1 : 0), e.lineLabel, e.stem};
    },
    {2, 1, kLineBreakLabel, "TEST_DMY"}, {255, 255, kEndLabel, "END"});

const std::array<SpecialDataLabel, kSpecialDataLabelCount> SpecialMailColumns = Labels(
    [](std::size_t i) {
        // The name views the string kept by MailColumnNames, for example "KEIBI_TUHOSAKI" for the
        // first event.
        return SpecialDataLabel{1, 0, SpecialDataEvents[i].mailLabel, MailColumnNames()[i]};
    },
    {0, 0, kLineBreakLabel, ""}, {255, 255, kEndLabel, ""});
