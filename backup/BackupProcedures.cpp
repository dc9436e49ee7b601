#include "backup/BackupProcedures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "backup/CsvText.h"
#include "core/AppState.h"
#include "core/TimeStamp.h"
#include "db/CDbAccess.h"
#include "db/CTermInfoTable.h"
#include "db/DbConnection.h"
#include "db/DbPaths.h"
#include "db/SystemDbAttachment.h"
#include "db/TermDbCreator.h"
#include "db/TermList.h"
#include "db/UnfinishedRegistration.h"
#include "db/tables/CCardTable.h"
#include "db/tables/CMailTable.h"
#include "platform/os/FileAppend.h"
#include "platform/os/FileReplace.h"
#include "platform/os/WriterFile.h"
#include "platform/os/WritersLock.h"
#include "platform/text/Text.h"

namespace backup {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRestoreFailed = "リストア処理でエラーが発生しました。";
constexpr const char* kRestoreCaption = "リストア";

// A set named by an ID no terminal may be registered under. The ID may be any name a member gave a file: what
// of it would break the line in a box (a control character, the line or paragraph separator U+2028, U+2029)
// is shown as '?', as `ls` shows a control character, so that the ID takes one line.
std::string IdRefusedText(std::string_view termId) {
    std::string shown;
    for (std::size_t i = 0; i < termId.size(); ++i) {
        const auto byte = static_cast<unsigned char>(termId[i]);
        if (termId.substr(i, 3) == "\u2028" || termId.substr(i, 3) == "\u2029") {
            shown += '?';
            i += 2;
        } else {
            shown += byte < 0x20 || byte == 0x7f ? '?' : termId[i];
        }
    }
    return text::StrPrintf("送信機 %s のバックアップは、送信機IDが不正なためリストアできません。",
                           shown.c_str());
}

// The lines of one message box: the first few, then only how many more there are ("ほか N 件"). A folder of a
// million refused names would otherwise make a box of a million lines, which the screen never finishes laying
// out, kept in memory all the while.
class ShownLines {
  public:
    // Adds the line `make` makes; it is made only while the box still shows lines.
    template <typename Make>
    void Add(Make make) {
        if (lines_.size() < kShown) {
            lines_.push_back(make());
        } else {
            ++more_;
        }
    }
    bool Empty() const { return lines_.empty(); }
    // The lines shown, one a line, then the count of the rest.
    std::string Text() const {
        std::string text;
        for (const std::string& line : lines_) {
            text += (text.empty() ? "" : "\n") + line;
        }
        if (more_ > 0) {
            text += text::StrPrintf("\nほか %zu 件", more_);
        }
        return text;
    }

  private:
    static constexpr std::size_t kShown = 10;
    std::vector<std::string> lines_;
    std::size_t more_ = 0;
};

// Where a file is written until the whole set of its terminal is complete: a file of this process's own,
// made new (os::TempFile), as two programs may back up the same terminal into one folder at once.
os::TempFile TempFileFor(const std::string& folder, const std::string& termId, const std::string& fileName) {
    return os::TempFile(folder + "/." + termId + "_" + fileName);
}

// The temporary files of the terminal's set that a backup of this host left when it was killed.
void RemoveStaleTempFiles(const std::string& folder, const std::string& termId) {
    std::vector<std::string> prefixes;
    for (const CsvFileDesc& desc : BackupSetFiles()) {
        prefixes.push_back("." + termId + "_" + desc.fileName + ".");
    }
    os::RemoveStaleWriterFiles(folder, prefixes);
}

// The lock of the renames into a backup folder, shared by every program of every user who may write the
// folder: the writers' lock ".backup.lock" in the folder (os::WritersLock). Its holders only rename; one that
// cannot get it within a few seconds (a program that keeps it, a lock file that is refused) gives up. Where
// no lock at all can be had, the renames of two programs go unordered, as they did before the lock.
class FolderLock {
  public:
    explicit FolderLock(const std::string& folder) : lock_(folder + "/.backup.lock", folder) {
        constexpr int kWaitMs = 10000;
        constexpr int kRetryMs = 5;
        held_ = lock_.Take(kWaitMs, kRetryMs) || lock_.NoneToHave();
    }
    bool Held() const { return held_; }

