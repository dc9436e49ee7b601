// Input channels (keys 9000-9014 for the terminal's own, b000-f059 for the input expansion devices) and
// output contacts (g000-g002 own, i000-i059 of the input expansion devices, j000-j149 of the output expansion
// devices), and the writers that store the received channels of one device.
#include <algorithm>
#include <array>
#include <string>

#include "core/AppState.h"
#include "platform/text/Text.h"
#include "regdata/CRegDataConv.h"

using regrec::Empty;
using regrec::Pad;
using regrec::RecordIn;
using regrec::RecordOut;

namespace {

// The byte that carries each detection time; entries 16-20 are 0x00.
constexpr std::array<std::uint8_t, 21> kDetectionCodes = {
    0x00, 0x01, '#', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'Q', 'U', 'a', 0, 0, 0, 0, 0};

// A name counts as present unless regrec::IsUnset reports it unset; that decides whether bytes 4-8
// carry the channel ID and, for an own channel, what byte 9 holds.
bool HasName(const std::string& name) {
    return !regrec::IsUnset(name);
}

// Only PcMode 1 and 3 send the three signal codes; in any other mode bytes 85-92 stay as Start
// left them.
bool SignalsTravel() {
    return Settings.PcMode == 1 || Settings.PcMode == 3;
}

// Bytes 4-8: device letter, device number and channel, or '_' for a channel without a name.
void PutChannelId(RecordOut& io, char letter, const std::string& device, std::uint8_t chid, bool named) {
    // An unnamed channel leaves bytes 4-8 as Start set them.
    if (!named) {
        return;
    }
    io.Put(4, std::string(1, letter));
    // The letter replaces the ID's first character, so device "I03" goes out as "I03" and chid 5
    // as "05" at bytes 7-8; an ID of one character or none sends the fill instead of the two
    // digits.
    io.Text(5, 2, device.size() > 1 ? device.substr(1, 2) : std::string(), Empty::Fill, Pad::Keep);
    io.Dec(7, 2, chid);
}

void GetChannelId(const RecordIn& io, std::string& device, std::uint8_t& chid) {
    // Bytes 4-6 come back as one three-character ID such as "I03"; a fill byte at 7 means no
    // channel number and reads as 0.
    device = regrec::FieldText(io.Data() + 4, 3);
    chid = io.At(7) == regrec::kFill ? 0 : static_cast<std::uint8_t>(io.Dec(7, 2));
}

void PutSignal(RecordOut& io, std::size_t off, std::size_t width, const std::string& code) {
    if (SignalsTravel()) {
        io.Text(off, width, code, Empty::Fill, Pad::Keep);
    }
}

}  // namespace

bool CRegDataConv::BuildInput(std::string_view key, char letter, const INPUTDEV_REC& r,
                              std::uint8_t* record) {
    RecordOut io(record);
    io.Start(key);
    const bool named = HasName(r.SENCER_NAME);
    PutChannelId(io, letter, r.SOUCHI_ID, r.CHID, named);
    // An unnamed own channel ('T') sends the byte 0x01 at 9 whatever ERIANO holds; otherwise a
    // leading '_' goes out as is and any other value goes through DecTextByte.
    if (letter == 'T' && !named) {
        io.Byte(9, 0x01);
    } else if (!r.ERIANO.empty() && r.ERIANO.front() == '_') {
        io.Put(9, "_");
    } else {
        io.DecTextByte(9, r.ERIANO);
    }
    io.Text(10, 24, r.SENCER_NAME, Empty::FillIfUnset);
    io.Digit(34, r.SENCER_KEITAI);
    // Times of 16 and above have no code here and go out as 0.
    io.Byte(35, r.KENCHI_JIKAN < 16 ? kDetectionCodes[r.KENCHI_JIKAN] : 0);
    io.Digit(36, r.INPUT_KIND);
    io.Digit(37, r.HASSEIFUKKYU_UMU);
    // The four destination flags add up over '0': A and E set give '0' + 9, i.e. '9'; all four
    // give '0' + 15.
    io.Byte(38, '0' + (r.TUHOSAKI_A == 1 ? 8 : 0) + (r.TUHOSAKI_B == 1 ? 4 : 0) +
                    (r.TUHOSAKI_C == 1 ? 2 : 0) + (r.TUHOSAKI_E == 1 ? 1 : 0));
    io.Digit(39, r.ENDFORM);
    io.Digit(40, r.HAPPO);
    io.Digit(41, r.TUWA_USEN);
    for (std::size_t i = 0; i < INPUTDEV_REC::kMailSend; ++i) {
        io.Digit(42 + i, r.MAIL_SEND[i]);
    }
    io.Plus47(62, r.MIDOSA_KIND);
    // The two time digits at 63-64 are written only for a non-zero kind; parsing reads them only
    // when byte 62 is not the fill byte.
    if (r.MIDOSA_KIND != 0) {
        io.Dec(63, 2, r.MIDOSA_JIKAN);
    }
    // Each output reference takes five bytes (65-69, 70-74); one whose raised contact number
    // passes 99 makes the build return false.
    if (!PutOutputRef(record + 65, r.KEIHO_OUT1) || !PutOutputRef(record + 70, r.KEIHO_OUT2)) {
        return false;
    }
    io.Plus47(80, r.ANSER_MKBRK);
    // Only the low byte of the wait time fits the record.
    io.Byte(81, r.ANSER_WAITTIME & 0xFF);
    io.Digit(82, r.KEIHO_STOP1);
    io.Digit(83, r.KEIHO_STOP2);
    PutSignal(io, 85, 3, r.HASSEI_SINGO);
    PutSignal(io, 88, 3, r.FUKKYU_SINGO);
    PutSignal(io, 91, 2, r.SUB_SINGO);
    return true;
}

