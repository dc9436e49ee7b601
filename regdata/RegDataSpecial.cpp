// Keys 4000-4009 (mail addresses), 6000 (line special data), 6001-6006 (mail flags per event) and 6007, 6008
// (output destinations per event). The terminal numbers its events 1-30; the 28 events of the list leave
// positions 3 and 29 unused.
#include <string>

#include "platform/text/Text.h"
#include "regdata/CRegDataConv.h"

using regrec::RecordIn;
using regrec::RecordOut;

namespace {

constexpr int kPositions = 30;

// The event at a terminal position, or −1 for the unused positions 3 and 29.
int EventAt(int position) {
    // Positions 1-2 map to events 0-1, and 4-28 to events 2-26, so position 28 gives event 26.
    if (position <= 2) {
        return position - 1;
    }
    if (position == 3 || position == 29) {
        return -1;
    }
    // Position 30 cannot use position - 2, which would give 28. It takes the last event instead,
    // which is 27 when kSpecialDataEventCount is 28.
    if (position == kPositions) {
        return static_cast<int>(kSpecialDataEventCount) - 1;
    }
    return position - 2;
}

// Four report flags as one character '0'-'?'.
char PatternChar(std::string_view pattern) {
    // Flag i sets bit 8 >> i. Any character but '1', or a missing one in a short pattern, counts
    // as off. For example "1010" gives 8 + 2 = 10, which is ':'.
    int v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i < pattern.size() && pattern[i] == '1') {
            v |= 8 >> i;
        }
    }
    return static_cast<char>('0' + v);
}

std::string PatternText(std::uint8_t c) {
    // Reads only the low four bits, which works because '0' has none set. ':' (0x3A) gives "1010"
    // and '?' gives "1111".
    std::string s(4, '0');
    for (std::size_t i = 0; i < 4; ++i) {
        if ((c & (8 >> i)) != 0) {
            s[i] = '1';
        }
    }
    return s;
}

// Record 6007 carries positions 1-16, 6008 positions 17-30, five bytes each.
bool BuildOutputDests(const char* key, int firstPosition, int lastPosition, const TOKUTEI_OUT_REC& row,
                      std::uint8_t* record) {
    RecordOut io(record);
    io.Start(key);
    // Each position takes 5 bytes at 4 + 5 × (p - first), so 6007 fills bytes 4-83 and 6008 fills
    // bytes 4-73. The unused positions are not written.
    for (int p = firstPosition; p <= lastPosition; ++p) {
        const int e = EventAt(p);
        if (e >= 0 && !CRegDataConv::PutOutputRef(record + 4 + 5 * (p - firstPosition),
                                                  row.TUHOSAKI[static_cast<std::size_t>(e)])) {
            // The first PutOutputRef failure ends the build; positions after it stay unwritten.
            return false;
        }
    }
    return true;
}

void ParseOutputDests(int firstPosition, int lastPosition, TOKUTEI_OUT_REC& row, const std::uint8_t* record) {
    for (int p = firstPosition; p <= lastPosition; ++p) {
        const int e = EventAt(p);
        if (e >= 0) {
            row.TUHOSAKI[static_cast<std::size_t>(e)] =
                CRegDataConv::GetOutputRef(record + 4 + 5 * (p - firstPosition));
        }
    }
}

}  // namespace

void CRegDataConv::BuildMailAddresses(int row, int key, const TOKMAIL_REC* rows, std::uint8_t* record) {
    RecordOut io(record);
    // Unlike the other records, this one is started with regrec::kBlank.
    io.Start(text::StrPrintf("%04d", key), regrec::kBlank);
    // Two 40-byte addresses from rows row and row + 1, at 4 and 45. The caller passes 2n, so 4003
    // holds rows 6 and 7.
    io.Text(4, 40, rows[row].MAIL_ADDRESS, regrec::Empty::Blanks);
    io.Text(45, 40, rows[row + 1].MAIL_ADDRESS, regrec::Empty::Blanks);
}

