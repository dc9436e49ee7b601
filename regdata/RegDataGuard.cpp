// Keys 7000-7127 (guard destinations, two records each) and 8000-8017 (patrol and tenant groups).
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "platform/text/Text.h"
#include "regdata/CRegDataConv.h"

using regrec::RecordIn;
using regrec::RecordOut;

namespace {

// A reference is three device characters followed by two digits.
constexpr std::size_t kOutputRefLen = 5;
// Contact numbers travel raised by 30, so contact 5 goes out as "35".
constexpr int kOutputRefRaise = 30;

// TEIJI_INT travels in two digits: kind 0 (minutes) as the number of half hours, kind 1 (days) as it is.
void PutTeijiInt(RecordOut& io, const KEIBISAKI_REC& r) {
    // Kind 0 divides by 30 and drops the remainder: "90" sends 03 and "45" sends 01, which reads
    // back as "30"; kind 1 sends "7" as 07.
    const long long value = text::AtoI(r.TEIJI_INT);
    if (r.TEIJI_INT_KIND == 0) {
        io.Dec(83, 2, value / 30);
    } else if (r.TEIJI_INT_KIND == 1) {
        io.Dec(83, 2, value);
    } else {
        io.Put(83, "__");
    }
}

std::string GetTeijiInt(const RecordIn& io, const KEIBISAKI_REC& r) {
    // The two bytes at 83-84 are read as a number, multiplied by 30 for kind 0 (03 gives "90") and
    // cut to TEIJI_INT_LEN.
    const long long n = text::AtoI(std::string_view(reinterpret_cast<const char*>(io.Data() + 83), 2));
    return text::StrPrintf("%02lld", r.TEIJI_INT_KIND == 0 ? 30 * n : n)
        .substr(0, KEIBISAKI_REC::TEIJI_INT_LEN);
}

void PutGuardTime(RecordOut& io, std::size_t off, const std::string& time) {
    // The time's number goes out as two bytes, wrapped into 16 bits.
    io.U16(off, text::WrapU16(text::AtoI(time)));
}

std::string GetGuardTime(const RecordIn& io, std::size_t off) {
    const std::uint8_t hi = io.At(off);
    const std::uint8_t lo = io.At(off + 1);
    // A zero low byte with a zero or fill high byte means no time and gives underscores; otherwise
    // 0x01 0x2C reads as 300, giving "300", and 5 gives "005", cut to GARDTIME_LEN.
    if (lo == 0 && (hi == 0 || hi == regrec::kFill)) {
        return std::string(KEIBISAKI_REC::GARDTIME_LEN, '_');
    }
    return text::StrPrintf("%03d", (hi << 8) | lo).substr(0, KEIBISAKI_REC::GARDTIME_LEN);
}

template <class Io, class Rec>
void GroupBlock(Io& io, std::size_t off, Rec& g) {
    // A block is the group name followed, at offset 16, by one byte per member area.
    io.Text(off, GRP_REC::GRP_NAME_LEN, g.GRP_NAME);
    for (std::size_t i = 0; i < GRP_REC::kMembers; ++i) {
        io.DecTextByte(off + 16 + i, g.GRP_ERIA[i]);
    }
}

void BuildGroups(const char* key, const GRP_REC* rows, std::uint8_t* record) {
    RecordOut io(record);
    io.Start(key);
    // Four groups of 25 bytes sit at 4, 29, 54 and 79, with a blank at off + 24 after each one but
    // the last.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t off = 4 + 25 * i;
        GroupBlock(io, off, rows[i]);
        if (i < 3) {
            io.Put(off + 24, " ");
        }
    }
}

void ParseGroupsAt(GRP_REC* rows, int firstNo, const std::uint8_t* record) {
    RecordIn io(record);
    for (int i = 0; i < 4; ++i) {
        GroupBlock(io, 4 + 25 * static_cast<std::size_t>(i), rows[i]);
        // Groups are numbered from one: firstNo 4 numbers the four rows 5-8.
        rows[i].GRP_NO = static_cast<std::uint8_t>(firstNo + i + 1);
    }
}

}  // namespace

