// Keys p000 (card counts), q-t (customer cards), u (patrol and master cards), v (maintenance cards) and w
// (unlock PINs).
#include <algorithm>
#include <array>
#include <string>

#include "core/AppState.h"
#include "platform/text/Text.h"
#include "regdata/CRegDataConv.h"
#include "regdata/CardHex.h"

using regrec::Empty;
using regrec::Pad;
using regrec::RecordIn;
using regrec::RecordOut;

namespace {

bool CardRegNoTravels() {
    // The card registration number travels only in modes 2 and 3, at bytes 108-111 of a customer
    // card record.
    return Settings.PcMode == 2 || Settings.PcMode == 3;
}

// A card text: zero-padded, '_' when unset; read back, a field of only '_' is empty.
void CardText(RecordOut& io, std::size_t off, std::size_t width, const std::string& t, Pad pad = Pad::Zero) {
    // Both overloads take the same arguments, so CustomerCard and StaffCard call CardText the same
    // way in either direction; reading ignores the Pad argument.
    io.Text(off, width, t, Empty::FillIfUnset, pad);
}
void CardText(RecordIn& io, std::size_t off, std::size_t width, std::string& t, Pad = Pad::Zero) {
    io.Text(off, width, t);
    if (regrec::IsUnset(t)) {
        t.clear();
    }
}

// Serial number: four bytes; the decoded "no serial" values come back as eight '_'.
void Serial(RecordOut& io, std::size_t off, const std::string& serial) {
    std::array<std::uint8_t, 4> bytes{};
    HexToBytes4(serial, bytes);
    io.Raw(off, bytes);
}
void Serial(RecordIn& io, std::size_t off, std::string& serial) {
    const std::string hex = BytesToHex8(std::span<const std::uint8_t, 4>(io.Data() + off, 4));
    serial = (hex == "00000000" || hex == "FFFFFFFF" || hex == "5F5F5F5F") ? std::string(8, '_') : hex;
}

void Id18(RecordOut& io, std::size_t off, const std::string& id) {
    // An unset ID goes out as nine '_' bytes rather than through HexToBytes9. Read back, those
    // bytes, and also all-zero or all-F bytes, become eighteen '_'.
    if (regrec::IsUnset(id)) {
        io.Put(off, "_________");
        return;
    }
    std::array<std::uint8_t, 9> bytes{};
    HexToBytes9(id, bytes);
    io.Raw(off, bytes);
}
void Id18(RecordIn& io, std::size_t off, std::string& id) {
    const std::string hex = BytesToHex18(std::span<const std::uint8_t, 9>(io.Data() + off, 9));
    id = (hex == std::string(18, '0') || hex == std::string(18, 'F') || hex == "5F5F5F5F5F5F5F5F5F")
             ? std::string(18, '_')
             : hex;
}

// A count in `width` digits; 0 leaves '_', and a received '_' is 0.
template <class T>
void Count(RecordOut& io, std::size_t off, std::size_t width, const T& n) {
    if (n != 0) {
        io.Dec(off, width, n);
    }
}
template <class T>
void Count(RecordIn& io, std::size_t off, std::size_t width, T& n) {
    n = io.At(off) == regrec::kFill ? T{} : static_cast<T>(io.Dec(off, width));
}

template <class Io, class Rec>
void CardCount(Io& io, Rec& r) {
    // Bytes 4-7 hold the customer card count, 8-11 the patrol count and 12-13 the maintenance
    // count.
    Count(io, 4, 4, r.KOKYAKU_CNT);
    Count(io, 8, 4, r.JYUNKAI_CNT);
    Count(io, 12, 2, r.HOSYU_CNT);
}

template <class Io, class Rec>
void CustomerCard(Io& io, Rec& c) {
    Serial(io, 4, c.SERIAL_NO);
    CardText(io, 8, 16, c.CARD_NAME);
    CardText(io, 24, 8, c.ANSHO_NO);
    for (std::size_t i = 0; i < KOKYAKU_CARD_REC::kEriaCh; ++i) {
        if constexpr (Io::kBuilding) {
            // Each area channel is one character from byte 32 on. Any nonzero value is sent as
            // '1', and on reading anything but '0' counts as set.
            io.Put(32 + i, c.ERIA_CH[i] == 0 ? "0" : "1");
        } else {
            c.ERIA_CH[i] = io.At(32 + i) == '0' ? 0 : 1;
        }
    }
    // The personal code is kept as given rather than zero-padded, in the three bytes just before
    // the 18-digit ID at 99-107.
    CardText(io, 96, 3, c.PERSONAL_CODE, Pad::Keep);
    Id18(io, 99, c.ID_18KETA);
    if constexpr (Io::kBuilding) {
        if (CardRegNoTravels()) {
            io.Dec(108, 4, c.CARDREG_NO);
        }
    } else {
        // The number is reset first, so a mode that does not carry it leaves 0 rather than a stale
        // value.
        c.CARDREG_NO = 0;
        if (CardRegNoTravels()) {
            std::string digits(reinterpret_cast<const char*>(io.Data() + 108), 4);
            // Underscores are dropped before conversion, so "__42" is converted as "42".
            std::erase(digits, '_');
            c.CARDREG_NO = static_cast<std::int32_t>(regrec::DecValue(digits));
        }
    }
}

// One card of a u or v record: serial, name and PIN at `off`, the rest at `tail`.
template <class Io, class Rec>
void StaffCard(Io& io, std::size_t off, std::size_t tail, Rec& c, bool patrol) {
    // Card 1 sits at offset 4 with its code and ID at 84-95, and card 2 at 44 with its code and ID
    // at 96-107. The PINs therefore land at 24 and 64, the positions RecordSecrets lists for keys
    // u and v.
    Serial(io, off, c.SERIAL_NO);
    CardText(io, off + 4, 16, c.CARD_NAME);
    CardText(io, off + 20, 8, c.ANSHO_NO);
    for (std::size_t i = 0; i < JYUNKAI_CARD_REC::kEriaGrp; ++i) {
        io.Byte(off + 28 + i, c.ERIA_GRP[i]);
    }
    if constexpr (Io::kBuilding) {
        // Only patrol cards carry a kind, so maintenance cards send '_'. Parsing reads the byte
        // back with Digit whatever it holds.
        io.Put(off + 36, patrol ? (c.CARD_KIND == 0 ? "0" : "1") : "_");
    } else {
        io.Digit(off + 36, c.CARD_KIND);
    }
    CardText(io, tail, 3, c.PERSONAL_CODE, Pad::Keep);
    Id18(io, tail + 3, c.ID_18KETA);
}

void BuildStaffCards(std::string_view key, const JYUNKAI_CARD_REC* cards, std::uint8_t* record, int count,
                     bool patrol) {
    RecordOut io(record);
    io.Start(key);
    // With a count of 1 or less, the second slot is written from a default-constructed card.
    const JYUNKAI_CARD_REC empty{};
    StaffCard(io, 4, 84, cards[0], patrol);
    StaffCard(io, 44, 96, count > 1 ? cards[1] : empty, patrol);
}

template <class Io, class Rec>
void UnlockPins(Io& io, Rec& r) {
    // The PIN at bytes 4-11 is the field RecordSecrets lists for key w.
    io.Text(4, 8, r.ANSHO_NO, Empty::FillIfUnset);
    io.Text(12, 16, r.NAME, Empty::FillIfUnset);
    for (std::size_t i = 0; i < KAIJYOANSHO_REC::kDevices; ++i) {
        io.Digit(28 + i, r.DEVICE[i]);
    }
}

}  // namespace