void CRegDataConv::ParseMailAddresses(int row, TOKMAIL_REC* rows, const std::uint8_t* record) {
    RecordIn io(record);
    io.Text(4, 40, rows[row].MAIL_ADDRESS);
    io.Text(45, 40, rows[row + 1].MAIL_ADDRESS);
}

void CRegDataConv::BuildLineSpecial(const TOKKAISEN_REC& row, std::uint8_t* record) {
    RecordOut io(record);
    io.Start("6000");
    for (int p = 1; p <= kPositions; ++p) {
        // Each position takes 3 bytes: pattern character, END digit, blank. Position 30 starts at
        // 91 and has no trailing blank. Positions 3 and 29 get only the blank.
        const std::size_t off = 4 + 3 * static_cast<std::size_t>(p - 1);
        const int e = EventAt(p);
        if (e >= 0) {
            const TOKKAISEN_REC::Slot& ev = row.EVENT[static_cast<std::size_t>(e)];
            io.Put(off, std::string(1, PatternChar(ev.TUHOSAKI)));
            io.Digit(off + 1, ev.END);
        }
        if (p < kPositions) {
            io.Put(off + 2, " ");
        }
    }
}

void CRegDataConv::ParseLineSpecial(TOKKAISEN_REC& row, const std::uint8_t* record) {
    RecordIn io(record);
    for (int p = 1; p <= kPositions; ++p) {
        const std::size_t off = 4 + 3 * static_cast<std::size_t>(p - 1);
        const int e = EventAt(p);
        if (e >= 0) {
            TOKKAISEN_REC::Slot& ev = row.EVENT[static_cast<std::size_t>(e)];
            ev.TUHOSAKI = PatternText(io.At(off));
            io.Digit(off + 1, ev.END);
        }
    }
}

void CRegDataConv::BuildMailEventFlags(int k, const TOKMAIL_REC* rows, std::uint8_t* record) {
    RecordOut io(record);
    io.Start(text::StrPrintf("%04d", 6000 + k));
    for (int band = 0; band < 5; ++band) {
        const std::size_t off = 4 + 21 * static_cast<std::size_t>(band);
        // Record k covers positions 5k - 4 to 5k, so k = 1 covers 1-5 and k = 6 covers 26-30. Each
        // position has a 21-byte band: one digit per mail row, then a blank at 20. That layout
        // leaves room for at most 20 rows.
        const int e = EventAt(5 * k - 4 + band);
        if (e >= 0) {
            for (std::size_t r = 0; r < CTokMailTable::kMaxRecords; ++r) {
                io.Digit(off + r, rows[r].TUHOSAKI[static_cast<std::size_t>(e)]);
            }
        }
        // Only the first four bands end in a blank.
        if (band < 4) {
            io.Put(off + 20, " ");
        }
    }
}

void CRegDataConv::ParseMailEventFlags(int k, TOKMAIL_REC* rows, const std::uint8_t* record) {
    RecordIn io(record);
    for (int band = 0; band < 5; ++band) {
        const std::size_t off = 4 + 21 * static_cast<std::size_t>(band);
        // A band for position 3 or 29 is skipped, so those rows keep their flags.
        const int e = EventAt(5 * k - 4 + band);
        if (e >= 0) {
            for (std::size_t r = 0; r < CTokMailTable::kMaxRecords; ++r) {
                io.Digit(off + r, rows[r].TUHOSAKI[static_cast<std::size_t>(e)]);
            }
        }
    }
}

bool CRegDataConv::BuildOutputDestsLow(const TOKUTEI_OUT_REC& row, std::uint8_t* record) {
    return BuildOutputDests("6007", 1, 16, row, record);
}

bool CRegDataConv::BuildOutputDestsHigh(const TOKUTEI_OUT_REC& row, std::uint8_t* record) {
    return BuildOutputDests("6008", 17, kPositions, row, record);
}

void CRegDataConv::ParseOutputDestsLow(TOKUTEI_OUT_REC& row, const std::uint8_t* record) {
    ParseOutputDests(1, 16, row, record);
}

void CRegDataConv::ParseOutputDestsHigh(TOKUTEI_OUT_REC& row, const std::uint8_t* record) {
    ParseOutputDests(17, kPositions, row, record);
}
