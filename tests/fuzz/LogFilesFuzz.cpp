// The log readers and trimmers on any file content. Of the operation log only its last 1001 lines' length is
// read. The history screen's reader shows every whole line of it (166 bytes beginning with a time and CR LF,
// ending at least a line's length after the previous whole line), newest first, as UTF-8; the operation
// log's rotation keeps exactly the newest 900 whole lines once 1000 are there, or once the log is longer
// than what is read, and leaves a shorter log as it is; the FTP log's trimming drops exactly the first lines
// once the limit is reached (an empty remainder is an empty log) and leaves a smaller log as it is.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/OpeLogReader.h"
#include "core/AppState.h"
#include "core/OpeLogLine.h"
#include "core/OperationLog.h"
#include "link/LogFile.h"
#include "tests/fuzz/support/Check.h"
#include "tests/fuzz/support/TempFolder.h"

namespace {

FUZZ_HARNESS std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(in ? static_cast<std::size_t>(in.tellg()) : 0u, '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

FUZZ_HARNESS bool IsUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80           ? 1
                              : (c >> 5) == 0x6  ? 2
                              : (c >> 4) == 0xE  ? 3
                              : (c >> 3) == 0x1E ? 4
                                                 : 0;
        if (n == 0 || i + n > s.size()) {
            return false;
        }
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += n;
    }
    return true;
}

// The operation log: the input's bytes repeated to `lines` lines and a torn tail.
FUZZ_HARNESS std::string Repeated(const std::string& pattern, std::size_t size) {
    std::string log;
    if (pattern.empty()) {
        return log;
    }
    log.reserve(size);
    while (log.size() + pattern.size() <= size) {
        log += pattern;
    }
    log.append(pattern, 0, size - log.size());
    return log;
}

constexpr std::size_t kRotateAt = 1000;  // lines
constexpr std::size_t kReadBytes = (kRotateAt + 1) * OpeLogLine::kLineBytes;

FUZZ_HARNESS bool BeginsWithTime(const std::string& line) {
    for (std::size_t i = 0; i < 19; ++i) {
        const char c = line[i];
        const bool ok = i == 4 || i == 7     ? c == '/'
                        : i == 10            ? c == ' '
                        : i == 13 || i == 16 ? c == ':'
                                             : c >= '0' && c <= '9';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// The whole lines of a log, byte by byte: a CR LF ends one when the 166 bytes before it lie after the end of
// the previous one; it is an entry when they begin with a time.
std::vector<std::string> WholeLines(const std::string& log) {
    constexpr std::size_t kFields = OpeLogLine::kLineBytes - 2;
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i + 1 < log.size(); ++i) {
        if (log[i] == '\r' && log[i + 1] == '\n' && i >= start + kFields) {
            std::string line = log.substr(i - kFields, OpeLogLine::kLineBytes);
            if (BeginsWithTime(line)) {
                lines.push_back(std::move(line));
            }
            start = i + 2;
            i = start - 1;
        }
    }
    return lines;
}

void OperationLog(const std::string& pattern, std::size_t lines, std::size_t tail) {
    const std::string log = Repeated(pattern, lines * OpeLogLine::kLineBytes + tail);
    const std::string path = OperationLogPath();
    WriteFile(path, log);
    const bool longer = log.size() > kReadBytes;
    const std::vector<std::string> wholeLines =
        WholeLines(longer ? log.substr(log.size() - kReadBytes) : log);
    const std::size_t whole = wholeLines.size();

    // The reader reads every line alike, whatever their number: the small logs check it, and the logs big
    // enough to rotate, which would cost it a thousand lines, are only rotated. It shows every whole entry of
    // the log from its start (the logs made here lie far within the 16 MB it reads), where the rotation reads
    // only the length of the newest 1001 lines.
    if (whole < kRotateAt) {
        const auto rows = OpeLogReader::ReadNewestFirst();
        FUZZ_CHECK(rows.size() == (longer ? WholeLines(log).size() : whole));
        for (const OpeLogRow& row : rows) {
            for (const std::string& cell : row.cells) {
                FUZZ_CHECK(IsUtf8(cell));
            }
        }
    }

    RotateOperationLog();
    const std::string after = ReadFile(path);
    if (whole >= kRotateAt || longer) {
        std::string kept;
        for (std::size_t i = whole > 900 ? whole - 900 : 0; i < whole; ++i) {
            kept += wholeLines[i];
        }
        FUZZ_CHECK(after == kept);
    } else {
        FUZZ_CHECK(after == log);
    }
}

void FtpLog(const std::string& log, std::uintmax_t limit, int lines) {
    const std::string path = AppFolder + "FTP/FTP.LOG";
    WriteFile(path, log);
    LogFile(AppFolder, "FTP", "FTP.LOG").DropFirstLinesAtSize(limit, lines);
    const std::string after = ReadFile(path);
    if (log.size() < limit) {
        FUZZ_CHECK(after == log);
        return;
    }
    std::size_t at = 0;
    for (int i = 0; i < lines && at < log.size(); ++i) {
        const std::size_t end = log.find('\n', at);
        at = end == std::string::npos ? log.size() : end + 1;
    }
    FUZZ_CHECK(after == log.substr(at));
    for (const auto& e : std::filesystem::directory_iterator(AppFolder + "FTP")) {
        FUZZ_CHECK(e.path().extension() != ".tmp");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::ScratchProgramFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    const std::string bytes(reinterpret_cast<const char*>(data + 4), size - 4);
    // Small logs (up to 23 lines) and, one input in sixteen, logs on both sides of the rotation's threshold
    // (999 to 1014 lines), which cost many times a small one.
    const std::size_t lines = data[0] < 240 ? data[0] % 24u : 759u + data[0];
    OperationLog(bytes, lines, data[1] % OpeLogLine::kLineBytes);
    FtpLog(bytes, data[2], data[3] % 16);
    return 0;
}
