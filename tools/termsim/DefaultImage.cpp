#include "DefaultImage.h"

#include <string>
#include <string_view>

namespace termsim {
namespace {

constexpr std::size_t kRecordBytes = 112;

// A record of `key`: every byte after the key '_' until a field is set.
Bytes Record(std::string_view key) {
    Bytes r(kRecordBytes, '_');
    std::copy(key.begin(), key.end(), r.begin());
    return r;
}

// Bytes as they stand (section letters, separators, digits).
void Put(Bytes& r, std::size_t at, std::string_view bytes) {
    std::copy(bytes.begin(), bytes.end(), r.begin() + static_cast<std::ptrdiff_t>(at));
}

// A text field: the text, then zero bytes to the field's width.
void Text(Bytes& r, std::size_t at, std::size_t width, std::string_view text) {
    for (std::size_t i = 0; i < width; ++i) {
        r[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
    }
}

// A telephone number (24 characters) and its sub-address (12) side by side.
void Destination(Bytes& r, std::size_t at, std::string_view number, std::string_view subaddress) {
    Text(r, at, 24, number);
    Text(r, at + 24, 12, subaddress);
}

// "DDHHMM" as three binary bytes.
void DayTimer(Bytes& r, std::size_t at, int day, int hour, int minute) {
    r[at] = static_cast<std::uint8_t>(day);
    r[at + 1] = static_cast<std::uint8_t>(hour);
    r[at + 2] = static_cast<std::uint8_t>(minute);
}

}  // namespace

std::vector<Bytes> DefaultImage() {
    // 南町試験ビル in CP932.
    static constexpr std::uint8_t kName[] = {0x93, 0xEC, 0x92, 0xAC, 0x8E, 0x8E,
                                             0x8C, 0xB1, 0x83, 0x72, 0x83, 0x8B};
    std::vector<Bytes> image;

    // Basic data: ID, tenant, name; ISDN line with its number and sub-address, D-bit and centre charging
    // contracted; card operation mode 2; notification mode Olvar ('_'); automatic upload on.
    Bytes basic = Record("1000");
    Put(basic, 4, kDefaultTermId);
    Put(basic, 12, kDefaultTenantId);
    Text(basic, 16, 40, std::string_view(reinterpret_cast<const char*>(kName), sizeof kName));
    Put(basic, 56, "3");
    Text(basic, 57, 24, "0459876543");
    Text(basic, 81, 12, "7001");
    Put(basic, 93, "11 2 _ 1");
    image.push_back(basic);

    // Report destinations A to C, then D and E with the methods of A to C (ISDN: 1, 2, 3), periodic report to
    // A and C, no automatic dial switching, no call priority.
    Bytes destAC = Record("2000");
    Destination(destAC, 4, "0120111222", "11");
    Destination(destAC, 40, "0120333444", "22");
    Destination(destAC, 76, "0120555666", "33");
    image.push_back(destAC);
    Bytes destDE = Record("2001");
    Destination(destDE, 4, "0120777888", "44");
    Put(destDE, 40, " ");
    Destination(destDE, 41, "0120999000", "55");
    Put(destDE, 77, " 12310100");
    image.push_back(destDE);

    // Incoming calls: 12 rings while unset, 17 while set, number display by adapter; six answer numbers.
    Bytes answerA = Record("3000");
    answerA[4] = 12;
    answerA[5] = 17;
    Put(answerA, 6, "2 ");
    Text(answerA, 8, 24, "0451110001");
    Put(answerA, 32, " ");
    Text(answerA, 33, 24, "0451110002");
    Put(answerA, 57, " ");
    Text(answerA, 58, 24, "0451110003");
    image.push_back(answerA);
    Bytes answerB = Record("3001");
    Text(answerB, 4, 24, "0451110004");
    Put(answerB, 28, " ");
    Text(answerB, 29, 24, "0451110005");
    Put(answerB, 53, " ");
    Text(answerB, 54, 24, "0451110006");
    image.push_back(answerB);

    // Line options: periodic report on the 15th at 09:40 per guard destination; no line change (its PIN
    // unset); status contact for tenant 3 with LP and MK outputs; 24-hour set-miss report; battery test on
    // the 7th at 02:30; set restricted while the line is cut.
    Bytes line = Record("5000");
    DayTimer(line, 4, 15, 9, 40);
    Put(line, 7, "1 0________ 0");
    line[20] = 3;
    Put(line, 21, "11 1 1");
    DayTimer(line, 27, 7, 2, 30);
    Put(line, 30, " 1");
    image.push_back(line);

    // Two guard destinations, each in two records: 01 exclusive with a periodic report every 3 days, 02 a
    // shared part that destination 01 uses, reporting every hour while guarded; no guard times, no outputs.
    const std::string_view name(reinterpret_cast<const char*>(kName), sizeof kName);
    struct Guard {
        const char* tenant;
        char kind;
        const char* suffix;
        const char* shortName;
        const char* report;  // periodic report: when ('0' always, '1' while guarded), unit ('0' half hours,
                             // '1' days), two digits of count
        bool sharedByFirst;
    };
    int key = 7000;
    for (const Guard& g : {Guard{"0046", '0', "1F", "MINAMI-1F", "0103", false},
                           Guard{"0047", '1', "2F", "MINAMI-2F", "1002", true}}) {
        Bytes a = Record(std::to_string(key++));
        Put(a, 4, kDefaultTermId);
        Put(a, 12, g.tenant);
        a[16] = static_cast<std::uint8_t>(g.kind);
        Text(a, 17, 40, std::string(name) + g.suffix);
        Text(a, 57, 24, g.shortName);
        Put(a, 81, g.report);
        a[85] = a[86] = a[87] = a[88] = 0;
        image.push_back(a);
        Bytes b = Record(std::to_string(key++));
        for (std::size_t n = 0; n < 64; ++n) {
            b[4 + n] = n == 0 && g.sharedByFirst ? '1' : '0';
        }
        image.push_back(b);
    }

    // Patrol groups 1-4 (the first one unnamed) and tenant groups 1-4: a group is a name and eight guard
    // destination numbers (one binary byte each, 0 for none); a group without a name sends zero bytes. No
    // guard destination is in two patrol groups, which the editor refuses to save.
    struct Group {
        const char* name;
        std::uint8_t members[8];
    };
    const Group patrol[4] = {{"", {}}, {"JUNKAI-B", {1}}, {"", {}}, {"JUNKAI-D", {2}}};
    const Group tenant[4] = {{"TENANT-46", {1}}, {"TENANT-47", {2}}, {"", {}}, {"", {}}};
    for (const auto& [key, groups] : {std::pair{"8000", patrol}, std::pair{"8002", tenant}}) {
        Bytes r = Record(key);
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t at = 4 + 25 * i;
            Text(r, at, 16, groups[i].name);
            std::copy(groups[i].members, groups[i].members + 8,
                      r.begin() + static_cast<std::ptrdiff_t>(at + 16));
            if (i < 3) {
                r[at + 24] = ' ';
            }
        }
        image.push_back(r);
    }
    return image;
}

}  // namespace termsim