  private:
    os::WritersLock lock_;
    bool held_ = false;
};

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// A set's MailData.csv that is missing, or of no bytes at all, not even its header line (one an earlier
// listing could not write whole): the set then takes the default mail settings.
bool LacksMailData(const std::string& path) {
    std::error_code ec;
    return !IsFile(path) || fs::file_size(path, ec) == 0;
}

// MailData.csv of the default mail settings: everything off or empty, receive port 110, send port 25.
std::string DefaultMailCsv(const CsvFileDesc& mail, const std::string& termId) {
    return CsvHeader(mail) + termId +
           ",0,\"\",0,0,0,0,0,0,0,0,\"\",\"\",110,0,\"\",\"\",\"\",25,\"\",\"\",\"\",,,\r\n";
}

// The connection closes whatever way the procedure leaves.
struct CsvConnection {
    bool open = false;
    explicit CsvConnection(const std::string& termId) : open(CDbAccess::ConnectCsvDb(termId) == 1) {}
    ~CsvConnection() { CDbAccess::DisconnectCsvDb(); }
    CsvConnection(const CsvConnection&) = delete;
    CsvConnection& operator=(const CsvConnection&) = delete;
};

// One slot holding another's connection for a scope, when asked to.
struct SharedSlot {
    DbConnection& slot;
    const bool shared;
    SharedSlot(DbConnection& into, const DbConnection& from, bool share) : slot(into), shared(share) {
        if (shared) {
            slot.Share(from);
        }
    }
    ~SharedSlot() {
        if (shared) {
            slot.Reset();
        }
    }
    SharedSlot(const SharedSlot&) = delete;
    SharedSlot& operator=(const SharedSlot&) = delete;
};

// The in-use part of the terminal list.
std::span<TERMINFO_REC> UsedEntries() {
    const std::span<TERMINFO_REC> all = TermListEntries();
    const auto used = static_cast<std::size_t>(
        std::clamp<std::int32_t>(TermCount, 0, static_cast<std::int32_t>(all.size())));
    return all.first(used);
}

void RefreshWorkList() {
    const std::span<TERMINFO_REC> all = TermListEntries();
    const std::span<TERMINFO_REC> work = TermListWorkEntries();
    std::copy_n(all.begin(), std::min(all.size(), work.size()), work.begin());
}

void ReconnectCurrent() {
    if (!CurrentTerminal.TERM_ID.empty()) {
        CDbAccess::ConnectTermDb(CurrentTerminal.TERM_ID);
    }
}

}  // namespace

FileIdentity FileIdentity::Of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return {};
    }
    return {st.st_dev, st.st_ino, st.st_ctim.tv_sec, st.st_ctim.tv_nsec, true};
}

BackupProcedures::BackupProcedures(ShowError showError, std::function<void()> pump) {
    ctx_.errors = &errors_;
    ctx_.showError = std::move(showError);
    ctx_.pump = std::move(pump);
}

void BackupProcedures::SetFolder(std::string folder) {
    errors_.SetFolder(folder);
    ctx_.folder = std::move(folder);
}

int BackupProcedures::BackupTerminal(const std::string& termId) {
    const std::vector<CsvFileDesc>& files = BackupSetFiles();
    if (!DbPaths::IsValidTermId(termId)) {
        return files.front().code;
    }
    RemoveStaleTempFiles(ctx_.folder, termId);
    std::vector<os::TempFile> written;
    const auto dropWritten = [&] { written.clear(); };
    // What a restore of the set would refuse, read back through the restore's own checks.
    std::vector<std::string> refused;
    int refusedCode = 0;
    {
        const CsvConnection conn(termId);
        if (!conn.open) {
            return files.front().code;
        }
        for (const CsvFileDesc& desc : files) {
            os::TempFile& tmp = written.emplace_back(TempFileFor(ctx_.folder, termId, desc.fileName));
            if (!tmp.Ok() || WriteCsvFile(desc, *CsvConn, termId, tmp, ctx_) != 0) {
                dropWritten();
                return desc.code;
            }
            std::vector<std::string> lines = CheckCsvFile(desc, *CsvConn, termId, tmp.Path());
            if (!lines.empty() && refusedCode == 0) {
                refusedCode = desc.code;
            }
            refused.insert(refused.end(), lines.begin(), lines.end());
        }
    }
    // One program's renames at a time. The file that lists the set goes first and comes back last, so that a
    // set is listed only while every file of it comes from one backup: cut off among the renames, a backup
    // leaves the set unlisted until the next one makes it whole.
    const FolderLock lock(ctx_.folder);
    if (!lock.Held()) {
        dropWritten();
        return files.front().code;
    }
    // A file of the old set that this user may not write (one an administrator kept as a known-good copy)
    // keeps the whole old set as it is, listed: nothing of it is removed or replaced.
    for (const CsvFileDesc& desc : files) {
        if (!os::MayReplace(SetFilePath(ctx_.folder, termId, desc.fileName))) {
            dropWritten();
            return desc.code;
        }
    }
    if (!os::RemoveFile(SetFilePath(ctx_.folder, termId, files.front().fileName))) {
        dropWritten();
        return files.front().code;
    }
    for (std::size_t i = files.size(); i-- > 0;) {
        if (renameHook_) {
            renameHook_(files.size() - 1 - i);
        }
        if (!written[i].Replace(SetFilePath(ctx_.folder, termId, files[i].fileName))) {
            dropWritten();
            return files[i].code;
        }
    }
    // An ID stored by an earlier version that no terminal may be registered under: the set stands, but the
    // listing will not offer it, so it is not a backup the operator can restore.
    const bool idRefused = !DbPaths::IsRegistrableTermId(termId);
    if (idRefused || !refused.empty()) {
        // The set stands, but the operator must know before relying on it.
        ReportRefused(termId, idRefused, refused);
    }
    return idRefused ? files.front().code : refusedCode;
}

