// The record-file transfer of a LAN terminal: states 1000 to 1101, one step per tick.
#include "core/AppState.h"
#include "core/TimeStamp.h"
#include "link/CommSession.h"
#include "link/LogFile.h"
#include "platform/os/FileAppend.h"
#include "platform/os/FileOpen.h"
#include "platform/os/FileReplace.h"
#include "platform/os/WriterFile.h"
#include "platform/text/Text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <future>
#include <thread>

namespace {

constexpr std::size_t kMaxRecordFileBytes =
    static_cast<std::size_t>(CommJobData::kRecordSlots) * linkframe::kRecordLength;  // 286,720
constexpr std::uintmax_t kFtpLogLimit = 2048000;
constexpr int kFtpStallMs = 30000;
constexpr int kFtpLogDroppedLines = 10;

// Pads a UTF-8 text with blanks to `bytes` CP932 bytes (a longer text stays as it is).
std::string PadCp932(const std::string& utf8, std::size_t bytes) {
    const std::size_t length = text::Cp932Length(utf8);
    return length >= bytes ? utf8 : utf8 + std::string(bytes - length, ' ');
}

}  // namespace

// The connect step of the worker thread: 0 when the connection was obtained, 1 when not.
int FtpConnectThreadProc(ftp::FtpClient* session, const ftp::ConnectRequest& request) {
    return session->Connect(request) == ftp::Status::Ok ? 0 : 1;
}

void CommSession::ReleaseFtp() {
    if (ftpSession_) {
        ftpSession_->Disconnect();
        ftpSession_->Close();
        ftpSession_.reset();
    }
    ftpConnected_ = false;
}

void CommSession::FtpTransferStep() {
    const std::string server = text::StrPrintf("%s:%d", CommJob.FtpServer.c_str(), CommJob.FtpPort);
    switch (CommState()) {
        case 1000:
            Step();
            SetProgressRange(5);
            ftpSession_ = std::make_unique<ftp::FtpClient>();
            if (!ftpSession_->Open("FTPC")) {
                ftpSession_.reset();
                WriteFtpLog(2, 0);
                CommJob.Result = kCommFtpConnectError;
                GoTo(1100);
                break;
            }
            GoTo(1001);
            Step();
            ShowText(kCtlDialLabel, "IPｱﾄﾞﾚｽ");
            ShowText(kCtlDialNumber, server);
            ShowText(kCtlProgress2, "ＦＴＰサーバー接続中・・・");
            break;
        case 1001: {
            Step();
            ftp::ConnectRequest request;
            request.host = CommJob.FtpServer.substr(0, CommJobData::kFtpTextMax);
            request.port = CommJob.FtpPort;
            request.user = CommJob.FtpUser.substr(0, CommJobData::kFtpTextMax);
            request.password = CommJob.FtpPassword.substr(0, CommJobData::kFtpTextMax);
            request.connectTimeoutMs = Settings.FtpTimeOut > 0 ? Settings.FtpTimeOut : 0;
            // The fetch and the upload run on this thread: a server that stops answering or sending for this
            // long ends them with their error. A terminal that stores what it took before it answers is
            // given its time.
            request.stallTimeoutMs = Scaled(kFtpStallMs);
            ftp::FtpClient* session = ftpSession_.get();
            std::packaged_task<int()> task(
                [session, request] { return FtpConnectThreadProc(session, request); });
            std::future<int> done = task.get_future();
            std::thread worker(std::move(task));
            const auto wait = std::chrono::milliseconds(Settings.FtpTimeOut > 0 ? Settings.FtpTimeOut : 0);
            bool connected = false;
            if (done.wait_for(wait) == std::future_status::ready) {
                connected = done.get() == 0;
            } else {
                // Too slow: make the pending connect return, and wait until the worker no longer touches
                // the session before anything else does.
                session->Abort();
            }
            worker.join();
            if (connected) {
                ftpConnected_ = true;
                GoTo(1002);
                break;
            }
            ShowText(kCtlProgress2, "ＦＴＰサーバー接続異常・・・");
            WriteFtpLog(3, 0);
            CommJob.Result = kCommFtpConnectError;
            GoTo(1100);
            break;
        }
        case 1002: {
            Step();
            // The record file is sent or loaded from a name of this process's own: another program may make
            // its record file for another terminal at the same time. The program folder's copy under the
            // shared name follows only afterwards; a copy this user may not replace fails the transfer
            // before anything is fetched or written, as a record file that cannot be created does.
            os::TempFile own(CommJob.LocalFile);
            if (CommJob.Operation == kCommRegRead) {
                ShowText(kCtlProgress2, "読込み中・・・");
                // Only the first records a file holds up to the slots are taken: the transfer ends once they
                // came, and nothing beyond them is read or kept.
                const bool fetched =
                    own.Ok() && os::MayReplace(CommJob.LocalFile) &&
                    ftpSession_->GetInto(CommJob.RemoteFile, own, kMaxRecordFileBytes) == ftp::Status::Ok;
                if (fetched) {
                    RecordFileReady();
                }
                const bool loaded = fetched && LoadRecordFile(own.Path()) == 1;
                if (!loaded) {
                    CommJob.RecordCount = 0;  // the owner must not take the request's count for records
                }
                if (fetched) {
                    KeepRecordFile(own);
                }
                ShowText(kCtlProgress2, loaded ? "読込み正常終了" : "読込み異常・・・");
                WriteFtpLog(1, loaded ? 1 : 0);
                CommJob.Result = loaded ? kCommSuccess : kCommFtpGetError;
                if (fetched) {
                    Step();
                }
            } else {
                ShowText(kCtlProgress2, "書込み中・・・");
                const bool saved = SaveRecordFile(own) == 1;
                if (saved) {
                    RecordFileReady();
                }
                const bool put = saved && ftpSession_->Put(own.Path(), CommJob.RemoteFile) == ftp::Status::Ok;
                if (saved) {
                    KeepRecordFile(own);
                } else {
                    // No copy of an earlier write stays to pass for the records that could not be written,
                    // unless it is one this user may not remove.
                    os::RemoveFile(CommJob.LocalFile);
                }
                ShowText(kCtlProgress2, put ? "書込み正常終了" : "書込み異常・・・");
                WriteFtpLog(0, put ? 1 : 0);
                CommJob.Result = put ? kCommSuccess : kCommFtpPutError;
                Step();
            }
            Step();
            GoTo(1100);
            break;
        }
        case 1100:
            resultFinal_ = true;
            GoTo(1101);
            break;
        case 1101:
        default:
            Step();
            ReleaseFtp();
            FinishSession();
            break;
    }
}

