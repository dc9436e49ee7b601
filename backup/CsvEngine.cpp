#include "backup/CsvEngine.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

#include "backup/CsvText.h"
#include "backup/CsvValidators.h"
#include "core/DebugLog.h"
#include "db/TermDbSchema.h"
#include "platform/os/FileOpen.h"
#include "platform/text/Text.h"

namespace backup {

using Form = CsvColumn::Form;

std::string SetFilePath(const std::string& folder, std::string_view termId, const std::string& fileName) {
    return folder + "/" + std::string(termId) + "_" + fileName;
}

FilePtr OpenSetFile(const std::string& path) {
    return FilePtr(os::OpenStreamInPlace(path), &std::fclose);
}

namespace {

void AppendCaptions(std::string& out, const CsvColumn& c) {
    if (c.caption.empty()) {
        return;
    }
    if (c.form == Form::Spread) {
        for (int n = 1; n <= c.spread; ++n) {
            out += ',';
            out += text::StrPrintf(c.caption.c_str(), n);
        }
        return;
    }
    out += ',';
    out += c.caption;
}

// A value the file cannot carry: raised by the writer, turned into its message and -1.
struct Uncarried {
    std::string column;
    std::string reason;
};

// The stored value as CP932 field text in the column's form.
class FieldRenderer {
  public:
    explicit FieldRenderer(const sql::Recordset& rs) {
        for (int i = 0; i < rs.FieldCount(); ++i) {
            present_.insert(rs.FieldName(i));
        }
    }

    void Render(const sql::Recordset& rs, const CsvColumn& c, std::string& line) const {
        if (!present_.contains(c.name)) {
            line += c.absentAs != nullptr ? c.absentAs : "";
            return;
        }
        const sql::Value v = rs.Field(c.name);
        if (!v) {
            if (c.form == Form::Spread) {
                line.append(static_cast<std::size_t>(c.spread - 1), ',');
            }
            return;
        }
        bool lossy = false;
        const std::string bytes = text::ToCp932(*v, &lossy);
        if (lossy) {
            throw Uncarried{c.name, "文字コードに変換できない文字"};
        }
        if (HoldsChar(bytes, '\r') || HoldsChar(bytes, '\n')) {
            throw Uncarried{c.name, "改行"};
        }
        switch (c.form) {
            case Form::Quoted:
                if (HoldsEscape(bytes)) {
                    throw Uncarried{c.name, "「~&」"};
                }
                line += '"';
                line += EscapeCommas(bytes);
                line += '"';
                return;
            case Form::Spread:
                RenderSpread(c, bytes, line);
                return;
            case Form::Plain:
                if (HoldsChar(bytes, ',')) {
                    throw Uncarried{c.name, "カンマ"};
                }
                line += bytes;
                return;
        }
    }

    // A plain stamp or key column by name.
    void RenderPlain(const sql::Recordset& rs, const std::string& name, std::string& line) const {
        CsvColumn c;
        c.name = name;
        Render(rs, c, line);
    }

  private:
    static void RenderSpread(const CsvColumn& c, const std::string& bytes, std::string& line) {
        std::size_t i = 0;
        for (int n = 0; n < c.spread; ++n) {
            if (n > 0) {
                line += ',';
            }
            if (i >= bytes.size()) {
                continue;
            }
            const std::size_t w = CharWidth(bytes, i);
            if (bytes[i] == ',') {
                throw Uncarried{c.name, "カンマ"};
            }
            line.append(bytes, i, w);
            i += w;
        }
        if (i < bytes.size()) {
            throw Uncarried{c.name, "桁数超過"};
        }
    }

