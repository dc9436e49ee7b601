// The 23 files of a backup set, in backup order: each one a description for the engine.
#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "backup/CsvFileDesc.h"
#include "db/TermDbSchema.h"
#include "platform/text/Text.h"

namespace backup {

// Builds a Range check, with the bounds stored in min and max. A call that names only the bounds
// takes the code and allowEmpty defaults of its declaration, as ReadByte's Range(0, 255) does.
FieldCheck Range(long min, long max, int code, bool allowEmpty) {
    FieldCheck c;
    c.kind = FieldCheck::Kind::Range;
    c.min = min;
    c.max = max;
    c.code = code;
    c.allowEmpty = allowEmpty;
    return c;
}

// Builds a Charset check. The length limit goes into the same max field that Range uses for its
// upper bound, so what max means depends on kind alone. Many columns pass 0 for it, as
// Charset(kDigits, 0) does.
FieldCheck Charset(std::string allowed, int maxLen, int code, bool allowEmpty) {
    FieldCheck c;
    c.kind = FieldCheck::Kind::Charset;
    c.allowed = std::move(allowed);
    c.max = maxLen;
    c.code = code;
    c.allowEmpty = allowEmpty;
    return c;
}

// Builds a Length check with min set to -1 and max the longest value. allowEmpty keeps its
// FieldCheck default here, whereas Range and Charset always set it.
FieldCheck Length(int maxLen, int code) {
    FieldCheck c;
    c.kind = FieldCheck::Kind::Length;
    c.min = -1;
    c.max = maxLen;
    c.code = code;
    return c;
}

// Appends count columns that share one check. Each name is prefix, then n zero-padded to at least
// width digits, then suffix. With prefix "CAM01CH", width 2 and n 3 the name is CAM01CH03. With
// width 1 and n 10 the padding adds nothing, so INDEVICE with "_UMU" gives INDEVICE10_UMU.
void AddNumbered(std::vector<CsvColumn>& columns, const std::string& prefix, const std::string& suffix,
                 int count, const char* captionFormat, const FieldCheck& check, int width) {
    for (int n = 1; n <= count; ++n) {
        CsvColumn c;
        c.name = prefix + text::StrPrintf("%0*d", width, n) + suffix;
        // n is the only argument, so captionFormat must take exactly one int conversion, as every
        // caller's "%d" does.
        c.caption = text::StrPrintf(captionFormat, n);
        c.check = check;
        columns.push_back(std::move(c));
    }
}

namespace {

using Form = CsvColumn::Form;

// Kihon turns these characters into one FieldCheck, which every telephone-number column of that
// file shares.
constexpr const char* kTelChars = "01234567890#*-()P_";

// The values a registration read stores from a one-byte field of a record, whatever byte the terminal sent;
// a later registration write sends the same byte back, so a restore takes every one of them.
// A digit field: the byte less '0' (a byte below '0' gives 0).
FieldCheck ReadDigit(int code = kErrRange) {
    // 255 - '0' is 207: a byte of 0xFF less 48 is the largest value a read can store, so the range
    // runs from 0 to 207 rather than 0 to 9.
    return Range(0, 255 - '0', code);
}
// A field of one decimal digit (any other byte gives 0).
FieldCheck ReadDecimalDigit(int code = kErrRange) {
    // Unlike ReadDigit, the range stops at 9 because every other byte was stored as 0.
    return Range(0, 9, code);
}
// A binary byte.
FieldCheck ReadByte() {
    // Takes any whole unsigned byte from 0 to 255, with code and allowEmpty from Range's defaults.
    return Range(0, 255);
}

// The captions of the special-data events, in the order of TermDbSchema::ReportKindWords.
constexpr std::array<std::string_view, TermDbSchema::kReportKindCount> kEventCaptions = {
    "警備開始/解除/セットミス",
    "強制開始/解除/セットミス",
    "ホールドアップ",
    "暗証番号エラー",
    "未登録カード",
    "アクセスコントローラ無操作",
    "電気錠施錠/解錠/ホールドアップ",
    "現場到着",
    "定時",
    "電源オン",
    "停電発生/復旧",
    "診断正常/電池ﾆｱｴﾝﾄﾞ/電池劣化",
    "ノードエラー発生/復旧",
    "外部遮断発生/復旧",
    "タンパ発生/復旧",
    "通信異常発生/復旧",
    "環境悪化発生復旧",
    "試験",
    "保守モード開始終了",
    "全閉塞開始/終了",
    "開店/閉店",
    "残留者異常",
    "シャッターオープン/クローズ",
    "シャッター電源異常発生/復旧",
    "メモリエラー/登録エラー",
    "電気錠(ドア)異常発生/復旧",
    "登録音章名称送出/停止",
    "電話機フック外れ発生/復旧",
};

// Builds one file's column list.
class Cols {
  public:
    // Appends one column and returns the builder so calls can chain. Key, Bound and Last act on
    // whatever Add, Quoted or Numbered appended last, so a flag set after a Numbered call lands on
    // that call's final column.
    Cols& Add(std::string name, std::string caption, FieldCheck check = {}, Form form = Form::Plain) {
        CsvColumn c;
        c.name = std::move(name);
        c.caption = std::move(caption);
        c.check = std::move(check);
        c.form = form;
        columns_.push_back(std::move(c));
        return *this;
    }
    // Differs from Add only in Form::Quoted. A Quoted call with no check, such as MYMAILADDRESS,
    // keeps a default-constructed FieldCheck.
    Cols& Quoted(std::string name, std::string caption, FieldCheck check = {}) {
        return Add(std::move(name), std::move(caption), std::move(check), Form::Quoted);
    }
    // width defaults to 1, so names come out unpadded (ERIA_GRP1 to ERIA_GRP8) unless a caller
    // passes 2, as CameraDevInfo does.
    Cols& Numbered(const std::string& prefix, const std::string& suffix, int count, const char* captionFormat,
                   const FieldCheck& check, int width = 1) {
        AddNumbered(columns_, prefix, suffix, count, captionFormat, check, width);
        return *this;
    }
    // The last column added.
    CsvColumn& Last() { return columns_.back(); }
    // Marks the column just added as a key. A file may mark more than one: InputDev marks
    // SOUCHI_ID and CHID, and JyunkaiCard marks SERIAL_NO and CARD_KIND. A column must have been
    // added first, since Last uses back().
    Cols& Key() {
        Last().key = true;
        return *this;
    }
    // Stores a second check beside the column's own. Keibisaki and TokMail give their key a Bound
    // that differs from its check; for example, MAIL_NO is checked from 0 to 20 but bounded from 1
    // to 20.
    Cols& Bound(FieldCheck bound) {
        Last().bound = std::move(bound);
        return *this;
    }
    // Moves the list out and leaves the builder's vector moved-from, so each Cols is taken once,
    // right before File.
    std::vector<CsvColumn> Take() { return std::move(columns_); }