bool CRegDataConv::BuildOwnInput(int key, const INPUTDEV_REC& row, std::uint8_t* record) {
    // Own channels send the numeric key as four digits, e.g. 9003 as "9003", under the letter 'T'.
    return BuildInput(text::StrPrintf("%04d", key), 'T', row, record);
}

bool CRegDataConv::BuildExpansionInput(std::string_view key, const INPUTDEV_REC& row, std::uint8_t* record) {
    return BuildInput(key, 'I', row, record);
}

void CRegDataConv::ParseInputChannel(INPUTDEV_REC& r, const std::uint8_t* record) {
    RecordIn io(record);
    GetChannelId(io, r.SOUCHI_ID, r.CHID);
    r.ERIANO = RecordIn::Dec2(io.At(9));
    io.Text(10, 24, r.SENCER_NAME);
    io.Digit(34, r.SENCER_KEITAI);
    // The stored byte maps back to the index of its first equal entry, so 0x00 reads as index 0,
    // and a byte found in no entry also reads as 0.
    const auto* code = std::find(kDetectionCodes.begin(), kDetectionCodes.end(), io.At(35));
    r.KENCHI_JIKAN =
        code == kDetectionCodes.end() ? 0 : static_cast<std::uint8_t>(code - kDetectionCodes.begin());
    io.Digit(36, r.INPUT_KIND);
    io.Digit(37, r.HASSEIFUKKYU_UMU);
    // The flags come from the low four bits; '0' has none of them set, so '9' reads back as A and
    // E.
    const std::uint8_t dests = io.At(38);
    r.TUHOSAKI_A = (dests & 8) != 0 ? 1 : 0;
    r.TUHOSAKI_B = (dests & 4) != 0 ? 1 : 0;
    r.TUHOSAKI_C = (dests & 2) != 0 ? 1 : 0;
    r.TUHOSAKI_E = (dests & 1) != 0 ? 1 : 0;
    io.Digit(39, r.ENDFORM);
    io.Digit(40, r.HAPPO);
    io.Digit(41, r.TUWA_USEN);
    for (std::size_t i = 0; i < INPUTDEV_REC::kMailSend; ++i) {
        io.Digit(42 + i, r.MAIL_SEND[i]);
    }
    io.Plus47(62, r.MIDOSA_KIND);
    r.MIDOSA_JIKAN = io.At(62) == regrec::kFill ? 0 : static_cast<std::uint8_t>(io.Dec(63, 2));
    r.KEIHO_OUT1 = GetOutputRef(record + 65);
    r.KEIHO_OUT2 = GetOutputRef(record + 70);
    // ANSER_OUT is not taken from the record but reset to OUT_LEN underscores, and byte 80 is not
    // read back.
    r.ANSER_OUT = std::string(INPUTDEV_REC::OUT_LEN, '_');
    io.Byte(81, r.ANSER_WAITTIME);
    io.Digit(82, r.KEIHO_STOP1);
    io.Digit(83, r.KEIHO_STOP2);
    io.Text(85, 3, r.HASSEI_SINGO);
    io.Text(88, 3, r.FUKKYU_SINGO);
    io.Text(91, 2, r.SUB_SINGO);
}