bool CRegDataConv::PutOutputRef(std::uint8_t* at, const std::string& ref) {
    // An empty reference leaves the five bytes as Start set them.
    if (ref.empty()) {
        return true;
    }
    // A reference starting with '_' is copied as up to five bytes without conversion.
    if (ref.front() == '_') {
        const std::string bytes = ref.substr(0, kOutputRefLen);
        std::copy(bytes.begin(), bytes.end(), at);
        return true;
    }
    // Characters 3-4 are the contact number: "O0105" gives 5, raised to 35, and goes out as
    // "O0135"; "%-3.3s" sends the first three characters, blank-padded if shorter.
    const long long raised =
        text::AtoI(ref.size() > 3 ? std::string_view(ref).substr(3, 2) : std::string_view()) +
        kOutputRefRaise;
    // The number has two digits in the record; one that does not fit would spill into the next field.
    if (raised < 0 || raised > 99) {
        // A contact number above 69 ends here.
        return false;
    }
    const std::string out = text::StrPrintf("%-3.3s%02lld", ref.c_str(), raised);
    std::copy(out.begin(), out.end(), at);
    return true;
}

std::string CRegDataConv::GetOutputRef(const std::uint8_t* at) {
    const std::string_view bytes(reinterpret_cast<const char*>(at), kOutputRefLen);
    // A fill first byte means an unset reference, returned through FieldText.
    if (at[0] == regrec::kFill) {
        return regrec::FieldText(at, kOutputRefLen);
    }
    // A device part other than three plain characters, or a contact number below the raise (or not a
    // number), cannot name a contact: the reference is left unset. Any other device part would not go back
    // to the terminal as the same five bytes.
    const bool plainDevice = std::all_of(at, at + 3, [](std::uint8_t c) { return c > ' ' && c < 0x7F; });
    // A missing or non-numeric pair reads as -1 and so ends below zero; "O0135" gives "O0105",
    // while "O0125" gives -5 and an unset reference.
    const long long number = RecordIn(at).Dec(3, 2, -1) - kOutputRefRaise;
    if (!plainDevice || number < 0) {
        return std::string(kOutputRefLen, '_');
    }
    return std::string(bytes.substr(0, 3)) + text::StrPrintf("%02lld", number);
}

void CRegDataConv::BuildGuardDestA(int key, const KEIBISAKI_REC& r, std::uint8_t* record) {
    RecordOut io(record);
    io.Start(text::StrPrintf("%04d", key));
    io.Text(4, 8, r.TERM_ID, regrec::Empty::Fill, regrec::Pad::Keep);
    io.Text(12, 4, r.TENANTO_ID, regrec::Empty::Fill, regrec::Pad::Keep);
    io.Digit(16, r.KEIBISAKI_KBN);
    io.Text(17, 40, r.KEIBISAKI_NAME);
    io.Text(57, 24, r.KEIBISAKI_RNAME);
    io.Plus47(81, r.TEIJIKANSI_UMU);
    io.Digit(82, r.TEIJI_INT_KIND);
    PutTeijiInt(io, r);
    // The start and stop times take two bytes each, at 85 and 87.
    PutGuardTime(io, 85, r.START_GARDTIME);
    PutGuardTime(io, 87, r.STOP_GARDTIME);
}

void CRegDataConv::ParseGuardDestA(KEIBISAKI_REC& r, const std::uint8_t* record) {
    RecordIn io(record);
    io.Text(4, 8, r.TERM_ID);
    io.Text(12, 4, r.TENANTO_ID);
    io.Digit(16, r.KEIBISAKI_KBN);
    io.Text(17, 40, r.KEIBISAKI_NAME);
    io.Text(57, 24, r.KEIBISAKI_RNAME);
    io.Plus47(81, r.TEIJIKANSI_UMU);
    io.Digit(82, r.TEIJI_INT_KIND);
    // The interval is read after TEIJI_INT_KIND at 82 because its scaling depends on that kind.
    r.TEIJI_INT = GetTeijiInt(io, r);
    r.START_GARDTIME = GetGuardTime(io, 85);
    r.STOP_GARDTIME = GetGuardTime(io, 87);
}

