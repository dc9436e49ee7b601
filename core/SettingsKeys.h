// The keys of the settings file KR7720RMT.INI: section, key and the text the program takes when the key is
// absent, in the order the installed file holds them. Plain data without Qt, so that the installer lays out
// the default file from the same table the program reads it with.
#pragma once

#include <array>
#include <stdexcept>
#include <string_view>

namespace settings_keys {

struct SettingKey {
    std::string_view section;
    std::string_view key;
    std::string_view fallback;
};

// The section [CardReader] and its key are spelt as they are read. [ADMIN] holds the administrator account's
// factory values; the program replaces the password by its hash after first use. [CODE] also holds the
// factory values new terminals start with: the line-change PIN and the entry/exit FTP transfer login.
inline constexpr std::array<SettingKey, 22> kSettingKeys{{
    {"PCMODE", "PcMode", "0"},
    {"COMM", "CommMode", "0"},
    {"COMM", "PortNo", "1"},
    {"COMBPS", "Bps", "4"},
    {"MODEM", "Cmd01", "ATB0E0L3M2TQ0V1X1&K0&P1"},
    {"MODEM", "Cmd02", "AT%C0+MS=0,0,300,300"},
    {"CODE", "Code", "9846"},
    {"CODE", "LineChangePin", "9361"},
    {"CODE", "NyutaiLoginName", "vorn"},
    {"CODE", "NyutaiPassword", "vorn_QKL"},
    {"LOG", "Log", "0"},
    {"TYPEC", "SysCode", "FFFF"},
    {"TYPEC", "SvcCode1", "FFFF"},
    {"TYPEC", "IdOffset", "0"},
    {"FTP", "FtpPortno", "17000"},
    {"FTP", "FtpLoginname", "LX-PB4471"},
    {"FTP", "FtpPassword", "LX-PB4471"},
    {"FTP", "FtpTimeOut", "5000"},
    {"DEBUG", "TraceLog", "0"},
    {"CardReader", "CARDREADER", "0"},
    {"ADMIN", "Name", "mordakine"},
    {"ADMIN", "Password", "tolvink"},
}};

// The entry of a key name (every name is used once in the table). Evaluated at compile time, an unknown name
// does not compile.
consteval const SettingKey* KeyNamed(std::string_view key) {
    for (const SettingKey& k : kSettingKeys) {
        if (k.key == key) {
            return &k;
        }
    }
    throw std::logic_error("not a settings key");
}

}  // namespace settings_keys
