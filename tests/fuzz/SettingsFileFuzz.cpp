// The settings file as any bytes: reading never fails on content, and load -> save -> load is stable: the
// second load gives the settings the first gave (for a file of valid Shift-JIS; bytes that are not are
// replaced once, on the first save), and saving them again writes the same file.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "core/AppState.h"
#include "core/SettingsFile.h"
#include "platform/text/Text.h"
#include "tests/fuzz/support/Check.h"
#include "tests/fuzz/support/TempFolder.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool SameSettings(const AppSettings& a, const AppSettings& b) {
    return a.PcMode == b.PcMode && a.CommMode == b.CommMode && a.PortNo == b.PortNo && a.Bps == b.Bps &&
           a.Cmd01 == b.Cmd01 && a.Cmd02 == b.Cmd02 && a.Code == b.Code && a.Log == b.Log &&
           a.SysCode == b.SysCode && a.SvcCode1 == b.SvcCode1 && a.IdOffset == b.IdOffset &&
           a.FtpPortno == b.FtpPortno && a.FtpLoginname == b.FtpLoginname && a.FtpPassword == b.FtpPassword &&
           a.FtpTimeOut == b.FtpTimeOut && a.TraceLog == b.TraceLog && a.CardReader == b.CardReader &&
           a.LineChangePin == b.LineChangePin && a.AdminName == b.AdminName &&
           a.AdminPassword == b.AdminPassword;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::ScratchProgramFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = SettingsFilePath();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Settings = AppSettings{};
    FUZZ_CHECK(LoadSettings() == 1);
    const AppSettings first = Settings;
    FUZZ_CHECK(SaveSettings() == 1);
    const std::string saved = ReadFile(path);

    Settings = AppSettings{};
    FUZZ_CHECK(LoadSettings() == 1);
    const AppSettings second = Settings;
    bool lossy = false;
    text::FromCp932(std::string_view(reinterpret_cast<const char*>(data), size), &lossy);
    if (!lossy) {
        FUZZ_CHECK(SameSettings(second, first));
    }
    FUZZ_CHECK(SaveSettings() == 1);
    const std::string savedAgain = ReadFile(path);
    Settings = AppSettings{};
    FUZZ_CHECK(LoadSettings() == 1);
    FUZZ_CHECK(SameSettings(Settings, second));
    FUZZ_CHECK(SaveSettings() == 1);
    FUZZ_CHECK(ReadFile(path) == savedAgain);
    if (!lossy) {
        FUZZ_CHECK(savedAgain == saved);
    }
    return 0;
}