bool CRegDataConv::BuildGuardDestB(int key, const KEIBISAKI_REC& r, std::uint8_t* record) {
    RecordOut io(record);
    io.Start(text::StrPrintf("%04d", key));
    for (std::size_t i = 0; i < KEIBISAKI_REC::kKyoyuEria; ++i) {
        io.Digit(4 + i, r.KYOYU_ERIA[i]);
    }
    for (std::size_t i = 0; i < KEIBISAKI_REC::kKeibiOutputs; ++i) {
        // References take five bytes each from byte 68; the first one that cannot be sent fails
        // the record.
        if (!PutOutputRef(record + 68 + kOutputRefLen * i, r.KEIBI_OUTPUT[i])) {
            return false;
        }
    }
    return true;
}

void CRegDataConv::ParseGuardDestB(KEIBISAKI_REC& r, const std::uint8_t* record) {
    RecordIn io(record);
    for (std::size_t i = 0; i < KEIBISAKI_REC::kKyoyuEria; ++i) {
        io.Digit(4 + i, r.KYOYU_ERIA[i]);
    }
    for (std::size_t i = 0; i < KEIBISAKI_REC::kKeibiOutputs; ++i) {
        r.KEIBI_OUTPUT[i] = GetOutputRef(record + 68 + kOutputRefLen * i);
    }
}

void CRegDataConv::BuildPatrolGroupsLow(const GRP_REC* rows, std::uint8_t* record) {
    BuildGroups("8000", rows, record);
}

void CRegDataConv::BuildPatrolGroupsHigh(const GRP_REC* rows, std::uint8_t* record) {
    // The high record sends rows 4-7 under key 8001.
    BuildGroups("8001", rows + 4, record);
}

void CRegDataConv::BuildTenantGroups(int key, int first, const GRP_REC* rows, std::uint8_t* record) {
    BuildGroups(text::StrPrintf("%04d", key).c_str(), rows + first, record);
}

void CRegDataConv::ParsePatrolGroups(int high, GRP_REC* rows, const std::uint8_t* record) {
    // high 0 fills rows 0-3 numbered 1-4; high 1 fills rows 4-7 numbered 5-8.
    ParseGroupsAt(rows + 4 * high, 4 * high, record);
}

void CRegDataConv::ParseTenantGroups(int first, GRP_REC* rows, const std::uint8_t* record) {
    ParseGroupsAt(rows + first, first, record);
}

namespace {

// The eight text settings that ride in keys 7011-7026, two pieces of 20 bytes each.
constexpr std::array<std::string MAIL_REC::*, 8> kMailTexts = {
    &MAIL_REC::MYMAILADDRESS,  &MAIL_REC::DIGEST_STR,      &MAIL_REC::RCVSRV_NAME,
    &MAIL_REC::RCVSRV_ACCOUNT, &MAIL_REC::RCVSRV_PASSWORD, &MAIL_REC::SNDSRV_NAME,
    &MAIL_REC::SNDSRV_ACCOUNT, &MAIL_REC::SNDSRV_PASSWORD};
constexpr std::size_t kPiece = 20;
constexpr std::size_t kPieceAt = 92;

bool IsSkippedPiece(const std::uint8_t* record) {
    // A piece whose 20 bytes from 92 are all fill carries nothing, and parsing then leaves the
    // mail record as it was.
    for (std::size_t i = 0; i < kPiece; ++i) {
        if (record[kPieceAt + i] != regrec::kFill) {
            return false;
        }
    }
    return true;
}

template <class Io, class Rec>
void MailFlags(Io& io, Rec& m) {
    // The flags use bytes 92-111, the same bytes the text pieces use in their own records;
    // building puts the character '0' at 93, 99 and 104-107.
    io.Digit(92, m.MAIL_UMU);
    io.Put(93, "0");
    // The DNS address takes bytes 94-97, and the two port numbers take two bytes each at 108 and
    // 110.
    io.Quad(94, m.DNSADDRESS);
    io.Digit(98, m.POP_BEFORE_SMTP);
    io.Put(99, "0");
    io.Digit(100, m.SMTP_LOGIN);
    io.Digit(101, m.SMTP_PLAIN);
    io.Digit(102, m.SMTP_CRAM);
    io.Digit(103, m.SMTP_DIGEST);
    io.Put(104, "0000");
    io.U16(108, m.RCVSRV_PORTNO);
    io.U16(110, m.SNDSRV_PORTNO);
}

}  // namespace