void BackupProcedures::ReportRefused(const std::string& termId, bool idRefused,
                                     const std::vector<std::string>& lines) const {
    if (!ctx_.showError) {
        return;
    }
    std::string text;
    if (idRefused) {
        text = IdRefusedText(termId);
    }
    if (!lines.empty()) {
        text += (text.empty() ? "" : "\n") +
                text::StrPrintf("送信機 %s のバックアップに、リストアできない値があります。", termId.c_str());
        ShownLines shown;
        for (const std::string& line : lines) {
            shown.Add([&] { return line; });
        }
        text += "\n" + shown.Text();
    }
    ctx_.showError(text, "バックアップ");
}

int BackupProcedures::CheckRestoreFileSet(const std::string& termId) {
    const std::vector<CsvFileDesc>& files = BackupSetFiles();
    // The marker file found the set; MailData.csv, the last, may be made from the defaults.
    for (std::size_t i = 1; i + 1 < files.size(); ++i) {
        if (!IsFile(SetFilePath(ctx_.folder, termId, files[i].fileName))) {
            return files[i].code;
        }
    }
    // A set without it is one of an earlier version, and the folder may not take the file (a read-only
    // medium, a full disk): the restore then takes the defaults all the same.
    if (LacksMailData(SetFilePath(ctx_.folder, termId, files.back().fileName))) {
        WriteMailCsvFromRecord(termId);
    }
    return 0;
}

int BackupProcedures::WriteMailCsvFromRecord(const std::string& termId) {
    const CsvFileDesc* mail = FindBackupFile("Mail");
    const std::string path = SetFilePath(ctx_.folder, termId, mail->fileName);
    os::TempFile tmp = TempFileFor(ctx_.folder, termId, mail->fileName);
    // A file the disk could not take whole never takes the set's name. The defaults go in only while the set
    // still lacks the file under the backups' lock: a backup that put in a set of its own meanwhile keeps it.
    if (!tmp.WriteAndClose(DefaultMailCsv(*mail, termId))) {
        return -1;
    }
    const FolderLock lock(ctx_.folder);
    const bool written = lock.Held() && LacksMailData(path) &&
                         IsFile(SetFilePath(ctx_.folder, termId, BackupSetFiles().front().fileName)) &&
                         tmp.Replace(path);
    return written ? 0 : -1;
}

namespace {

// A name of the listed folder: whether a regular file stands there. `error` tells why that cannot be found
// out: a folder without search permission lists its names but nothing of its files. A name removed since is
// no file, and no error.
bool IsFileAt(const std::string& path, std::error_code& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        return S_ISREG(st.st_mode);
    }
    if (errno != ENOENT) {
        error.assign(errno, std::generic_category());
    }
    return false;
}

// A folder the listing found missing: one the operator is still typing the name of, or no folder at all. The
// execution says so; the listing stays empty without a word.
bool IsMissing(const std::error_code& ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

// `folder` is `other` or a folder beneath it (trailing slashes aside).
bool IsAtOrBeneath(std::string folder, std::string other) {
    for (std::string* s : {&folder, &other}) {
        while (s->size() > 1 && s->back() == '/') {
            s->pop_back();
        }
    }
    return !other.empty() && (folder == other || folder.starts_with(other == "/" ? other : other + "/"));
}

}  // namespace