int CommSession::LoadRecordFile(const std::string& path) {
    CommJob.RecordCount = 0;
    // Read through the door of shared folders: no link another member put at the name is followed.
    const os::UniqueFd file(os::OpenInPlace(path, O_RDONLY));
    const std::optional<std::string> read =
        file.Ok() ? os::ReadAll(file.Get(), kMaxRecordFileBytes) : std::nullopt;
    if (!read) {
        return 0;
    }
    const std::string& bytes = *read;
    const std::size_t got = bytes.size();
    if (got % linkframe::kRecordLength != 0) {
        return 0;
    }
    const std::size_t records = got / linkframe::kRecordLength;
    for (std::size_t i = 0; i < records; ++i) {
        auto& slot = CommJob.Records[i];
        std::memcpy(slot.data(), bytes.data() + i * linkframe::kRecordLength, linkframe::kRecordLength);
        ++CommJob.RecordCount;
    }
    return 1;
}

int CommSession::SaveRecordFile(os::TempFile& own) {
    CommJob.RecordCount = 0;
    // The file is made for the program folder's copy: where that copy may not be replaced, it cannot be made.
    if (!own.Ok() || !os::MayReplace(CommJob.LocalFile)) {
        return 0;
    }
    std::string bytes;
    for (const auto& slot : CommJob.Records) {
        if (slot[0] == 0) {
            break;
        }
        bytes.append(reinterpret_cast<const char*>(slot.data()), linkframe::kRecordLength);
        ++CommJob.RecordCount;
    }
    // A file that could not be written whole is removed, so that nothing half written is ever sent.
    if (!own.WriteAndClose(bytes)) {
        own.Remove();
        return 0;
    }
    return 1;
}

void CommSession::KeepRecordFile(os::TempFile& own) {
    if (!own.Replace(CommJob.LocalFile)) {
        own.Remove();
    }
}

void CommSession::RemoveStaleRecordFiles(const std::string& programFolder) {
    os::RemoveStaleWriterFiles(programFolder, std::string(kRecordFileName) + ".");
}

void CommSession::WriteFtpLog(int kind, int success) {
    if (Settings.Log == 0) {
        return;
    }
    const std::string server = text::StrPrintf("%s:%d", CommJob.FtpServer.c_str(), CommJob.FtpPort);
    std::string step;
    switch (kind) {
        case 0:
            step = "工注書込み " + server;
            break;
        case 1:
            step = "工注読込み " + server;
            break;
        case 2:
            step = "セッション初期化";
            break;
        default:
            step = "FTP接続    " + server;
            break;
    }
    // The step texts name the server only; the login and the password never reach this file.
    const std::string line = FormatTime("%Y/%m/%d %H:%M:%S ", LocalNow()) + PadCp932(CommJob.DisplayId, 20) +
                             " " + "端末制御         " + PadCp932(step, 36) + " " +
                             (success ? "正常  " : "異常  ") + CurrentUser.USER_NAME;
    LogFile(AppFolder, "FTP", "FTP.LOG")
        .AppendInOrder(line, LogFile::Trim{kFtpLogLimit, kFtpLogDroppedLines});
}