void CRegDataConv::BuildMailFlags(const MAIL_REC& mail, std::uint8_t* record) {
    RecordOut io(record);
    MailFlags(io, mail);
}

void CRegDataConv::ParseMailFlags(MAIL_REC& mail, const std::uint8_t* record) {
    if (IsSkippedPiece(record)) {
        return;
    }
    RecordIn io(record);
    MailFlags(io, mail);
}

// Piece i (0-15) of key 7011 + i: text i / 2, bytes 1-20 or 21-40 of its CP932 form. A piece with no text
// (an empty field, or the second half of a text of 20 bytes or less) travels as blanks.
void CRegDataConv::BuildMailText(int piece, const MAIL_REC& mail, std::uint8_t* record) {
    // Piece 5 is text 2 (RCVSRV_NAME), bytes 21-40; a 25-byte text gives that piece 5 bytes
    // followed by 15 zero bytes.
    const std::string bytes =
        regrec::TextBytes(mail.*kMailTexts[static_cast<std::size_t>(piece / 2)], MAIL_REC::TEXT_LEN);
    std::uint8_t* at = record + kPieceAt;
    const std::size_t from = kPiece * static_cast<std::size_t>(piece % 2);
    const std::string part = from < bytes.size() ? bytes.substr(from, kPiece) : std::string();
    if (part.empty()) {
        std::fill(at, at + kPiece, regrec::kBlank);
        return;
    }
    // The zero fill comes first so a short part is followed by zeros rather than by what the
    // buffer held.
    std::fill(at, at + kPiece, std::uint8_t{0});
    std::copy(part.begin(), part.end(), at);
}

void CRegDataConv::ParseMailText(int piece, MAIL_REC& mail, const std::uint8_t* record) {
    if (IsSkippedPiece(record)) {
        return;
    }
    const auto* at = reinterpret_cast<const char*>(record + kPieceAt);
    // The part ends at the first NUL within the 20 bytes and loses its trailing blanks, so an
    // all-blank piece adds nothing.
    const std::string part(text::TrimRight(std::string_view(at, ::strnlen(at, kPiece))));
    if (part.empty()) {
        return;
    }
    // The pieces are laid into the field's 40 bytes as the terminal keeps them, in whatever order they
    // arrive; FinishMailTexts reads the texts out of those bytes once every record has been seen.
    std::string& field = mail.*kMailTexts[static_cast<std::size_t>(piece / 2)];
    // A field that is not yet TEXT_LEN long still holds plain text: it is converted to CP932 and
    // zero-padded once, and every later piece lands in place.
    if (field.size() != MAIL_REC::TEXT_LEN) {
        field = text::ToCp932(field);
        field.resize(MAIL_REC::TEXT_LEN, '\0');
    }
    // An even piece lands at offset 0, an odd one at offset 20.
    field.replace(kPiece * static_cast<std::size_t>(piece % 2), part.size(), part);
}

void CRegDataConv::FinishMailTexts(MAIL_REC& mail) {
    for (std::string MAIL_REC::*member : kMailTexts) {
        std::string& field = mail.*member;
        // Only fields exactly TEXT_LEN bytes long are read out through FieldText; the others keep
        // their value.
        if (field.size() == MAIL_REC::TEXT_LEN) {
            field =
                regrec::FieldText(reinterpret_cast<const std::uint8_t*>(field.data()), MAIL_REC::TEXT_LEN);
        }
    }
}