int BackupProcedures::ReadKihonSummary(const std::string& termId, RestoreSet& out) {
    const CsvFileDesc* kihon = FindBackupFile("Kihon");
    out = RestoreSet{termId, {}, {}, {}};
    const std::string path = SetFilePath(ctx_.folder, termId, kihon->fileName);
    const FilePtr file = OpenSetFile(path);
    if (!file) {
        // A file that is there but may not be read is told as such, with the system's reason.
        const int err = errno;
        if (ctx_.showError) {
            ctx_.showError(err == ENOENT
                               ? std::string("'M_KIHON'のリストアファイルが存在しません")
                               : text::StrPrintf("'M_KIHON'のリストアファイル %s を読み込めません。（%s）",
                                                 path.c_str(), std::strerror(err)),
                           kRestoreCaption);
        }
        return -1;
    }
    // A cut file would name the terminal with what is left of its line, or with nothing at all.
    if (IsCutShort(*kihon, SetFilePath(ctx_.folder, termId, kihon->fileName))) {
        return kCutShort;
    }
    // Read within the bounds of a set file all the same: the file may have grown since.
    LineReader lines(file.get());
    std::string line;
    lines.Next(line);
    if (!lines.Next(line)) {
        return lines.TooLarge() ? kCutShort : 0;
    }
    LineCursor cur(line);
    cur.TakePlain();
    std::string tenant;
    std::string name;
    std::string kind;
    for (const CsvColumn& c : kihon->columns) {
        std::string field =
            c.form == CsvColumn::Form::Quoted ? cur.TakeQuoted() : std::string(cur.TakePlain());
        if (c.name == "TENANTO_ID") {
            tenant = std::move(field);
        } else if (c.name == "BUKKEN_NAME") {
            name = std::move(field);
        } else if (c.name == "PD_UMU") {
            kind = std::move(field);
            break;
        }
    }
    // The terminal list holds no more: a longer text would be cut, so the set is not offered.
    if (tenant.size() > TERMINFO_REC::kTenantIdBytes) {
        return kTenantTooLong;
    }
    if (name.size() > TERMINFO_REC::kTermNameBytes) {
        return kNameTooLong;
    }
    out.tenant = text::FromCp932(tenant);
    out.name = text::FromCp932(name);
    out.kind = text::FromCp932(kind);
    return 0;
}

