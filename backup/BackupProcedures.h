// The per-terminal procedures of the backup/restore screen: back a terminal up into a set, list the complete
// sets of a folder, and restore one terminal from its set in one transaction, registering it first when the
// management database does not know it. Messages go through the callbacks the screen supplies.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "backup/CsvEngine.h"
#include "backup/RestoreErrorLog.h"
#include "db/TermInfoRec.h"

namespace backup {

// Which file stands at a path: a rename of another file there, or a removal, changes it (the change time
// tells a new file that took a freed inode number).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t changedSec = 0;
    std::int64_t changedNsec = 0;
    bool present = false;

    // The regular file at `path`; not present when there is none.
    static FileIdentity Of(const std::string& path);
    bool operator==(const FileIdentity&) const = default;
};

// One listed set: what its Kihon.csv says of the terminal.
struct RestoreSet {
    std::string termId;  // 8 characters, no hyphen
    std::string name;    // BUKKEN_NAME
    std::string tenant;  // TENANTO_ID
    std::string kind;    // PD_UMU as written ("0" to "3", "_")
};

class BackupProcedures {
  public:
    // Procedure results besides the files' own codes.
    static constexpr int kRegisterFailed = -2;
    static constexpr int kTermListFailed = -50;
    static constexpr int kTermInfoUnreadable = -99;

    using ShowError = std::function<void(const std::string& text, const std::string& caption)>;

    explicit BackupProcedures(ShowError showError = {}, std::function<void()> pump = {});

    void SetFolder(std::string folder);
    const std::string& Folder() const { return ctx_.folder; }
    const std::string& RunStamp() const { return ctx_.runStamp; }
    RestoreErrorLog& ErrorLog() { return errors_; }

    // 0, or the code of the file that could not be written. The set of a terminal is written whole or not at
    // all: every file goes to a temporary name first and all are renamed once every file is complete. The
    // renames of one program into the folder follow those of another, never between them, and the file that
    // lists the set goes first and comes back last: a backup cut off among its renames (killed, or a rename
    // that fails) leaves a set that is not listed until a later backup makes it whole. A set
    // holding values that its restore would refuse is written all the same, and the values are shown; the
    // result is then the code of the first file holding one. A terminal whose ID no terminal may be
    // registered under now (DbPaths::IsRegistrableTermId; stored by an earlier version) is backed up too,
    // and the message says that its set cannot be restored; the result is then the code of the first file.
    int BackupTerminal(const std::string& termId);

    // Called before each rename of a backup's files into the set, with the number of files renamed so far;
    // tests stop or stretch a backup there.
    void SetRenameHook(std::function<void(std::size_t renamed)> hook) { renameHook_ = std::move(hook); }

    // The complete sets of the folder, in the order the folder lists them. Stops (with a message) at a set
    // whose Kihon.csv cannot be opened; the sets found before it stay. A set named by an ID no terminal may
    // be registered under (DbPaths::IsRegistrableTermId), whose tenant or name the terminal list cannot
    // hold, or whose Kihon.csv is cut short, is left out, and one message names the first ten such sets with
    // their reasons and says how many more there are. A folder that is there but cannot be read (or whose
    // files cannot be looked at) is told with the system's reason, once while the folder named stays it or
    // one beneath it; a missing folder is not.
    std::vector<RestoreSet> ListRestoreSets();

    // 0 when the set is complete, else the code of the first missing file. A set lacking only MailData.csv
    // (missing or empty, as an earlier version left it) is complete: the file is written with the default
    // mail settings where the folder takes it, and its restore takes the defaults where it does not.
    int CheckRestoreFileSet(const std::string& termId);

    // 0 read; -1 Kihon.csv cannot be opened (message shown: a missing file and one that may not be read are
    // told apart); kTenantTooLong or kNameTooLong when the set's
    // tenant or name is longer than the terminal list holds; kCutShort when Kihon.csv is cut short
    // (IsCutShort).
    static constexpr int kTenantTooLong = -2;
    static constexpr int kNameTooLong = -3;
    static constexpr int kCutShort = -4;
    int ReadKihonSummary(const std::string& termId, RestoreSet& out);

    // 1 known, 0 not, -1 the terminal list could not be read (message shown).
    int FindTerminalInfo(const std::string& termId);

    // 0 restored; kRegisterFailed (also for an ID no terminal may be registered under), kTermListFailed,
    // kTermInfoUnreadable, or the code of the file that failed. Nothing of a failed restore stays: one
    // transaction holds the restored rows, the terminal list row and, for an unknown terminal, its
    // registration; a new terminal's database file goes again. The set restored is the one the last listing
    // read (its name, tenant and kind are those given here): a set another backup replaced since, or while
    // the restore read it, is refused with a message and the code of the set's first file.
    int RestoreTerminal(const std::string& termId, const std::string& name, const std::string& tenant,
                        int kind);

    // MailData.csv from the default mail settings; 0 written, -1 not.
    int WriteMailCsvFromRecord(const std::string& termId);

  private:
    TERMINFO_REC NewEntry(const std::string& termId, const std::string& name, const std::string& tenant,
                          int kind) const;
    static void AddToList(const TERMINFO_REC& rec);
    // The readers and the terminal list row in one transaction, with the registration of a new terminal
    // (its row and default records) first when `registration` is given.
    int RestoreInOneTransaction(const std::string& termId, const std::string& name, const std::string& tenant,
                                int kind, const TERMINFO_REC* registration);
    int Fail(int code);
    void ReportRefused(const std::string& termId, bool idRefused,
                       const std::vector<std::string>& lines) const;
    int RunReaders(const std::string& termId);
    // The box of a listing that could not read its folder (`ec` clear: it could).
    void TellUnreadableFolder(const std::error_code& ec);

    RestoreErrorLog errors_;
    CsvContext ctx_;
    std::map<std::string, FileIdentity> listed_;  // by TERM_ID: the listing file the last listing read
    std::function<void(std::size_t)> renameHook_;
    std::string toldUnreadable_;  // the folder whose listing last told that it cannot be read
};

// The backup set's file name in the folder for a TERM_ID ("<ID>_CameraDevinfo.csv" lists the set).
inline constexpr const char* kSetMarkerFile = "CameraDevinfo.csv";

}  // namespace backup