    std::set<std::string, std::less<>> present_;
};

std::string DataLine(const CsvFileDesc& desc, const sql::Recordset& rs, const FieldRenderer& r) {
    std::string line;
    r.RenderPlain(rs, "TERM_ID", line);
    for (const CsvColumn& c : desc.columns) {
        line += ',';
        r.Render(rs, c, line);
    }
    if (desc.writesUpdate) {
        line += ',';
        r.RenderPlain(rs, "UPDATE", line);
    }
    for (const char* stamp : {"READDATE", "WRITEDATE"}) {
        line += ',';
        r.RenderPlain(rs, stamp, line);
    }
    for (const CsvColumn& c : desc.trailing) {
        line += ',';
        r.Render(rs, c, line);
    }
    return line;
}

}  // namespace

bool WriteAndClose(FilePtr file, std::string_view bytes) {
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // What the disk could not take may show only when the buffer goes out at the close.
    return std::fclose(file.release()) == 0 && written;
}

std::string CsvHeader(const CsvFileDesc& desc) {
    std::string header = "TERM_ID";
    for (const CsvColumn& c : desc.columns) {
        AppendCaptions(header, c);
    }
    for (const CsvColumn& c : desc.trailing) {
        AppendCaptions(header, c);
    }
    header += desc.headerExtra;
    return text::ToCp932(header) + "\r\n";
}

int WriteCsvFile(const CsvFileDesc& desc, sql::Connection& conn, std::string_view termId, os::TempFile& file,
                 const CsvContext& ctx) {
    std::string out = CsvHeader(desc);
    try {
        sql::Recordset rs(
            conn, "SELECT * FROM " + sql::QuoteIdent(desc.table) + " WHERE TERM_ID = ?" + desc.orderBy,
            {std::string(termId)});
        const FieldRenderer renderer(rs);
        for (long n = 0; n < rs.RecordCount(); ++n, rs.MoveNext()) {
            out += DataLine(desc, rs, renderer);
            if (desc.singleLineNoEnd) {
                break;
            }
            out += "\r\n";
        }
    } catch (const sql::Error&) {
        if (ctx.showError) {
            ctx.showError("'" + desc.readTable + "'の情報取得中にエラーが発生しました。", "エラー");
        }
        return -1;
    } catch (const Uncarried& u) {
        if (ctx.showError) {
            ctx.showError(text::StrPrintf("送信機 %s の '%s' の %s に、CSVファイルに書けない%sがあります。",
                                          std::string(termId).c_str(), desc.table.c_str(), u.column.c_str(),
                                          u.reason.c_str()),
                          "バックアップ");
        }
        return -1;
    }
    return file.WriteAndClose(out) ? 0 : -1;
}

namespace {

// Tells a file cut short, as a copy pulled off a medium too early leaves it, from a whole one. The writer
// ends the header and every data line but Kihon.csv's single one with CR LF, and writes in every data line
// each field its header names and the stamps after them. A data line is cut short when it holds fewer fields
// than its file's own header names (the header of an earlier version names fewer), when the file ends right
// in the last of them (the cut may have shortened it), or when it ends inside a quoted text field.
class CutShort {
  public:
    explicit CutShort(const CsvFileDesc& desc) : desc_(desc) {
        quoted_.push_back(false);  // TERM_ID
        for (const CsvColumn& c : desc.columns) {
            quoted_.insert(quoted_.end(), Width(c), c.form == Form::Quoted);
        }
    }

    // True when the header is cut short: it lacks its line end.
    bool Header(std::string_view header, bool ended) {
        named_ = FieldCount(header);
        // The captions of the columns written after the stamps name fields that stand after those stamps.
        std::size_t leading = 1;
        for (const CsvColumn& c : desc_.columns) {
            leading += c.caption.empty() ? 0 : Width(c);
        }
        if (!desc_.trailing.empty() && named_ > leading) {
            named_ += desc_.writesUpdate ? 3 : 2;
        }
        return !ended;
    }

    bool Line(std::string_view line, bool ended) {
        ++lines_;
        const std::size_t fields = FieldCount(line);
        if (fields < named_ || (!ended && fields == named_)) {
            return true;
        }
        const std::size_t last = line.rfind(',') + 1;  // npos + 1: the line is one field
        return fields - 1 < quoted_.size() && quoted_[fields - 1] && OpensWithoutClosing(line.substr(last));
    }

    // True at the end of a Kihon.csv that had no data line.
    bool LineMissing() const { return desc_.singleLineNoEnd && lines_ == 0; }

  private:
    static std::size_t Width(const CsvColumn& c) {
        return c.form == Form::Spread ? static_cast<std::size_t>(c.spread) : 1;
    }

    // A quoted text field that opens with its double quote and has no second one.
    static bool OpensWithoutClosing(std::string_view field) {
        if (field.empty() || field[0] != '"') {
            return false;
        }
        field.remove_prefix(1);
        return !HoldsChar(field, '"');
    }

    const CsvFileDesc& desc_;
    std::size_t named_ = 0;     // fields a data line holds at least
    std::vector<bool> quoted_;  // by field: a quoted text field
    int lines_ = 0;
};

// What one reader call keeps from line to line.
class FileReader {
  public:
    // With `checkOnly` nothing is deleted or stored: the lines go through the checks alone.
    FileReader(const CsvFileDesc& desc, sql::Connection& conn, std::string_view termId, const CsvContext& ctx,
               bool checkOnly = false)
        : desc_(desc), conn_(conn), termId_(termId), ctx_(ctx), checkOnly_(checkOnly) {
        if (const sql::TableDef* def = TermDbSchema::Find(desc.table)) {
            for (const sql::ColumnDef& c : def->columns) {
                if (c.type.rfind("TEXT", 0) != 0) {
                    numeric_.insert(c.name);
                }
            }
        }
    }