std::vector<RestoreSet> BackupProcedures::ListRestoreSets() {
    std::vector<RestoreSet> sets;
    if (ctx_.folder.empty()) {
        return sets;
    }
    const std::string suffix = std::string("_") + kSetMarkerFile;
    ShownLines unlisted;  // sets the terminal list could not hold, with the reason
    listed_.clear();
    std::error_code ec;
    for (fs::directory_iterator it(ctx_.folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        // "<TERM_ID>_CameraDevinfo.csv" names a set; only one of an ID a terminal may be registered under is
        // offered.
        if (file.size() <= suffix.size() || !file.ends_with(suffix)) {
            continue;
        }
        std::error_code unreadable;
        if (!IsFileAt(it->path().string(), unreadable)) {
            if (unreadable) {
                ec = unreadable;
                break;
            }
            continue;
        }
        const std::string termId = file.substr(0, file.size() - suffix.size());
        if (!DbPaths::IsRegistrableTermId(termId)) {
            unlisted.Add([&] { return IdRefusedText(termId); });
            continue;
        }
        if (CheckRestoreFileSet(termId) != 0) {
            continue;
        }
        // Taken before the set is read: a backup after this point makes a restore of the set refuse it.
        listed_[termId] = FileIdentity::Of(it->path().string());
        RestoreSet set;
        const int rc = ReadKihonSummary(termId, set);
        if (rc == -1) {
            break;
        }
        if (rc == 0) {
            sets.push_back(std::move(set));
        } else if (rc == kCutShort) {
            unlisted.Add([&] {
                return text::StrPrintf(
                    "送信機 %s のバックアップは、Kihon.csv が途中で切れているためリストアできません。",
                    termId.c_str());
            });
        } else {
            unlisted.Add([&] {
                return text::StrPrintf("送信機 %s のバックアップは、%sが長すぎるためリストアできません。",
                                       termId.c_str(), rc == kTenantTooLong ? "テナントID" : "物件名称");
            });
        }
    }
    if (!unlisted.Empty() && ctx_.showError) {
        ctx_.showError(unlisted.Text(), kRestoreCaption);
    }
    TellUnreadableFolder(ec);
    return sets;
}

void BackupProcedures::TellUnreadableFolder(const std::error_code& ec) {
    if (!ec || IsMissing(ec)) {
        toldUnreadable_.clear();
        return;
    }
    // The folder is listed again at each character typed into its field: typing on beneath a folder that
    // cannot be read tells it once.
    if (IsAtOrBeneath(ctx_.folder, toldUnreadable_)) {
        return;
    }
    toldUnreadable_ = ctx_.folder;
    if (ctx_.showError) {
        ctx_.showError(text::StrPrintf("バックアップフォルダ %s を読み込めません。（%s）",
                                       ctx_.folder.c_str(), ec.message().c_str()),
                       kRestoreCaption);
    }
}

int BackupProcedures::FindTerminalInfo(const std::string& termId) {
    try {
        // The same look-up as the terminal list's reads and writes: an ID is found as it is stored.
        const sql::Recordset rs(*SystemConn, "SELECT TERM_ID FROM M_TERMINFO WHERE TERM_ID = ?", {termId});
        return rs.RecordCount() > 0 ? 1 : 0;
    } catch (const sql::Error&) {
        CDbAccess::ReportAdoErrors(SystemConn);
        if (ctx_.showError) {
            ctx_.showError("送信機情報の読込みでエラーが発生しました", "エラー");
        }
        return -1;
    }
}

int BackupProcedures::Fail(int code) {
    if (ctx_.showError) {
        ctx_.showError(kRestoreFailed, kRestoreCaption);
    }
    return code;
}

TERMINFO_REC BackupProcedures::NewEntry(const std::string& termId, const std::string& name,
                                        const std::string& tenant, int kind) const {
    TERMINFO_REC rec;
    rec.TERM_ID = termId;
    rec.TENANTO_ID = tenant;
    rec.TERM_NAME = name;
    rec.TUHO_MODE = kind;
    for (std::size_t i = 0; i < 18; ++i) {
        rec.LAST_UPDATE[i] = ctx_.runStamp;
    }
    return rec;
}

void BackupProcedures::AddToList(const TERMINFO_REC& rec) {
    const std::span<TERMINFO_REC> all = TermListEntries();
    // The list stays in TERM_ID order, as it is loaded.
    const std::span<TERMINFO_REC> used = UsedEntries();
    const auto at = std::find_if(used.begin(), used.end(),
                                 [&](const TERMINFO_REC& e) { return e.TERM_ID > rec.TERM_ID; });
    const auto index = static_cast<std::size_t>(at - used.begin());
    std::move_backward(all.begin() + static_cast<std::ptrdiff_t>(index),
                       all.begin() + static_cast<std::ptrdiff_t>(used.size()),
                       all.begin() + static_cast<std::ptrdiff_t>(used.size()) + 1);
    all[index] = rec;
    ++TermCount;
    RefreshWorkList();
}

int BackupProcedures::RunReaders(const std::string& termId) {
    for (const CsvFileDesc& desc : BackupSetFiles()) {
        // The mail settings of a set that lacks them, and whose folder could not take them, are the defaults.
        const bool mailDefaults =
            desc.stem == "Mail" && LacksMailData(SetFilePath(ctx_.folder, termId, desc.fileName));
        const int rc = mailDefaults
                           ? RestoreCsvBytes(desc, *CsvConn, termId, DefaultMailCsv(desc, termId), ctx_)
                           : RestoreCsvFile(desc, *CsvConn, termId, ctx_);
        // What a failed reader leaves is rolled back, and no later reader runs on a transaction it may have
        // ended.
        if (rc != 0) {
            return desc.code;
        }
    }
    // The counts follow the cards the set brought, whatever Cardcount.csv said.
    if (CCardTable(CsvConn).RecountCards(termId) != 1) {
        errors_.Write(-3, "M_CARDCOUNT");
        return FindBackupFile("CardCount")->code;
    }
    return 0;
}

int BackupProcedures::RestoreTerminal(const std::string& termId, const std::string& name,
                                      const std::string& tenant, int kind) {
    ctx_.runStamp = FormatNowCompact();
    // This terminal's first error line replaces the error file; Started() tells whether it has one.
    errors_.Reset();
    if (!DbPaths::IsRegistrableTermId(termId)) {
        return Fail(kRegisterFailed);
    }
    const int known = FindTerminalInfo(termId);
    if (known < 0) {
        return kTermInfoUnreadable;
    }
    if (known == 1) {
        return RestoreInOneTransaction(termId, name, tenant, kind, nullptr);
    }
    // An unknown terminal: its database file is made first, and its registration commits together with the
    // restored rows. Until then the mark stands; whatever way this ends, even by a crash, the terminal is
    // either registered and restored or not there at all.
    const TERMINFO_REC rec = NewEntry(termId, name, tenant, kind);
    if (TermCount < 0 || TermCount >= static_cast<std::int32_t>(TermListEntries().size())) {
        return Fail(kRegisterFailed);
    }
    int code = 0;
    {
        const UnfinishedRegistration mark(termId);
        CDbAccess::DisconnectTermDb();
        if (!mark.IsMarked() || TermDbCreator::CreateTermDb(termId) != TermDbCreator::kDone) {
            code = Fail(kRegisterFailed);
        } else {
            code = RestoreInOneTransaction(termId, name, tenant, kind, &rec);
        }
    }
    if (code == 0) {
        AddToList(rec);
    }
    ReconnectCurrent();
    return code;
}

int BackupProcedures::RestoreInOneTransaction(const std::string& termId, const std::string& name,
                                              const std::string& tenant, int kind,
                                              const TERMINFO_REC* registration) {
    int code = 0;
    {
        // The management database is attached to the terminal's connection, so that the terminal list row
        // and the restored rows commit in one transaction: SQLite commits both or neither, crash included.
        const CsvConnection conn(termId);
        if (!conn.open) {
            return Fail(kRegisterFailed);
        }
        const SystemDbAttachment system(CsvConn);
        if (!system.IsAttached()) {
            return Fail(kRegisterFailed);
        }
        // A new terminal's default records are written by the table classes, on TermConn: the same
        // connection.
        const SharedSlot term(TermConn, CsvConn, registration != nullptr);
        try {
            CsvConn->BeginTrans();
        } catch (const sql::Error&) {
            CDbAccess::ReportAdoErrors(CsvConn);
            return Fail(kRegisterFailed);
        }
        CTermInfoTable info(CsvConn);
        if (registration != nullptr && (info.WriteRecord(*registration) != 1 ||
                                        CTermInfoTable::WriteTerminalDefaults(*registration) != 1)) {
            code = Fail(kRegisterFailed);
        }
        // The set read is the set of one backup, the one listed: a backup into the folder since the listing
        // replaces the file that lists the set, or takes it away.
        const std::string marker = SetFilePath(ctx_.folder, termId, BackupSetFiles().front().fileName);
        const auto known = listed_.find(termId);
        const FileIdentity listed = known != listed_.end() ? known->second : FileIdentity::Of(marker);
        if (code == 0) {
            code = RunReaders(termId);
        }
        if (code == 0 && (!listed.present || FileIdentity::Of(marker) != listed)) {
            if (ctx_.showError) {
                ctx_.showError(
                    text::StrPrintf("送信機 %s のバックアップが、一覧の表示後に書き替えられました。",
                                    termId.c_str()),
                    kRestoreCaption);
            }
            code = BackupSetFiles().front().code;
        }
        TERMINFO_REC entry;
        entry.TERM_ID = termId;
        if (code == 0 && info.ReadRecord(entry) <= 0) {
            code = kTermListFailed;
        }
        if (code == 0) {
            entry.TENANTO_ID = tenant;
            entry.TERM_NAME = name;
            entry.TUHO_MODE = kind;
            if (info.WriteRecord(entry) != 1) {
                code = kTermListFailed;
            }
        }
        if (code == 0) {
            try {
                CsvConn->CommitTrans();
            } catch (const sql::Error&) {
                CDbAccess::ReportAdoErrors(CsvConn);
                code = kTermListFailed;
            }
        }
        if (code != 0 && CsvConn->TransactionDepth() > 0) {
            try {
                CsvConn->RollbackTrans();
            } catch (const sql::Error&) {
                CDbAccess::ReportAdoErrors(CsvConn);
            }
        }
    }
    if (code != 0) {
        return code;
    }
    if (TERMINFO_REC* entry = FindTermListEntry(termId)) {
        entry->TENANTO_ID = tenant;
        entry->TERM_NAME = name;
        entry->TUHO_MODE = kind;
        RefreshWorkList();
    }
    if (CurrentTerminal.TERM_ID == termId) {
        CurrentTerminal.TENANTO_ID = tenant;
        CurrentTerminal.TERM_NAME = name;
        CurrentTerminal.TUHO_MODE = kind;
        Settings.PcMode = text::WrapI16(kind);
    }
    return 0;
}

}  // namespace backup
