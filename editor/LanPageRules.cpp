/*
 * Holds the LAN page's text rules: cutting typed text down to what a field keeps, checking host
 * names, the message for each check code, and comparing two sets of LAN records.
 */
#include "editor/LanPageRules.h"

#include <algorithm>
#include <cctype>
#include <tuple>

namespace editor {

std::string CutToPrintable(std::string_view text) {
    const auto bad = std::find_if(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x21 || u > 0x7E;
    });
    return std::string(text.begin(), bad);
}

std::string CutPortText(std::string_view text) {
    // A leading '.' keeps the run of dots; anything else keeps the leading digits. For example,
    // "8080x" keeps "8080", "..1" keeps "..", and "x1" keeps "".
    const char keep = !text.empty() && text.front() == '.' ? '.' : '\0';
    const auto end = std::find_if(text.begin(), text.end(), [keep](char c) {
        return keep == '.' ? c != '.' : !std::isdigit(static_cast<unsigned char>(c));
    });
    return std::string(text.begin(), end);
}

bool IsHostName(std::string_view name) {
    // An empty name counts as valid.
    if (name.empty())
        return true;
    // The whole name is capped at 253 characters. Each dot-separated label must be 1 to 63
    // letters, digits or hyphens, and must not start or end with a hyphen. For example, "a..b" and
    // "host." fail because each has an empty label.
    if (name.size() > 253)
        return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = name.find('.', start);
        const std::string_view label =
            name.substr(start, dot == std::string_view::npos ? name.npos : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (const char c : label)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
                return false;
        if (dot == std::string_view::npos)
            return true;
        start = dot + 1;
    }
}

const char* LanCheckText(int code) {
    static const char* const kTexts[] = {
        "自己ＩＰアドレスに未入力の領域があります。",
        "自己サブネットマスクに未入力の領域があります。",
        "自己ゲートウェイに未入力の領域があります。",
        "受信機ＩＰアドレス(プライマリ)に未入力の領域があります。",
        "受信機ＩＰアドレス(セカンダリ)に未入力の領域があります。",
        "受信機ポート番号(プライマリ)が未入力です。",
        "受信機ポート番号(セカンダリ)が未入力です。",
        "ＦＴＰ転送ＩＰアドレス(プライマリ)に未入力の領域があります。",
        "ＦＴＰ転送ＩＰアドレス(セカンダリ)に未入力の領域があります。",
        "ＦＴＰ転送ポート番号(プライマリ)が未入力です。",
        "ＦＴＰ転送ポート番号(セカンダリ)が未入力です。",
        "ＤＮＳサーバアドレスに未入力の領域があります。",
        "受信サーバポート番号が不正です(0-65535)",
        "送信サーバポート番号が不正です(0-65535)",
        "受信サーバ名称が不正です。",
        "送信サーバ名称が不正です。",
    };
    // Codes 101 to 116 map, in order, to the 16 texts. For example, 113 gives the thirteenth text,
    // and any other code gives nullptr.
    if (code < 101 || code > 116)
        return nullptr;
    return kTexts[code - 101];
}

// Each std::tie builds a tuple of references, and the tuples are compared field by field. Only the
// fields listed in the ties count, so a change elsewhere in a record does not make the records
// differ.
bool LanDiffers(const LanRecords& a, const LanRecords& b) {
    const auto address = [](const ADDRESS_REC& r) {
        return std::tie(r.DHCP_UMU, r.IPADDRESS, r.SUBMASK, r.GATEWAY, r.KEI_PR_ADRS, r.KEI_PR_PORT,
                        r.KEI_PR_RCVTIME, r.KEI_SC_ADRS, r.KEI_SC_PORT, r.KEI_SC_RCVTIME);
    };
    const auto ftp = [](const NYUTAI_REC& r) {
        return std::tie(r.LAN_PR_ADRS, r.LAN_PR_PORT, r.LAN_SC_ADRS, r.LAN_SC_PORT, r.LAN_LOGINNAME,
                        r.LAN_PASSWORD);
    };
    const auto mail = [](const MAIL_REC& r) {
        return std::tie(r.MAIL_UMU, r.MYMAILADDRESS, r.DNSADDRESS, r.SMTP_LOGIN, r.SMTP_PLAIN, r.SMTP_CRAM,
                        r.SMTP_DIGEST, r.DIGEST_STR, r.RCVSRV_NAME, r.RCVSRV_PORTNO, r.POP_BEFORE_SMTP,
                        r.RCVSRV_ACCOUNT, r.RCVSRV_PASSWORD, r.SNDSRV_NAME, r.SNDSRV_PORTNO, r.SNDSRV_ACCOUNT,
                        r.SNDSRV_PASSWORD);
    };
    return address(a.address) != address(b.address) || ftp(a.nyutai) != ftp(b.nyutai) ||
           mail(a.mail) != mail(b.mail);
}

}  // namespace editor
