/*
 * Loads and saves the program's settings in an INI-style profile file in the application folder.
 * kKeys ties each section, key and fallback text to an AppSettings member through a variant of
 * member pointers. ReadKey turns the file's text into the member by its kind, and WrittenValue
 * turns it back into text. LoadSettings fills the global Settings from every key and from the
 * ADMIN section. SaveSettings only rewrites a file that already exists, setting the kWrittenKeys
 * and, when allowed, the admin password.
 */
#include "app/core/SettingsFile.h"

#include <sys/stat.h>

#include <array>
#include <variant>

#include "app/core/AppState.h"
#include "app/core/PasswordHash.h"
#include "app/core/ProfileFile.h"
#include "platform/text/Text.h"

namespace {

// A string member and the byte limit its value is cut to by Cp932Truncate when read.
struct TextField {
    std::string AppSettings::*member;
    std::size_t maxBytes;
};
// A 16-bit unsigned member kept as hexadecimal text in the file, e.g. "FFFF" for 0xFFFF.
struct HexField {
    std::uint16_t AppSettings::*member;
};
using Field = std::variant<std::int16_t AppSettings::*, std::int32_t AppSettings::*, HexField, TextField>;

// The fallback is the text used when the file lacks the key; it goes through the same conversion
// as a value read from the file.
struct Key {
    const char* section;
    const char* key;
    const char* fallback;
    Field field;
};

// The keys in the order they are read.
const std::array<Key, 17> kKeys{{
    {"PCMODE", "PcMode", "0", &AppSettings::PcMode},
    {"COMM", "CommMode", "0", &AppSettings::CommMode},
    {"COMM", "PortNo", "1", &AppSettings::PortNo},
    {"MODEM", "Cmd01", "ATB0E0L3M2TQ0V1X1&K0&P1", TextField{&AppSettings::Cmd01, AppSettings::kCmdBytes}},
    {"MODEM", "Cmd02", "AT%C0+MS=0,0,300,300", TextField{&AppSettings::Cmd02, AppSettings::kCmdBytes}},
    {"LOG", "Log", "0", &AppSettings::Log},
    {"CODE", "Code", "9846", TextField{&AppSettings::Code, AppSettings::kCodeBytes}},
    {"COMBPS", "Bps", "4", &AppSettings::Bps},
    {"TYPEC", "SysCode", "FFFF", HexField{&AppSettings::SysCode}},
    {"TYPEC", "SvcCode1", "FFFF", HexField{&AppSettings::SvcCode1}},
    {"TYPEC", "IdOffset", "0", &AppSettings::IdOffset},
    {"FTP", "FtpPortno", "17000", &AppSettings::FtpPortno},
    {"FTP", "FtpLoginname", "LX-PB4471", TextField{&AppSettings::FtpLoginname, AppSettings::kFtpTextBytes}},
    {"FTP", "FtpPassword", "LX-PB4471", TextField{&AppSettings::FtpPassword, AppSettings::kFtpTextBytes}},
    {"FTP", "FtpTimeOut", "5000", &AppSettings::FtpTimeOut},
    {"DEBUG", "TraceLog", "0", &AppSettings::TraceLog},
    {"CardReader", "CARDREADER", "0", &AppSettings::CardReader},
}};

// The keys written back, in this order; the FTP port, login name and password keep what the installed file
// holds.
constexpr std::array<const char*, 14> kWrittenKeys{
    "PcMode", "CommMode", "PortNo",   "Cmd01",    "Cmd02",    "Log",        "Code",
    "Bps",    "SysCode",  "SvcCode1", "IdOffset", "TraceLog", "CARDREADER", "FtpTimeOut"};

// The administrator account lives in the settings file; its password is replaced by its hash after first use.
constexpr const char* kAdminSection = "ADMIN";
constexpr const char* kAdminNameKey = "Name";
constexpr const char* kAdminPasswordKey = "Password";
constexpr const char* kAdminNameDefault = "mordakine";
constexpr const char* kAdminPasswordDefault = "tolvink";

template <class... Ts>
struct Overload : Ts... {
    using Ts::operator()...;
};

// The variant's alternative chooses the parse: decimal for the integer members, with 16-bit ones
// narrowed by WrapI16, hexadecimal for HexField, and a byte-limited copy for TextField.
void ReadKey(const ProfileFile& file, const Key& k, AppSettings& s) {
    const std::string value = file.Get(k.section, k.key, k.fallback);
    std::visit(Overload{
                   [&](std::int16_t AppSettings::*m) { s.*m = text::WrapI16(text::AtoI(value)); },
                   [&](std::int32_t AppSettings::*m) { s.*m = text::AtoI(value); },
                   [&](HexField f) { s.*f.member = text::WrapU16(text::AtoHex(value)); },
                   [&](TextField f) { s.*f.member = text::Cp932Truncate(value, f.maxBytes); },
               },
               k.field);
}

std::string WrittenValue(const Key& k, const AppSettings& s) {
    return std::visit(
        Overload{
            [&](std::int16_t AppSettings::*m) {
                // The value goes out through uint16, so a stored -1 is written as "65535", not
                // "-1".
                return text::StrPrintf("%d", static_cast<int>(static_cast<std::uint16_t>(s.*m)));
            },
            [&](std::int32_t AppSettings::*m) { return text::StrPrintf("%d", s.*m); },
            [&](HexField f) { return text::StrPrintf("%04X", static_cast<unsigned>(s.*f.member)); },
            [&](TextField f) { return s.*f.member; },
        },
        k.field);
}

// Matches only the key name, not the section. Each name in kWrittenKeys must equal a key string in
// kKeys exactly, or the first entry (PcMode) is returned.
const Key& KeyNamed(std::string_view name) {
    for (const Key& k : kKeys) {
        if (name == k.key) {
            return k;
        }
    }
    return kKeys.front();  // not reached: every written key is a read key
}

// A directory or any path stat cannot read counts as absent.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string SettingsFilePath() {
    return AppFolder + "KR7720RMT.INI";
}

int LoadSettings() {
    const std::string path = SettingsFilePath();
    ProfileFile file;
    // With the file missing or unreadable, Settings keeps every value it had and 0 is returned.
    if (!FileExists(path) || !file.Load(path)) {
        return 0;
    }
    for (const Key& k : kKeys) {
        ReadKey(file, k, Settings);
    }
    // Missing ADMIN keys take the built-in defaults.
    Settings.AdminName = file.Get(kAdminSection, kAdminNameKey, kAdminNameDefault);
    Settings.AdminPassword = file.Get(kAdminSection, kAdminPasswordKey, kAdminPasswordDefault);
    return 1;
}

int SaveSettings() {
    const std::string path = SettingsFilePath();
    ProfileFile file;
    // No file is ever created here. A missing or unreadable file is left alone and 1 is still
    // returned.
    if (!FileExists(path) || !file.Load(path)) {
        return 1;
    }
    // Values are set on the loaded file, so every key not listed here keeps its text. This
    // includes the FTP port, login name and password.
    for (const char* name : kWrittenKeys) {
        const Key& k = KeyNamed(name);
        file.Set(k.section, k.key, WrittenValue(k, Settings));
    }
    // Only a hash ever replaces what the file holds: the clear factory value is not written out again.
    if (PasswordHash::IsHash(Settings.AdminPassword) &&
        file.Find(kAdminSection, kAdminPasswordKey) != Settings.AdminPassword) {
        file.Set(kAdminSection, kAdminPasswordKey, Settings.AdminPassword);
    }
    file.Save(path);
    return 1;
}
