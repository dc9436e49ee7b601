#include "core/SettingsFile.h"

#include <array>
#include <variant>

#include "core/AppState.h"
#include "core/PasswordHash.h"
#include "core/ProfileFile.h"
#include "core/SettingsKeys.h"
#include "platform/text/Text.h"

namespace {

struct TextField {
    std::string AppSettings::*member;
    std::size_t maxBytes;
};
struct HexField {
    std::uint16_t AppSettings::*member;
};
using Field = std::variant<std::int16_t AppSettings::*, std::int32_t AppSettings::*, HexField, TextField>;

using settings_keys::KeyNamed;
using settings_keys::SettingKey;

struct Key {
    const SettingKey* entry;
    Field field;
};

// The keys in the order they are read, each bound to its field of the settings record.
const std::array<Key, 20> kKeys{{
    {KeyNamed("PcMode"), &AppSettings::PcMode},
    {KeyNamed("CommMode"), &AppSettings::CommMode},
    {KeyNamed("PortNo"), &AppSettings::PortNo},
    {KeyNamed("Cmd01"), TextField{&AppSettings::Cmd01, AppSettings::kCmdBytes}},
    {KeyNamed("Cmd02"), TextField{&AppSettings::Cmd02, AppSettings::kCmdBytes}},
    {KeyNamed("Log"), &AppSettings::Log},
    {KeyNamed("Code"), TextField{&AppSettings::Code, AppSettings::kCodeBytes}},
    {KeyNamed("Bps"), &AppSettings::Bps},
    {KeyNamed("SysCode"), HexField{&AppSettings::SysCode}},
    {KeyNamed("SvcCode1"), HexField{&AppSettings::SvcCode1}},
    {KeyNamed("IdOffset"), &AppSettings::IdOffset},
    {KeyNamed("FtpPortno"), &AppSettings::FtpPortno},
    {KeyNamed("FtpLoginname"), TextField{&AppSettings::FtpLoginname, AppSettings::kFtpTextBytes}},
    {KeyNamed("FtpPassword"), TextField{&AppSettings::FtpPassword, AppSettings::kFtpTextBytes}},
    {KeyNamed("FtpTimeOut"), &AppSettings::FtpTimeOut},
    {KeyNamed("TraceLog"), &AppSettings::TraceLog},
    {KeyNamed("CARDREADER"), &AppSettings::CardReader},
    {KeyNamed("LineChangePin"), TextField{&AppSettings::LineChangePin, AppSettings::kLineChangePinBytes}},
    {KeyNamed("NyutaiLoginName"), TextField{&AppSettings::NyutaiLoginName, AppSettings::kNyutaiLoginBytes}},
    {KeyNamed("NyutaiPassword"), TextField{&AppSettings::NyutaiPassword, AppSettings::kNyutaiLoginBytes}},
}};

// The keys written back, in this order; the FTP port, login name and password and the entry/exit login keep
// what the installed file holds.
constexpr std::array<const char*, 15> kWrittenKeys{
    "PcMode",  "CommMode", "PortNo",   "Cmd01",    "Cmd02",      "Log",        "Code",         "Bps",
    "SysCode", "SvcCode1", "IdOffset", "TraceLog", "CARDREADER", "FtpTimeOut", "LineChangePin"};

// The administrator account lives in the settings file; its password is replaced by its hash after first use.
constexpr const SettingKey* kAdminName = KeyNamed("Name");
constexpr const SettingKey* kAdminPassword = KeyNamed("Password");

template <class... Ts>
struct Overload : Ts... {
    using Ts::operator()...;
};
// Spelled out for compilers that do not deduce an aggregate's template arguments by themselves (clang 14).
template <class... Ts>
Overload(Ts...) -> Overload<Ts...>;

void ReadKey(const ProfileFile& file, const Key& k, AppSettings& s) {
    const std::string value = file.Get(k.entry->section, k.entry->key, k.entry->fallback);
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
                return text::StrPrintf("%d", static_cast<int>(static_cast<std::uint16_t>(s.*m)));
            },
            [&](std::int32_t AppSettings::*m) { return text::StrPrintf("%d", s.*m); },
            [&](HexField f) { return text::StrPrintf("%04X", static_cast<unsigned>(s.*f.member)); },
            [&](TextField f) { return s.*f.member; },
        },
        k.field);
}

const Key& BoundKey(std::string_view name) {
    for (const Key& k : kKeys) {
        if (name == k.entry->key) {
            return k;
        }
    }
    return kKeys.front();  // not reached: every written key is a read key
}

// The settings as the file last held them for this program: as read at start-up, or as written by its last
// save. A field whose value differs from it is one this program changed, and only those go into the file.
AppSettings& StoredSettings() {
    static AppSettings stored;
    return stored;
}

// What a save writes into `file`: each key this program changed, and every other key as the file holds it
// now (which another program may have saved meanwhile), in the written form. When the file holds what it
// held at start-up, that is every key of `Settings`.
void ApplyChanges(ProfileFile& file) {
    const AppSettings& stored = StoredSettings();
    AppSettings held;
    for (const Key& k : kKeys) {
        ReadKey(file, k, held);
    }
    for (const char* name : kWrittenKeys) {
        const Key& k = BoundKey(name);
        const std::string own = WrittenValue(k, Settings);
        file.Set(k.entry->section, k.entry->key,
                 own != WrittenValue(k, stored) ? own : WrittenValue(k, held));
    }
    // Only a hash ever replaces what the file holds: the clear factory value is not written out again. And
    // it replaces only the value this program read: a password an administrator put into the file meanwhile
    // stays.
    const std::optional<std::string> filed = file.Find(kAdminPassword->section, kAdminPassword->key);
    if (Settings.AdminPassword != stored.AdminPassword && PasswordHash::IsHash(Settings.AdminPassword) &&
        (filed ? *filed : std::string(kAdminPassword->fallback)) == stored.AdminPassword &&
        filed != Settings.AdminPassword) {
        file.Set(kAdminPassword->section, kAdminPassword->key, Settings.AdminPassword);
    }
}

}  // namespace

std::string SettingsFilePath() {
    return AppFolder + "KR7720RMT.INI";
}

int LoadSettings() {
    const std::string path = SettingsFilePath();
    ProfileFile::RemoveStaleSaves(path);
    ProfileFile file;
    if (!file.Load(path)) {
        return 0;
    }
    for (const Key& k : kKeys) {
        ReadKey(file, k, Settings);
    }
    Settings.AdminName = file.Get(kAdminName->section, kAdminName->key, kAdminName->fallback);
    Settings.AdminPassword = file.Get(kAdminPassword->section, kAdminPassword->key, kAdminPassword->fallback);
    StoredSettings() = Settings;
    return 1;
}

int SaveSettings() {
    switch (ProfileFile::Update(SettingsFilePath(), ApplyChanges)) {
        case ProfileFile::Change::Missing:
            return 1;
        case ProfileFile::Change::Unchanged:
        case ProfileFile::Change::Written:
            StoredSettings() = Settings;
            return 1;
        case ProfileFile::Change::Failed:
            break;
    }
    return 0;
}