void CRegDataConv::BuildCardCount(const CARDCOUNT_REC& row, std::uint8_t* record) {
    RecordOut io(record);
    // The card-count record always uses key p000, while the card builders take their key from the
    // caller.
    io.Start("p000");
    CardCount(io, row);
}

void CRegDataConv::ParseCardCount(CARDCOUNT_REC& row, const std::uint8_t* record) {
    RecordIn io(record);
    CardCount(io, row);
}

void CRegDataConv::BuildCustomerCard(std::string_view key, const KOKYAKU_CARD_REC& card,
                                     std::uint8_t* record) {
    RecordOut io(record);
    io.Start(key);
    CustomerCard(io, card);
}

void CRegDataConv::ParseCustomerCard(KOKYAKU_CARD_REC& card, const std::uint8_t* record) {
    RecordIn io(record);
    CustomerCard(io, card);
}

void CRegDataConv::BuildPatrolCards(std::string_view key, const JYUNKAI_CARD_REC* cards, std::uint8_t* record,
                                    int count) {
    BuildStaffCards(key, cards, record, count, true);
}

void CRegDataConv::BuildMaintCards(std::string_view key, const HOSYU_CARD_REC* cards, std::uint8_t* record,
                                   int count) {
    BuildStaffCards(key, cards, record, count, false);
}

void CRegDataConv::ParseStaffCards(JYUNKAI_CARD_REC* cards, const std::uint8_t* record) {
    RecordIn io(record);
    // Both slots are always parsed, and the patrol flag has no effect when reading, so maintenance
    // records go through the same path.
    StaffCard(io, 4, 84, cards[0], true);
    StaffCard(io, 44, 96, cards[1], true);
}

void CRegDataConv::BuildUnlockPins(std::string_view key, const KAIJYOANSHO_REC& row, std::uint8_t* record) {
    RecordOut io(record);
    io.Start(key);
    UnlockPins(io, row);
}

void CRegDataConv::ParseUnlockPins(KAIJYOANSHO_REC& row, const std::uint8_t* record) {
    RecordIn io(record);
    UnlockPins(io, row);
}