  private:
    std::vector<CsvColumn> columns_;
};

// Every description starts with readTable equal to table; only Mail sets readTable apart
// afterwards. code is what the procedures report for this file when it fails, for example -10 for
// Kihon.csv.
CsvFileDesc File(std::string stem, std::string fileName, std::string table, int code, bool clearFirst,
                 std::vector<CsvColumn> columns) {
    CsvFileDesc d;
    d.stem = std::move(stem);
    d.fileName = std::move(fileName);
    d.table = std::move(table);
    d.readTable = d.table;
    d.code = code;
    d.clearFirst = clearFirst;
    d.columns = std::move(columns);
    return d;
}

// Names for File's clearFirst argument, so each call site shows which of the two settings the file
// takes.
constexpr bool kClearFirst = true;
constexpr bool kUpsert = false;

// Each of the four cameras adds one number column and four trigger columns (CAM01CH01 to
// CAM01CH04, and so on), 20 columns in all. Its file name is the one kSetMarkerFile names, the
// file that lists a set, and it stands first in MakeFiles.
CsvFileDesc CameraDevInfo() {
    Cols c;
    static constexpr std::array<const char*, 4> kNumberCaptions = {"カメラ番号１", "カメラ番号２",
                                                                   "カメラ番号３", "カメラ番号４"};
    for (int cam = 1; cam <= 4; ++cam) {
        // cam runs from 1 to 4, so cam - 1 indexes the four captions 0 to 3.
        c.Add(text::StrPrintf("CAMNO%02d", cam), kNumberCaptions[static_cast<std::size_t>(cam - 1)],
              Charset(kDigits, 0, kErrContent));
        c.Numbered(text::StrPrintf("CAM%02dCH", cam), "", 4, "カメラトリガ%d", Charset(kDigits, 2, kErrRange),
                   2);
    }
    return File("CameraDevInfo", "CameraDevinfo.csv", "M_CAMERA_DEVINFO", -1, kClearFirst, c.Take());
}

// Three count columns with no key, written with kUpsert rather than kClearFirst.
CsvFileDesc CardCount() {
    Cols c;
    c.Add("KOKYAKU_CNT", "顧客カード数", Charset(kDigits, 0))
        .Add("JYUNKAI_CNT", "巡回カード数", Charset(kDigits, 0))
        .Add("HOSYU_CNT", "保守カード数", Charset(kDigits, 0));
    return File("CardCount", "Cardcount.csv", "M_CARDCOUNT", -2, kUpsert, c.Take());
}

CsvFileDesc CardDev() {
    Cols c;
    // ERIA_IDX passes allowEmpty false, so an empty key is refused. TAIO_ERIANO and WAITDSP_UMU
    // each add 64 columns, for example TAIO_ERIANO1 to TAIO_ERIANO64.
    c.Add("ERIA_IDX", "機器番号", Range(1, 64, kErrRange, false))
        .Key()
        .Add("MYERIA_NO", "担当エリア番号", Charset(kDigits, 0))
        .Numbered("TAIO_ERIANO", "", 64, "対応エリア%d", ReadByte())
        .Quoted("START_BTN_NAME", "開始ボタン名称", Length(6))
        .Quoted("STOP_BTN_NAME", "解除ボタン名称", Length(6))
        .Quoted("RETURN_BTN_NAME", "戻るボタン名称", Length(6))
        .Quoted("IDLE_NAME", "アイドル名称", Length(24))
        .Quoted("TEXT1_NAME", "テキスト名称１", Length(24))
        .Quoted("TEXT2_NAME", "テキスト名称２", Length(24))
        .Add("IDLE_DSPMODE", "アイドル画面表示", ReadDigit())
        .Add("ERIA_DSP_SETTING", "エリア表示設定", ReadDigit())
        .Add("GRAPH_DSP_SETTING", "グラフィック表示設定", ReadDigit())
        .Add("TAG_SETTING", "タグ設定", ReadDigit())
        .Add("OUTPUT_MKBRK", "開始解除出力形態", ReadDigit())
        .Add("INPUT_MKBRK", "電気錠解錠入力形態", ReadDigit())
        .Add("MODE_SETTING", "モード設定", ReadDigit())
        .Add("KAIJO_OPE_MODE", "解除操作モード", ReadDigit())
        .Add("KAIJO_KEY_MKBRK", "解除中電気錠出力", ReadDigit())
        .Add("KEY_OFF_MODE", "解錠操作モード", ReadDigit())
        .Add("KEY_OFF_OUTPUT", "解錠時電気錠出力", ReadDigit())
        .Add("KEY_OFF_SEND", "電気錠解錠発報", ReadDigit())
        .Add("HOLDUP_NUMBER", "ホールドアップナンバー", Charset("_0123456789", 8))
        .Add("SETMISS_MEIDO", "セットミス鳴動時間", Charset(kDigits, 0))
        .Add("CARDERR_TUHO_UMU", "カードエラー通報有無", ReadDigit())
        .Add("TAIO_LEVEL", "対応レベル", ReadByte())
        .Numbered("WAITDSP_UMU", "", 64, "待機画面表示有無%d", ReadDigit());
    return File("CardDev", "Carddev.csv", "M_CARDDEV", -3, kClearFirst, c.Take());
}

// The columns the three card files share up to the PIN.
Cols CardHead(const char* pinChars) {
    // The three card files begin with the same three columns and differ here only in their PIN
    // characters; HosyuCard also accepts a space. The caller extends the returned builder before
    // CardFile takes it.
    Cols c;
    // SERIAL_NO takes up to eight characters from 0-9 and A-F, is never empty, and is the key of
    // all three card files.
    c.Add("SERIAL_NO", "シリアル番号", Charset("0123456789ABCDEF", 8, kErrContent, false))
        .Key()
        .Quoted("CARD_NAME", "名前", Length(16))
        .Add("ANSHO_NO", "暗証番号", Charset(pinChars, 8));
    return c;
}

// Shared by the ID_18KETA column of all three card files, each up to 18 characters.
constexpr const char* kId18Chars = "0123456789ABCDEF_ ";

// Adds what the card files have beyond File: rows ordered by SERIAL_NO, and maxRows with
// limitField SERIAL_NO, set to 10, 100 or 1000 by the callers below. The orderBy text starts with
// a space so that it can follow a query directly.
CsvFileDesc CardFile(std::string stem, std::string fileName, std::string table, int code, Cols c,
                     int maxRows) {
    CsvFileDesc d = File(std::move(stem), std::move(fileName), std::move(table), code, kClearFirst, c.Take());
    d.orderBy = " ORDER BY SERIAL_NO";
    d.maxRows = maxRows;
    d.limitField = "SERIAL_NO";
    return d;
}

CsvFileDesc HosyuCard() {
    Cols c = CardHead("0123456789_ ");
    c.Numbered("ERIA_GRP", "", 8, "グループ番号%d", Range(0, 255))
        .Add("PERSONAL_CODE", "パーソナルコード", Length(3))
        .Add("ID_18KETA", "１８桁ＩＤ", Charset(kId18Chars, 18));
    return CardFile("HosyuCard", "HosyuCard.csv", "M_HOSYU_CARD", -4, std::move(c), 10);
}

CsvFileDesc JyunkaiCard() {
    // JyunkaiCard also marks CARD_KIND as a key, beside SERIAL_NO from CardHead; HosyuCard and
    // KokyakuCard keep SERIAL_NO alone.
    Cols c = CardHead("0123456789_");
    c.Numbered("ERIA_GRP", "", 8, "グループ番号%d", Range(0, 255))
        .Add("PERSONAL_CODE", "パーソナルコード", Length(3))
        .Add("CARD_KIND", "種別", ReadDigit())
        .Key()
        .Add("ID_18KETA", "１８桁ＩＤ", Charset(kId18Chars, 18));
    return CardFile("JyunkaiCard", "JyunkaiCard.csv", "M_JYUNKAI_CARD", -6, std::move(c), 100);
}

CsvFileDesc KokyakuCard() {
    Cols c = CardHead("0123456789_");
    c.Add("ERIA_CH", "グループ番号%d", Range(0, 255));
    // Instead of 64 numbered columns, one ERIA_CH column is given form Spread and a spread of 64.
    // Its caption keeps the %d unformatted, whereas Numbered formats its captions here.
    c.Last().form = Form::Spread;
    c.Last().spread = 64;
    c.Add("PERSONAL_CODE", "パーソナルコード", Length(3))
        .Add("ID_18KETA", "１８桁ＩＤ", Charset(kId18Chars, 18));
    CsvFileDesc d = CardFile("KokyakuCard", "KokyakuCard.csv", "M_KOKYAKU_CARD", -11, std::move(c), 1000);
    // Replaces CardFile's orderBy with the same clause plus a trailing space.
    d.orderBy = " ORDER BY SERIAL_NO ";
    Cols t;
    // Four decimal digits in a registration record.
    t.Add("CARDREG_NO", "カード登録番号", Range(1, 9999));
    // The trailing list holds one more column, CARDREG_NO from 1 to 9999, kept apart from the main
    // columns.
    d.trailing = t.Take();
    d.special = CsvFileDesc::Special::CustomerCards;
    return d;
}

CsvFileDesc InputDev() {
    Cols c;
    // SOUCHI_ID and CHID are both keys; CHID runs from 1 to 30.
    c.Add("SOUCHI_ID", "装置ID", Length(3))
        .Key()
        .Add("CHID", "チャンネルID", Range(1, 30))
        .Key()
        .Add("ERIANO", "対応エリア番号", Range(0, 99))
        .Quoted("SENCER_NAME", "センサー名称", Length(24))
        .Add("SENCER_KEITAI", "センサー形態", ReadDigit())
        .Add("KENCHI_JIKAN", "検知時間", Charset(kDigits, 0))
        .Add("INPUT_KIND", "入力種別", Charset(kDigits, 0))
        .Add("HASSEIFUKKYU_UMU", "復旧発生有無", ReadDigit())
        .Add("ELECTRICKEY_TUHOSAKI", "電子錠通報先", Range(0, 1));
    // emptyAs gives ELECTRICKEY_TUHOSAKI and GENBACYAKU_TUHOSAKI "0" for an empty value. The four
    // TUHOSAKI_A to E flags that follow get no such value.
    c.Last().emptyAs = "0";
    c.Add("GENBACYAKU_TUHOSAKI", "現着通報先", Range(0, 1));
    c.Last().emptyAs = "0";
    c.Add("TUHOSAKI_A", "通報先Ａ", Range(0, 1))
        .Add("TUHOSAKI_B", "通報先Ｂ", Range(0, 1))
        .Add("TUHOSAKI_C", "通報先Ｃ", Range(0, 1))
        .Add("TUHOSAKI_E", "通報先Ｅ", Range(0, 1))
        .Add("ENDFORM", "終端", ReadDigit())
        .Add("HAPPO", "一回発報", ReadDigit())
        .Add("TUWA_USEN", "通話優先", ReadDigit())
        .Numbered("MAIL_SEND", "", 20, "メール送信先%d", ReadDigit())
        .Add("MIDOSA_KIND", "未動作種別", Charset(kDigits, 0))
        .Add("MIDOSA_JIKAN", "未動作時間", Charset(kDigits, 0))
        .Add("KEIHO_OUT1", "警報出力先１", Length(5))
        .Add("KEIHO_OUT2", "警報出力先２", Length(5))
        .Add("ANSER_OUT", "アンサ出力対応", Length(5))
        .Add("ANSER_MKBRK", "アンサ出力メークブレーク", Charset(kDigits, 0))
        .Add("ANSER_WAITTIME", "アンサ出力待ち時間", Charset(kDigits, 0))
        .Add("KEIHO_STOP1", "警報出力先停止１", ReadDigit())
        .Add("KEIHO_STOP2", "警報出力先停止２", ReadDigit())
        .Add("HASSEI_SINGO", "発生信号コード", Length(3))
        .Add("FUKKYU_SINGO", "復旧信号コード", Length(3))
        .Add("SUB_SINGO", "発生信号番号", Length(2, kErrContent));
    CsvFileDesc d = File("InputDev", "Inputdev.csv", "M_INPUTDEV", -5, kClearFirst, c.Take());
    // Four captions stand over the three signal columns: the last one heads the UPDATE field.
    d.headerExtra = ",復旧信号番号";
    // deviceColumn and channelColumn name the two key columns, with ownChannels 15 and
    // otherChannels 30 beside them. otherChannels equals CHID's upper bound of 30.
    d.deviceColumn = "SOUCHI_ID";
    d.channelColumn = "CHID";
    d.ownChannels = 15;
    d.otherChannels = 30;
    return d;
}

// Shared by JyunkaiGrp and TenantoGrp, which differ only in names, code and maxGroup (8 and 64).
// GRP_NO is keyed and checked from 1 to maxGroup, and eight GRP_ERIA columns follow it.
CsvFileDesc GroupFile(std::string stem, std::string fileName, std::string table, int code, int maxGroup) {
    Cols c;
    c.Add("GRP_NO", "グループ番号", Range(1, maxGroup))
        .Key()
        .Quoted("GRP_NAME", "グループ名称", Length(16))
        .Numbered("GRP_ERIA", "", 8, "グループ番号%d", Charset(kDigits, 2));
    return File(std::move(stem), std::move(fileName), std::move(table), code, kUpsert, c.Take());
}

CsvFileDesc KaijyoAnsho() {
    Cols c;
    // ERIA_NO from 1 to 100 keys the rows, and DEVICE1 to DEVICE64 follow.
    c.Add("ERIA_NO", "エリア番号", Range(1, 100))
        .Key()
        .Add("ANSHO_NO", "暗証番号", Length(8))
        .Quoted("NAME", "名前", Length(16))
        .Numbered("DEVICE", "", 64, "対応装置%d", ReadDigit());
    return File("KaijyoAnsho", "KaijyoAnsho.csv", "M_KAIJYOANSHO", -8, kUpsert, c.Take());
}

CsvFileDesc Keibisaki() {
    Cols c;
    // KEIBISAKI_NO must pass its two-character Charset and then its Bound of 1 to 64.
    c.Add("KEIBISAKI_NO", "警備先番号", Charset(kDigits, 2))
        .Key()
        .Bound(Range(1, 64))
        .Add("TENANTO_ID", "テナントＩＤ", Length(4, kErrContent))
        .Add("KEIBISAKI_KBN", "警備先区分", ReadDigit())
        .Quoted("KEIBISAKI_NAME", "警備先名称", Length(40))
        .Quoted("KEIBISAKI_RNAME", "警備先略称", Length(24))
        .Add("TEIJIKANSI_UMU", "定時監視有無", Range(0, 255 - 47))  // the byte less 47
        .Add("TEIJI_INT_KIND", "定時監視種別", ReadDigit())
        .Add("TEIJI_INT", "定時監視間隔", Length(4))
        .Add("START_GARDTIME", "開始ガード時間", Length(3))
        .Add("STOP_GARDTIME", "解除ガード時間", Length(3))
        .Numbered("KEIBI_OUTPUT", "", 4, "警備出力先%d", Length(5))
        .Numbered("KYOYU_ERIA", "", 64, "共有エリア%d", ReadDigit());
    return File("Keibisaki", "Keibisaki.csv", "M_KEIBISAKI", -9, kClearFirst, c.Take());
}

CsvFileDesc Kihon() {
    // One tel check is built once and copied into the own number, the five report-target numbers
    // and the six answer numbers.
    const FieldCheck tel = Charset(kTelChars, 24);
    Cols c;
    c.Add("TENANTO_ID", "テナントID", Length(4))
        .Quoted("BUKKEN_NAME", "物件名称", Length(40))
        .Add("LINE_KIND", "回線種別", ReadDigit())
        .Add("TELNO", "自己電話番号", tel)
        .Quoted("SUBADDRESS", "サブアドレス", Length(12))
        .Add("PACKET_DBIT_UMU", "Ｄビット修飾", ReadDigit())
        .Add("PACKET_KAKIN_UMU", "パケットセンター課金", ReadDigit())
        .Add("DIAL_AUTOCHANGE_UMU", "ダイヤル自動切換", ReadDigit());
    static constexpr std::array<const char*, 5> kLetters = {"A", "B", "C", "D", "E"};
    static constexpr std::array<const char*, 5> kWide = {"Ａ", "Ｂ", "Ｃ", "Ｄ", "Ｅ"};
    // Telephone and subaddress columns alternate for each letter A to E. ipExempt is set on each
    // telephone column right after its Add, before Quoted moves Last on.
    for (std::size_t i = 0; i < kLetters.size(); ++i) {
        c.Add(std::string("TUHOSAKI_TELNO_") + kLetters[i], std::string("通報先電話番号") + kWide[i], tel);
        c.Last().ipExempt = true;
        c.Quoted(std::string("TUHOSAKI_SUBADR_") + kLetters[i], std::string("通報先サブアドレス") + kWide[i],
                 Length(12));
    }
    // Only A to C have a communication-form column and a TEIJI column, so these loops stop at 3 of
    // the 5 letters.
    for (std::size_t i = 0; i < 3; ++i) {
        c.Add(std::string("TUHOSAKI_COMMFORM_") + kLetters[i], std::string("通信方式") + kWide[i],
              ReadDigit());
    }
    for (std::size_t i = 0; i < 3; ++i) {
        c.Add(std::string("TUHOSAKI_TEIJI_") + kLetters[i], std::string("定時発ＩＤ送信") + kWide[i],
              ReadDigit());
    }
    c.Add("CALLPRIORITY", "特定データ通話優先", ReadDigit())
        .Add("KAIJO_CYAKUSIN_CNT", "解除中着信回数", ReadByte())
        .Add("KAISHI_CYAKUSIN_CNT", "開始中着信回数", ReadByte())
        .Add("NUMBER_DISPLAY_UMU", "ナンバーディスプレイ", ReadDigit());
    for (int n = 1; n <= 6; ++n) {
        // Only the caption's digit goes through ToFullWidthDigits; the column name keeps the ASCII
        // digit, as in ANSER_TELNO1.
        c.Add(text::StrPrintf("ANSER_TELNO%d", n),
              text::ToFullWidthDigits(text::StrPrintf("着信応答電話番号%d", n)), tel);
    }
    c.Add("TEIJI_JIKOKU", "初回定時時刻", Charset("0123456789_", 6))
        .Add("TEIJI_TUHO", "定時通報", ReadDigit())
        .Add("LINE_CHANGE", "回線切替", ReadDigit())
        // "________": no PIN, as the basic data page stores it.
        .Add("LINE_CHANGE_ANSHO", "回線切替暗証番号", Charset(" 0123456789_", 8))
        .Add("KEYBOX_KIND", "接点キーボックス種別", ReadDigit())
        .Add("KEYBOX_ERIA", "接点キーボックスエリア", ReadByte())
        .Add("LP_SET", "ＬＰ出力設定", ReadDigit())
        .Add("MK_SET", "ＭＫ出力設定", ReadDigit())
        .Add("24SETMISS_UMU", "24時間センサーセットミス", ReadDigit())
        .Add("BATTERY_CHECK_UMU", "電池自動チェック", ReadDigit())
        .Add("BATTERY_CHECK_JIKOKU", "電池自動チェック開始時間", Charset("0123456789_", 6))
        .Add("DANSEN_SET_UMU", "回線断線中制限", ReadDigit())
        .Add("CARD_OPEMODE", "カード運用モード", ReadDigit())
        .Add("PD_UMU", "ＰＤ", Charset("0123_", 1))
        .Add("AUTO_UPLOAD", "自動アップロード", ReadDigit(kErrLength));
    // A database made before the column existed writes "0".
    c.Last().absentAs = "0";
    CsvFileDesc d = File("Kihon", "Kihon.csv", "M_KIHON", -10, kUpsert, c.Take());
    d.singleLineNoEnd = true;
    // optionalCaption is the same text as the caption of AUTO_UPLOAD, the column given absentAs
    // above, so the two strings must change together.
    d.optionalCaption = "自動アップロード";
    // debugColumn names TUHOSAKI_TELNO_A, one of the columns built above, and debugFormat takes
    // its value through its single %s.
    d.debugColumn = "TUHOSAKI_TELNO_A";
    d.debugFormat = "TEL-A=>%s";
    return d;
}

CsvFileDesc OutputDev() {
    Cols c;
    c.Add("SOUCHI_ID", "装置ＩＤ", Length(3))
        .Key()
        .Add("CHID", "チャンネルＩＤ", Range(1, 30))
        .Key()
        .Quoted("SETTEN_NAME", "接点名称", Length(24))
        // 0: no method chosen (the contact grid's empty choice, or a channel the terminal sent untouched).
        .Add("OUTPUT_METHOD", "出力方法", ReadByte())
        .Add("PALSTIME_KIND", "パルス出力時間(単位)", Range(0, 9))
        .Add("PALSTIME", "パルス出力時間", Range(0, 0x7F))  // the low seven bits of the pulse byte
        .Add("OUTPUT_MKBRK", "出力形態", Charset(kDigits, 0))
        .Add("OUTPUT_FACTOR", "出力要因", Charset(kDigits, 0))
        .Add("OUTPUT_STOP_FACTOR", "出力停止要因", Charset(kDigits, 0))
        .Add("OUTPUT_TIME", "指定時間(出力)", Length(14))
        .Add("OUTPUT_STOP_TIME", "指定時間(停止)", Length(14));
    // OutputDev uses the same SOUCHI_ID and CHID pair as InputDev, with ownChannels 3,
    // inputDeviceChannels 6 and otherChannels 15. CHID itself is checked up to 30 whatever these
    // counts are.
    CsvFileDesc d = File("OutputDev", "Outputdev.csv", "M_OUTPUTDEV", -12, kClearFirst, c.Take());
    d.deviceColumn = "SOUCHI_ID";
    d.channelColumn = "CHID";
    d.ownChannels = 3;
    // The contacts of an input expansion device are six, as the registration write sends them.
    d.inputDeviceChannels = 6;
    d.otherChannels = 15;
    return d;
}

CsvFileDesc Signal() {
    Cols c;
    // Width 1 gives SIGNAL_CODE1 to SIGNAL_CODE64, each up to three characters of digits, '_' or
    // space.
    c.Numbered("SIGNAL_CODE", "", 64, "信号コード%d", Charset("0123456789_ ", 3));
    CsvFileDesc d = File("Signal", "Signal.csv", "M_SIGNAL", -13, kUpsert, c.Take());
    // Like InputDev's headerExtra, this adds text after the captions of the columns built here.
    d.headerExtra = ",STEP02";
    d.special = CsvFileDesc::Special::SignalCodes;
    return d;
}

CsvFileDesc TermConstruct() {
    struct Group {
        const char* prefix;
        const char* suffix;
        int count;
        const char* caption;
    };
    static constexpr std::array<Group, 13> kGroups = {{
        {"SCHEDULER", "_UMU", 4, "スケジューラ有無%d"},
        {"INDEVICE", "_UMU", 10, "入力装置有無%d"},
        {"INDEVICE", "_KIND", 10, "入力装置種別%d"},
        {"OUTDEVICE", "_UMU", 10, "出力装置有無%d"},
        {"OUTDEVICE", "_KIND", 10, "出力装置種別%d"},
        {"IMGDEVICE", "_UMU", 4, "画像IP装置有無%d"},
        {"IMGDEVICE", "_KIND", 4, "画像IP装置種別%d"},
        {"DSPDEVICE", "_UMU", 30, "表示装置有無%d"},
        {"ELECTRICKEY", "_UMU", 8, "電気錠制御盤有無%d"},
        {"ELECTRICKEY", "_KIND", 8, "電気錠制御盤種別%d"},
        {"CARDREADER", "_UMU", 64, "カードリーダ有無%d"},
        {"CARDREADER", "_KIND", 64, "カードリーダ種別%d"},
        {"KEYBOX", "_UMU", 16, "鍵管理ボックス有無%d"},
    }};
    // TERM_UMU plus the 13 groups gives 1 + 242 = 243 columns, all checked with ReadDigit. Groups
    // that share a prefix add _UMU and _KIND columns with the same numbers, for example
    // INDEVICE1_UMU and INDEVICE1_KIND.
    Cols c;
    c.Add("TERM_UMU", "送信機有無", ReadDigit());
    for (const Group& g : kGroups) {
        c.Numbered(g.prefix, g.suffix, g.count, g.caption, ReadDigit());
    }
    return File("TermConstruct", "Termconstruct.csv", "M_TERMCONSTRUCT", -15, kUpsert, c.Take());
}

CsvFileDesc TokKaisen() {
    Cols c;
    const auto& words = TermDbSchema::ReportKindWords();
    // kEventCaptions is indexed by the same k as the words, so the two lists must keep the same
    // order, and ReportKindWords may not be longer than kReportKindCount. Each kind adds a
    // _TUHOSAKI column of up to four '0' or '1' characters and an _END column.
    for (std::size_t k = 0; k < words.size(); ++k) {
        c.Add(std::string(words[k]) + "_TUHOSAKI", std::string(kEventCaptions[k]), Charset("01", 4))
            .Add(std::string(words[k]) + "_END", "終了方式", ReadDigit());
    }
    return File("TokKaisen", "Tokkaisen.csv", "M_TOKKAISEN", -16, kUpsert, c.Take());
}

CsvFileDesc TokMail() {
    Cols c;
    c.Add("MAIL_NO", "メールＮＯ", Range(0, 20))
        .Key()
        .Bound(Range(1, 20))
        .Quoted("MAIL_ADDRESS", "メールアドレス", Length(40));
    const auto& words = TermDbSchema::ReportKindWords();
    // After the keyed MAIL_NO and the address, each report kind adds one ReadDigit column,
    // captioned in the same order as TokKaisen.
    for (std::size_t k = 0; k < words.size(); ++k) {
        c.Add(std::string(words[k]) + "_TUHOSAKI", std::string(kEventCaptions[k]), ReadDigit());
    }
    return File("TokMail", "Tokmail.csv", "M_TOKMAIL", -17, kUpsert, c.Take());
}

CsvFileDesc TokuteiOut() {
    Cols c;
    const auto& words = TermDbSchema::ReportKindWords();
    for (std::size_t k = 0; k < words.size(); ++k) {
        // One column per report kind, each up to five characters, the same limit as KEIBI_OUTPUT
        // in Keibisaki.
        c.Add(std::string(words[k]) + "_TUHOSAKI", std::string(kEventCaptions[k]), Length(5));
    }
    return File("TokuteiOut", "TokuteiOut.csv", "M_TOKUTEI_OUT", -18, kUpsert, c.Take());
}

CsvFileDesc Schedule() {
    Cols c;
    // SCHEDULE_UMU and the seven day columns come first, then five patterns of 1 + 4 × 2 = 9
    // columns: 1 + 7 + 45 = 53 columns in all.
    c.Add("SCHEDULE_UMU", "ｽｹｼﾞｭｰﾙ有無", ReadDecimalDigit());
    static constexpr std::array<std::pair<const char*, const char*>, 7> kDays = {{{"MON", "月"},
                                                                                  {"TUE", "火"},
                                                                                  {"WED", "水"},
                                                                                  {"THU", "木"},
                                                                                  {"FRI", "金"},
                                                                                  {"SAT", "土"},
                                                                                  {"SUN", "日"}}};
    for (const auto& [day, kanji] : kDays) {
        c.Add(std::string("YOUBI_") + day, std::string("ｽｹｼﾞｭｰﾙ(") + kanji + ")", ReadDecimalDigit());
    }
    struct Pattern {
        const char* group;
        const char* caption;
        int stepCaption;  // the special-day patterns repeat the step captions of weekday patterns 1 and 2
    };
    static constexpr std::array<Pattern, 5> kPatterns = {{{"YOUBI1", "警備連動(曜日1)", 1},
                                                          {"YOUBI2", "警備連動(曜日2)", 2},
                                                          {"YOUBI3", "警備連動(曜日3)", 3},
                                                          {"TOKU1", "警備連動(特定1)", 1},
                                                          {"TOKU2", "警備連動(特定2)", 2}}};
    for (const Pattern& p : kPatterns) {
        c.Add(std::string(p.group) + "_KEIBI", p.caption, Range(0, 99));  // two decimal digits
        for (int sc = 1; sc <= 4; ++sc) {
            const std::string step = text::StrPrintf("%s_SC%d", p.group, sc);
            // For TOKU1 at step 3 the names are TOKU1_SC3_TIME and TOKU1_SC3_OUT, and the captions
            // read (1-3), since TOKU1's stepCaption is 1.
            c.Add(step + "_TIME", text::StrPrintf("ｽｹｼﾞｭｰﾙ時間(%d-%d)", p.stepCaption, sc), Length(4))
                .Add(step + "_OUT", text::StrPrintf("ｽｹｼﾞｭｰﾙ出力先(%d-%d)", p.stepCaption, sc), Length(4));
        }
    }
    return File("Schedule", "Schedule.csv", "M_SCHEDULE", -20, kUpsert, c.Take());
}

CsvFileDesc Tokuteibi() {
    Cols c;
    // Sixty pairs give 120 columns, numbered with two digits from TOKU_MODE01 and TOKU_DATE01 up
    // to TOKU_MODE60 and TOKU_DATE60.
    for (int n = 1; n <= 60; ++n) {
        c.Add(text::StrPrintf("TOKU_MODE%02d", n), text::StrPrintf("設定%02d", n), ReadDecimalDigit())
            .Add(text::StrPrintf("TOKU_DATE%02d", n), text::StrPrintf("日付%02d", n), Length(4));
    }
    return File("Tokuteibi", "Tokuteibi.csv", "M_TOKUTEIBI", -21, kUpsert, c.Take());
}

CsvFileDesc Nyutai() {
    Cols c;
    c.Add("INOUT_UMU", "入出力有無", ReadDecimalDigit(kErrLength))
        .Add("SEND_TYPE", "送信種別", ReadDecimalDigit(kErrLength))
        .Add("SEND_TIME", "送信時間", Length(4))
        .Add("SEND_ADDRESS", "送信先アドレス", Length(20))
        .Numbered("LAN_PR_ADRS", "", 4, "FTP転送IPｱﾄﾞﾚｽ%d(ﾌﾟﾗｲﾏﾘ)", Range(0, 255, kErrLength))
        .Add("LAN_PR_PORT", "FTP転送ﾎﾟｰﾄ番号(ﾌﾟﾗｲﾏﾘ)", Range(0, 65535, kErrLength))
        .Numbered("LAN_SC_ADRS", "", 4, "FTP転送IPｱﾄﾞﾚｽ%d(ｾｶﾝﾀﾞﾘ)", Range(0, 255, kErrLength))
        .Add("LAN_SC_PORT", "FTP転送ﾎﾟｰﾄ番号(ｾｶﾝﾀﾞﾘ)", Range(0, 65535, kErrLength))
        .Quoted("LAN_LOGINNAME", "FTP転送ﾛｸﾞｲﾝ名", Length(16))
        .Quoted("LAN_PASSWORD", "FTP転送ﾊﾟｽﾜｰﾄﾞ", Length(16));
    CsvFileDesc d = File("Nyutai", "Nyutai.csv", "M_NYUTAI", -22, kUpsert, c.Take());
    // writesUpdate is turned off on Nyutai, Address and Mail, the last three files; every other
    // file keeps the CsvFileDesc default.
    d.writesUpdate = false;
    return d;
}

CsvFileDesc Address() {
    // Shared by the four-part address groups, each numbered into four columns such as IPADDRESS1
    // to IPADDRESS4.
    const FieldCheck octet = Range(0, 255, kErrLength);
    Cols c;
    c.Add("DHCP_UMU", "DHCP", ReadDecimalDigit(kErrLength))
        .Numbered("IPADDRESS", "", 4, "自己IPｱﾄﾞﾚｽ%d", octet)
        .Numbered("SUBMASK", "", 4, "自己ｻﾌﾞﾈｯﾄﾏｽｸ%d", octet)
        .Numbered("GATEWAY", "", 4, "自己ﾃﾞﾌｫﾙﾄｹﾞｰﾄｳｪｲ%d", octet)
        .Numbered("KEI_PR_ADRS", "", 4, "警報装置IPｱﾄﾞﾚｽ%d(ﾌﾟﾗｲﾏﾘ)", octet)
        .Add("KEI_PR_PORT", "警報装置ﾎﾟｰﾄ番号(ﾌﾟﾗｲﾏﾘ)", Range(0, 65535, kErrLength))
        .Add("KEI_PR_RCVTIME", "警報装置応答時間(ﾌﾟﾗｲﾏﾘ)", ReadDecimalDigit(kErrLength))
        .Numbered("KEI_SC_ADRS", "", 4, "警報装置IPｱﾄﾞﾚｽ%d(ｾｶﾝﾀﾞﾘ)", octet)
        .Add("KEI_SC_PORT", "警報装置ﾎﾟｰﾄ番号(ｾｶﾝﾀﾞﾘ)", Range(0, 65535, kErrLength))
        .Add("KEI_SC_RCVTIME", "警報装置応答時間(ｾｶﾝﾀﾞﾘ)", ReadDecimalDigit(kErrLength));
    CsvFileDesc d = File("Address", "Address.csv", "M_ADDRESS", -23, kUpsert, c.Take());
    d.writesUpdate = false;
    return d;
}

CsvFileDesc Mail() {
    // flag and port are each one check reused across the mail columns. MYMAILADDRESS has no check
    // at all.
    const FieldCheck flag = ReadDigit(kErrLength);
    const FieldCheck port = Range(0, 65535, kErrLength);
    Cols c;
    c.Add("MAIL_UMU", "ﾒｰﾙ機能有無", flag)
        .Quoted("MYMAILADDRESS", "自己ﾒｰﾙｱﾄﾞﾚｽ")
        .Numbered("DNSADDRESS", "", 4, "DNSｻｰﾊﾞｱﾄﾞﾚｽ%d", Range(0, 255, kErrLength))
        .Add("SMTP_LOGIN", "SMTP認証(SMTP_LOGIN)", flag)
        .Add("SMTP_PLAIN", "SMTP認証(SMTP_PLAIN)", flag)
        .Add("SMTP_CRAM", "SMTP認証(SMTP_CRAM)", flag)
        .Add("SMTP_DIGEST", "SMTP認証(SMTP_DIGEST-MD5)", flag)
        .Quoted("DIGEST_STR", "DIGEST-MD5認証文字列", Length(40))
        .Quoted("RCVSRV_NAME", "受信ｻｰﾊﾞ名称", Length(40))
        .Add("RCVSRV_PORTNO", "受信ｻｰﾊﾞﾎﾟｰﾄ番号", port)
        .Add("POP_BEFORE_SMTP", "POP before SMTP認証", flag)
        .Quoted("RCVSRV_ACCOUNT", "受信ｻｰﾊﾞｱｶｳﾝﾄ", Length(40))
        .Quoted("RCVSRV_PASSWORD", "受信ｻｰﾊﾞﾊﾟｽﾜｰﾄﾞ", Length(40))
        .Quoted("SNDSRV_NAME", "送信ｻｰﾊﾞ名称", Length(40))
        .Add("SNDSRV_PORTNO", "送信ｻｰﾊﾞﾎﾟｰﾄ番号", port)
        .Quoted("SNDSRV_ACCOUNT", "送信ｻｰﾊﾞｱｶｳﾝﾄ", Length(40))
        .Quoted("SNDSRV_PASSWORD", "送信ｻｰﾊﾞﾊﾟｽﾜｰﾄﾞ", Length(40));
    CsvFileDesc d = File("Mail", "MailData.csv", "M_MAIL", -24, kUpsert, c.Take());
    // Mail's file is MailData.csv, the one file a set may lack according to CheckRestoreFileSet.
    // It is the only file whose readTable, M_MAILDATA, differs from its table, M_MAIL.
    d.readTable = "M_MAILDATA";
    d.writesUpdate = false;
    return d;
}

std::vector<CsvFileDesc> MakeFiles() {
    // The files whose reader takes a field cut short by the line's end as empty.
    static constexpr std::array<std::string_view, 15> kUnendedEmpty = {
        "HosyuCard",   "JyunkaiCard",   "KokyakuCard", "JyunkaiGrp", "TenantoGrp",
        "KaijyoAnsho", "Tokuteibi",     "Keibisaki",   "OutputDev",  "Schedule",
        "Signal",      "TermConstruct", "TokKaisen",   "TokMail",    "TokuteiOut"};
    // The push order is the order BackupSetFiles returns, CameraDevInfo first and Mail last, and
    // the file codes grow more negative along it.
    std::vector<CsvFileDesc> files;
    files.push_back(CameraDevInfo());
    files.push_back(CardCount());
    files.push_back(CardDev());
    files.push_back(HosyuCard());
    files.push_back(InputDev());
    files.push_back(JyunkaiCard());
    files.push_back(GroupFile("JyunkaiGrp", "JyunkaiGrp.csv", "M_JYUNKAI_GRP", -7, 8));
    files.push_back(KaijyoAnsho());
    files.push_back(Keibisaki());
    files.push_back(Kihon());
    files.push_back(KokyakuCard());
    files.push_back(OutputDev());
    files.push_back(Signal());
    files.push_back(GroupFile("TenantoGrp", "TenantoGrp.csv", "M_TENANTO_GRP", -14, 64));
    files.push_back(TermConstruct());
    files.push_back(TokKaisen());
    files.push_back(TokMail());
    files.push_back(TokuteiOut());
    files.push_back(Schedule());
    files.push_back(Tokuteibi());
    files.push_back(Nyutai());
    files.push_back(Address());
    files.push_back(Mail());
    // Sets every file's unendedEmpty: true for the 15 stems listed, false for the other 8.
    for (CsvFileDesc& d : files) {
        d.unendedEmpty = std::find(kUnendedEmpty.begin(), kUnendedEmpty.end(), d.stem) != kUnendedEmpty.end();
    }
    return files;
}

}  // namespace

// The list is built once, on first call, by a function-local static whose initialization C++ runs
// only once even with concurrent callers. The reference, and pointers into the list, stay valid
// for the rest of the program.
const std::vector<CsvFileDesc>& BackupSetFiles() {
    static const std::vector<CsvFileDesc> files = MakeFiles();
    return files;
}

// A linear search by stem in backup order that returns nullptr when no file has that stem. It
// matches stems, not file names: "Kihon" finds Kihon.csv, but "Kihon.csv" finds nothing.
const CsvFileDesc* FindBackupFile(const std::string& stem) {
    for (const CsvFileDesc& d : BackupSetFiles()) {
        if (d.stem == stem) {
            return &d;
        }
    }
    return nullptr;
}

}  // namespace backup