    int Run(const std::string& path);
    // The file's bytes, as a file of the set would hold them.
    int Run(std::FILE* file);

  private:
    static bool Passes(const FieldCheck& check, std::string_view value) {
        switch (check.kind) {
            case FieldCheck::Kind::None:
                return true;
            case FieldCheck::Kind::Range:
                return CheckNumberRange(value, check.min, check.max, check.allowEmpty ? 1 : 0) == 0;
            case FieldCheck::Kind::Charset:
                return CheckCharset(value, check.allowed, check.allowEmpty ? 1 : 0,
                                    static_cast<int>(check.max)) == 0;
            case FieldCheck::Kind::Length:
                return CheckLength(value, static_cast<int>(check.min), static_cast<int>(check.max)) == 0;
        }
        return true;
    }

    // The check, with its error line when it fails.
    bool Check(const FieldCheck& check, std::string_view value, const std::string& field) {
        if (Passes(check, value)) {
            return true;
        }
        Fail(check.code, field);
        return false;
    }

    // One error line per field of a line: a field that has its line already gets no second one, whatever
    // else refuses it.
    void Fail(int code, const std::string& field) {
        if (std::find(named_.begin(), named_.end(), field) == named_.end()) {
            Report(code, field);
        }
    }

    // A file cut short at the line `row` (0: its header): named with the file, and nothing of that line is
    // stored.
    void ReportCut(int row) {
        ctx_.errors->Write(kErrCutShort, desc_.table, termId_, std::string(termId_) + "_" + desc_.fileName,
                           row);
        if (result_ == 0) {
            result_ = -2;
        }
    }

    void Report(int code, const std::string& field) {
        ctx_.errors->Write(code, desc_.table, termId_, field, row_);
        named_.push_back(field);
        if (result_ == 0) {
            result_ = -2;
        }
    }

    // The field's text for the database (`utf8`, its text as read); an empty field is NULL for a number
    // column.
    sql::Value ToValue(const CsvColumn& c, const std::string& utf8) const {
        if (!utf8.empty()) {
            return utf8;
        }
        if (c.emptyAs != nullptr) {
            return std::string(c.emptyAs);
        }
        if (numeric_.contains(c.name)) {
            return std::nullopt;
        }
        return std::string();
    }

    // Takes and checks one column's field(s); false when the line is refused: a bound of the field fails, or
    // its bytes are no CP932 text, which would be stored as characters the file does not hold.
    bool TakeColumn(LineCursor& cur, const CsvColumn& c) {
        std::string field;
        if (c.form == Form::Spread) {
            // Each of its fields is a field of its own: every one that fails has its line, under the column.
            for (int n = 0; n < c.spread; ++n) {
                const std::string_view part = cur.TakePlain();
                if (!Passes(c.check, part)) {
                    Report(c.check.code, c.name);
                }
                field += part;
            }
        } else {
            field = c.form == Form::Quoted ? cur.TakeQuoted() : std::string(cur.TakePlain());
            const bool exempt = c.ipExempt && field.rfind("IP", 0) == 0;
            if (!exempt) {
                Check(c.check, field, c.name);
            }
        }
        bool admitted = true;
        if (c.bound.kind != FieldCheck::Kind::None && !field.empty()) {
            admitted = Check(c.bound, field, c.name);
        }
        bool lossy = false;
        const std::string utf8 = text::FromCp932(field, &lossy);
        if (lossy) {
            Fail(kErrContent, c.name);
            admitted = false;
        }
        if (!checkOnly_ && !desc_.debugColumn.empty() && c.name == desc_.debugColumn) {
            WriteDebugLog(desc_.debugFormat.c_str(), 1, field.c_str());
        }
        names_.push_back(c.name);
        values_.push_back(ToValue(c, utf8));
        return admitted;
    }

    // The terminal's own device or another: false when the channel is beyond that device's capacity.
    bool ChannelFits() {
        if (desc_.channelColumn.empty()) {
            return true;
        }
        const sql::Value* device = ValueOf(desc_.deviceColumn);
        const sql::Value* channel = ValueOf(desc_.channelColumn);
        if (device == nullptr || channel == nullptr || !*device || !*channel) {
            return true;
        }
        // The device as the database takes it: its text keys compare without the case of ASCII letters, so
        // "t01" names the terminal's own device and "i03" an input expansion device there.
        const std::string_view code = **device;
        int limit = desc_.otherChannels;
        if (text::EqualsNoCase(code, "T01")) {
            limit = desc_.ownChannels;
        } else if (desc_.inputDeviceChannels > 0 && !code.empty() &&
                   text::EqualsNoCase(code.substr(0, 1), "I")) {
            limit = desc_.inputDeviceChannels;
        }
        if (CheckNumberRange(**channel, 1, limit, 1) == 0) {
            return true;
        }
        Fail(kErrRange, desc_.channelColumn);
        return false;
    }

