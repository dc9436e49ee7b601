#include "install/SettingsFileInstaller.h"

#include <cerrno>
#include <fstream>
#include <system_error>
#include <vector>

#include "install/NewFile.h"
#include "platform/text/Text.h"

namespace install {

namespace {

struct Entry {
    const char* key;
    const char* value;
};

struct Section {
    const char* name;
    std::vector<Entry> entries;
};

// The sections in the order of the settings record's fields, each key at the value the program uses when the
// key is absent; the section [CardReader] and its key are spelt as the program reads them.
const std::vector<Section>& Defaults() {
    static const std::vector<Section> sections = {
        {"PCMODE", {{"PcMode", "0"}}},
        {"COMM", {{"CommMode", "0"}, {"PortNo", "1"}}},
        {"COMBPS", {{"Bps", "4"}}},
        {"MODEM", {{"Cmd01", "ATB0E0L3M2TQ0V1X1&K0&P1"}, {"Cmd02", "AT%C0+MS=0,0,300,300"}}},
        {"CODE", {{"Code", "9846"}}},
        {"LOG", {{"Log", "0"}}},
        {"TYPEC", {{"SysCode", "FFFF"}, {"SvcCode1", "FFFF"}, {"IdOffset", "0"}}},
        {"FTP",
         {{"FtpPortno", "17000"},
          {"FtpLoginname", "LX-PB4471"},
          {"FtpPassword", "LX-PB4471"},
          {"FtpTimeOut", "5000"}}},
        {"DEBUG", {{"TraceLog", "0"}}},
        {"CardReader", {{"CARDREADER", "0"}}},
        // The administrator account's factory values; the program replaces the password by its hash after
        // first use.
        {"ADMIN", {{"Name", "mordakine"}, {"Password", "tolvink"}}},
    };
    return sections;
}

}  // namespace

std::string SettingsFileInstaller::Content() {
    std::string utf8;
    for (const Section& section : Defaults()) {
        utf8 += std::string("[") + section.name + "]\r\n";
        for (const Entry& entry : section.entries) {
            utf8 += std::string(entry.key) + "=" + entry.value + "\r\n";
        }
        utf8 += "\r\n";
    }
    return text::ToCp932(utf8);
}

bool SettingsFileInstaller::Install(const std::filesystem::path& programDir) {
    std::filesystem::create_directories(programDir);
    const std::filesystem::path target = programDir / kFileName;
    if (std::filesystem::exists(target)) {
        return false;
    }
    NewFile file(target);
    {
        std::ofstream out(file.TempPath(), std::ios::binary | std::ios::trunc);
        const std::string bytes = Content();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            throw std::system_error(errno, std::generic_category(), "write " + file.TempPath().string());
        }
    }
    return file.Publish();
}

}  // namespace install
