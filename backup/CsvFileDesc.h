// What one file of a backup set is: its name, table, result code, columns with their captions, forms and
// checks, its keys and whether its reader clears the terminal's rows first. The engine (CsvWriter,
// CsvReader) does the rest; the 23 descriptions stand in BackupSetFiles.cpp.
#pragma once

#include <string>
#include <vector>

namespace backup {

// Codes of the error lines of RestoreError.txt (also the codes a failed check reports).
inline constexpr int kErrRange = -21;    // 数値範囲不正
inline constexpr int kErrContent = -22;  // 設定内容不正
inline constexpr int kErrLength = -23;   // 文字列長不正

struct FieldCheck {
    enum class Kind { None, Range, Charset, Length };
    Kind kind = Kind::None;
    long min = 0;  // Range: lower bound; Length: minimum length (-1 none)
    long max = 0;  // Range: upper bound; Charset and Length: maximum length (Charset 0 or less: none)
    bool allowEmpty = true;
    std::string allowed;  // Charset
    int code = 0;
};

FieldCheck Range(long min, long max, int code = kErrRange, bool allowEmpty = true);
FieldCheck Charset(std::string allowed, int maxLen, int code = kErrContent, bool allowEmpty = true);
FieldCheck Length(int maxLen, int code = kErrLength);

inline const char* const kDigits = "01234567890";

struct CsvColumn {
    enum class Form {
        Plain,   // as stored; refused at backup when it holds ",", CR or LF
        Quoted,  // "," written as "~&", between double quotes (NULL: an empty field); refused when holding
                 // "~&"
        Spread,  // one character per field over `spread` fields (ERIA_CH of the customer cards)
    };

    std::string name;     // database column; also the field name of an error line
    std::string caption;  // header caption (without the leading ","); empty: none
    Form form = Form::Plain;
    FieldCheck check;
    FieldCheck bound;  // a second check: capacities of the tables and screens
    int spread = 0;
    bool key = false;
    bool ipExempt = false;           // not checked when the value begins with "IP"
    const char* emptyAs = nullptr;   // stored in place of an empty field
    const char* absentAs = nullptr;  // written when the database lacks the column
};

struct CsvFileDesc {
    std::string stem;       // Kihon, CardDev, ...
    std::string fileName;   // "Kihon.csv"
    std::string table;      // "M_KIHON"
    std::string readTable;  // the table named by the writer's read-error message (M_MAILDATA for M_MAIL)
    int code = 0;           // result of BackupTerminal / RestoreTerminal when this file fails
    bool clearFirst = false;
    bool writesUpdate = true;         // the data line carries UPDATE before READDATE and WRITEDATE
    std::string orderBy;              // " ORDER BY SERIAL_NO"
    std::vector<CsvColumn> columns;   // data columns in file order (TERM_ID not included)
    std::vector<CsvColumn> trailing;  // columns written after WRITEDATE
    std::string headerExtra;          // appended to the captions before the line end

    // Reader: a field with no "," left after it (a line cut short) reads as empty, rather than as the rest of
    // the line (the files of the card, site, output, schedule and special-data tables).
    bool unendedEmpty = false;
    // Writer: the first row only, without a line end after it (Kihon.csv).
    bool singleLineNoEnd = false;
    // Reader: the last data column is read only when the header holds this caption after its first
    // character (Kihon.csv's "自動アップロード").
    std::string optionalCaption;
    // Reader: the value of this column goes to the debug log with this format, once per line.
    std::string debugColumn;
    std::string debugFormat;
    // Reader: rows the table may hold for one terminal (0: no limit); a line that would add one more is
    // refused into the error file under `limitField`.
    int maxRows = 0;
    std::string limitField;
    // Reader: channel capacity by device: `channelColumn` may not exceed ownChannels for the terminal's own
    // device "T01", inputDeviceChannels (when above 0) for an input expansion device "Ixx", otherChannels for
    // any other `deviceColumn` (the codes in either case of their letters, as the database compares them).
    std::string deviceColumn;
    std::string channelColumn;
    int ownChannels = 0;
    int inputDeviceChannels = 0;
    int otherChannels = 0;

    enum class Special {
        None,
        CustomerCards,  // CARDREG_NO from the file only with its caption and terminal mode 2 or 3
        SignalCodes,    // "STEP02" layout marker; no line is stored once a check failed
    };
    Special special = Special::None;
};

// Numbered families: prefix + n + suffix (n = 1..count, `width` 2 pads "01"), captions from a printf format
// with n.
void AddNumbered(std::vector<CsvColumn>& columns, const std::string& prefix, const std::string& suffix,
                 int count, const char* captionFormat, const FieldCheck& check, int width = 1);

// The 23 files in backup order.
const std::vector<CsvFileDesc>& BackupSetFiles();
const CsvFileDesc* FindBackupFile(const std::string& stem);

}  // namespace backup