    const sql::Value* ValueOf(const std::string& name) const {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (names_[i] == name) {
                return &values_[i];
            }
        }
        return nullptr;
    }

    // Updates the row the keys name or adds it; false when the table's row limit refuses it.
    bool Store() {
        if (checkOnly_) {
            // Every line counts as a row of its own, as the files the writer makes have one line per key.
            if (desc_.maxRows > 0 && added_ >= desc_.maxRows) {
                Fail(kErrRange, desc_.limitField);
                return false;
            }
            ++added_;
            return true;
        }
        std::string clause = "WHERE TERM_ID = ?";
        sql::Params params{std::string(termId_)};
        for (std::size_t i = 0; i < desc_.columns.size(); ++i) {
            if (!desc_.columns[i].key) {
                continue;
            }
            clause += " AND " + sql::QuoteIdent(desc_.columns[i].name) + " = ?";
            params.push_back(*ValueOf(desc_.columns[i].name));
        }
        sql::Recordset rs = sql::Recordset::OpenTable(conn_, desc_.table, clause, params);
        if (rs.RecordCount() > 0) {
            rs.MoveFirst();
            rs.Update(names_, values_);
            return true;
        }
        if (desc_.maxRows > 0 && added_ >= desc_.maxRows) {
            Fail(kErrRange, desc_.limitField);
            return false;
        }
        rs.AddNew(names_, values_);
        ++added_;
        return true;
    }

    void ReadLine(const std::string& line);