void CRegDataConv::BuildOutputContact(int kind, std::string_view key, const OUTPUTDEV_REC& r,
                                      std::uint8_t* record) {
    RecordOut io(record);
    io.Start(key);
    // Kinds 0, 1 and 2 give the letters 'T', 'I' and 'O'; a kind outside that range is clamped, so
    // -1 gives 'T' and 5 gives 'O'.
    PutChannelId(io, "TIO"[std::clamp(kind, 0, 2)], r.SOUCHI_ID, r.CHID, HasName(r.SETTEN_NAME));
    io.Text(9, 24, r.SETTEN_NAME, Empty::FillIfUnset);
    io.Byte(33, r.OUTPUT_METHOD);
    // The pulse time keeps its low seven bits and the top bit marks PALSTIME_KIND 1: time 10 of
    // kind 1 gives 0x8A.
    io.Byte(34, (r.PALSTIME & 0x7F) | (r.PALSTIME_KIND == 1 ? 0x80 : 0));
    io.Digit(35, r.OUTPUT_MKBRK);
    io.Plus47(36, r.OUTPUT_FACTOR);
    io.Plus47(37, r.OUTPUT_STOP_FACTOR);
    io.Put(38, std::string(28, '\0'));  // the output times are not sent
}

void CRegDataConv::ParseOutputContact(OUTPUTDEV_REC& r, const std::uint8_t* record) {
    RecordIn io(record);
    GetChannelId(io, r.SOUCHI_ID, r.CHID);
    io.Text(9, 24, r.SETTEN_NAME);
    io.Byte(33, r.OUTPUT_METHOD);
    const std::uint8_t pulse = io.At(34);
    // A zero byte leaves both pulse fields as the caller had them.
    if (pulse != 0) {
        r.PALSTIME_KIND = pulse >> 7;
        r.PALSTIME = pulse & 0x7F;
    }
    io.Digit(35, r.OUTPUT_MKBRK);
    io.Plus47(36, r.OUTPUT_FACTOR);
    io.Plus47(37, r.OUTPUT_STOP_FACTOR);
    // The two output times are read from 38-51 and 52-65 although the build sends zeros there.
    io.Text(38, 14, r.OUTPUT_TIME);
    io.Text(52, 14, r.OUTPUT_STOP_TIME);
}

namespace {

// Stores the received channels of one device and a default row for each channel number that did not
// arrive. A record that names no channel of the device (unnamed, '_', or device and channel bytes that are
// not the device's ID and one of its channel numbers) is no channel, so the device keeps exactly its `count`
// channels. `table` is CInputDevTable or COutputDevTable.
template <class Table, class Rec>
int WriteDevice(const Table& table, std::string_view termId, std::string_view device, Rec* rows, int count,
                const std::string& now) {
    // Slot ch is set once channel ch has been written; index 0 is never used and 30 is the highest
    // channel that fits.
    std::array<bool, 31> received{};
    for (int i = 0; i < count; ++i) {
        Rec& r = rows[i];
        // Every row is stamped with the terminal ID and the time, including rows that are then
        // skipped.
        r.TERM_ID = termId;
        r.UPDATE = now;
        r.READDATE = now;
        if (r.SOUCHI_ID != device || r.CHID < 1 || r.CHID > count) {
            continue;
        }
        // The first write that does not return 1 ends the call with 0; rows written before it are
        // not undone here.
        if (table.WriteRecord(&r) != 1) {
            return 0;
        }
        received[r.CHID] = true;
    }
    for (int ch = 1; ch <= count; ++ch) {
        if (received[static_cast<std::size_t>(ch)]) {
            continue;
        }
        // A channel that did not arrive is written from the table's initial record with only its
        // key and times set.
        Rec r;
        table.InitRecord(&r);
        r.TERM_ID = termId;
        r.SOUCHI_ID = device;
        r.CHID = static_cast<std::uint8_t>(ch);
        r.UPDATE = now;
        r.READDATE = now;
        if (table.WriteRecord(&r) != 1) {
            return 0;
        }
    }
    return 1;
}

}  // namespace

int CRegDataConv::WriteDeviceInputs(std::string_view termId, std::string_view device, INPUTDEV_REC* rows,
                                    const std::string& now) {
    // rows must hold kDeviceChannels records.
    return WriteDevice(CInputDevTable(), termId, device, rows,
                       static_cast<int>(CInputDevTable::kDeviceChannels), now);
}

int CRegDataConv::WriteDeviceOutputs(int count, std::string_view termId, std::string_view device,
                                     OUTPUTDEV_REC* rows, const std::string& now) {
    // The cap of 30 keeps every accepted CHID within the 31 slots of the received array; a count
    // of 0 or less writes nothing and returns 1.
    return WriteDevice(COutputDevTable(), termId, device, rows, std::min(count, 30), now);
}