    const CsvFileDesc& desc_;
    sql::Connection& conn_;
    std::string_view termId_;
    const CsvContext& ctx_;
    const bool checkOnly_;
    std::set<std::string, std::less<>> numeric_;
    std::vector<std::string> names_;
    std::vector<sql::Value> values_;
    std::vector<std::string> named_;  // the fields of the present line that have their error line
    int result_ = 0;
    int row_ = 1;
    int added_ = 0;
    bool readOptional_ = true;
    bool fileRegNo_ = false;     // customer cards: CARDREG_NO taken from the file
    bool currentLayout_ = true;  // signal codes: the header carries "STEP02"
    bool stop_ = false;
};

bool HeaderHolds(const std::string& header, const char* captionUtf8, bool afterFirst) {
    const std::size_t at = header.find(text::ToCp932(captionUtf8));
    return at != std::string::npos && (!afterFirst || at > 0);
}

void FileReader::ReadLine(const std::string& line) {
    names_.clear();
    values_.clear();
    named_.clear();
    LineCursor cur(line, desc_.unendedEmpty ? LineCursor::Unended::Empty : LineCursor::Unended::RunsToEnd);
    cur.TakePlain();
    names_.push_back("TERM_ID");
    values_.push_back(std::string(termId_));
    bool admitted = true;
    for (std::size_t i = 0; i < desc_.columns.size(); ++i) {
        const bool last = i + 1 == desc_.columns.size();
        if (last && !readOptional_) {
            break;
        }
        admitted = TakeColumn(cur, desc_.columns[i]) && admitted;
    }
    if (desc_.special == CsvFileDesc::Special::CustomerCards) {
        for (int n = desc_.writesUpdate ? 3 : 2; n > 0; --n) {
            cur.TakePlain();
        }
        const CsvColumn& regNo = desc_.trailing.front();
        std::string value = std::to_string(row_);
        if (fileRegNo_) {
            const std::string_view rest = cur.TakeRest();
            if (Check(regNo.check, rest, regNo.name)) {
                value = std::string(rest);
            }
        }
        names_.push_back(regNo.name);
        values_.push_back(value.empty() ? sql::Value() : sql::Value(value));
    }
    names_.push_back("UPDATE");
    values_.push_back(ctx_.runStamp);
    if (desc_.special == CsvFileDesc::Special::SignalCodes) {
        // Once a code failed its check no further line is stored, nor counted.
        if (result_ != 0) {
            return;
        }
        if (!currentLayout_) {
            // Older sets hold the codes of slots 28 and 29 in each other's place.
            std::swap(values_[28], values_[29]);
        }
    }
    admitted = ChannelFits() && admitted;
    if (admitted) {
        try {
            Store();
        } catch (const sql::Error&) {
            ctx_.errors->Write(-3, desc_.table);
            result_ = -3;
            stop_ = true;
            return;
        }
    }
    if (ctx_.pump) {
        ctx_.pump();
    }
    ++row_;
}

int FileReader::Run(const std::string& path) {
    const FilePtr file = OpenSetFile(path);
    if (!file) {
        ctx_.errors->Write(-1, path);
        return -1;
    }
    return Run(file.get());
}

int FileReader::Run(std::FILE* file) {
    LineReader lines(file);
    std::string header;
    bool ended = false;
    lines.Next(header, &ended);
    CutShort cut(desc_);
    if (cut.Header(header, ended)) {
        // Neither are the terminal's rows cleared for a file cut short in its header, nor for one too large
        // from its start.
        ReportCut(0);
        return result_;
    }
    if (!desc_.optionalCaption.empty()) {
        readOptional_ = HeaderHolds(header, desc_.optionalCaption.c_str(), true);
    }
    if (desc_.special == CsvFileDesc::Special::SignalCodes) {
        currentLayout_ = header.find("STEP02") != std::string::npos;
    }
    if (desc_.special == CsvFileDesc::Special::CustomerCards) {
        // The registration numbers of the file count only for the modes that number cards by hand.
        try {
            const sql::Recordset rs(conn_, "SELECT PD_UMU FROM M_KIHON WHERE TERM_ID = ?",
                                    {std::string(termId_)});
            if (rs.RecordCount() == 0) {
                ctx_.errors->Write(-4, "M_KIHON");
                return -4;
            }
            const sql::Value mode = rs.Field(0);
            const int m = mode ? text::AtoI(*mode) : 0;
            fileRegNo_ = HeaderHolds(header, "カード登録番号", false) && (m == 2 || m == 3);
        } catch (const sql::Error&) {
            ctx_.errors->Write(-4, "M_KIHON");
            return -4;
        }
    }
    if (desc_.clearFirst && !checkOnly_) {
        try {
            conn_.Execute("DELETE FROM " + sql::QuoteIdent(desc_.table) + " WHERE TERM_ID = ?",
                          {std::string(termId_)});
        } catch (const sql::Error&) {
            ctx_.errors->Write(-4, desc_.table);
            return -4;
        }
    }
    std::string line;
    while (!stop_ && lines.Next(line, &ended)) {
        if (cut.Line(line, ended)) {
            ReportCut(row_++);
            continue;
        }
        ReadLine(line);
    }
    // A line or a file beyond what any backup holds is refused as a file cut short there: nothing of it is
    // kept, and the reading stops.
    if (lines.TooLarge()) {
        ReportCut(row_);
    } else if (cut.LineMissing()) {
        ReportCut(1);
    }
    return result_;
}

}  // namespace

std::vector<std::string> CheckCsvFile(const CsvFileDesc& desc, sql::Connection& conn, std::string_view termId,
                                      const std::string& path) {
    std::vector<std::string> lines;
    RestoreErrorLog collector;
    collector.CollectInto(&lines);
    CsvContext ctx;
    ctx.errors = &collector;
    FileReader reader(desc, conn, termId, ctx, true);
    reader.Run(path);
    return lines;
}

bool IsCutShort(const CsvFileDesc& desc, const std::string& path) {
    const FilePtr file = OpenSetFile(path);
    if (!file) {
        return false;
    }
    LineReader lines(file.get());
    std::string line;
    bool ended = false;
    lines.Next(line, &ended);
    CutShort cut(desc);
    if (cut.Header(line, ended)) {
        return true;
    }
    while (lines.Next(line, &ended)) {
        if (cut.Line(line, ended)) {
            return true;
        }
    }
    return lines.TooLarge() || cut.LineMissing();
}

int RestoreCsvFile(const CsvFileDesc& desc, sql::Connection& conn, std::string_view termId,
                   const CsvContext& ctx) {
    FileReader reader(desc, conn, termId, ctx);
    return reader.Run(SetFilePath(ctx.folder, termId, desc.fileName));
}

int RestoreCsvBytes(const CsvFileDesc& desc, sql::Connection& conn, std::string_view termId,
                    const std::string& bytes, const CsvContext& ctx) {
    std::string buffer = bytes;
    const FilePtr file(::fmemopen(buffer.data(), buffer.size(), "rb"), &std::fclose);
    if (!file) {
        ctx.errors->Write(-1, SetFilePath(ctx.folder, termId, desc.fileName));
        return -1;
    }
    FileReader reader(desc, conn, termId, ctx);
    return reader.Run(file.get());
}

}  // namespace backup
