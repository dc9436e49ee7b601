/*
 * Plays the reader: Answer takes one command frame and returns the reply frame, or nothing when
 * the reader stays silent. A key made of the header byte and the command byte (byte 4) picks a
 * canned body first, then a built-in handler. The handlers read and change the carrier flag, the
 * card type, the timeout and the lists of placed FeliCa and Type A cards. Each reply built by
 * Answer or StatusReply is kept as the last reply, which a resend request gets back unchanged.
 */
#include "tools/cardsim/ReaderModel.h"

#include <algorithm>

#include "platform/text/Text.h"

namespace cardsim {
namespace {

// The status word closing each answer body; kNoCard takes its place when no fitting card is there.
constexpr std::uint16_t kOkWord = 0x9000;

// Header in the high byte: Key(0x4D, 0x51) is 0x4D51.
constexpr std::uint16_t Key(std::uint8_t header, std::uint8_t command) {
    return static_cast<std::uint16_t>((header << 8) | command);
}

void AppendWord(Bytes& b, std::uint16_t w) {
    b.push_back(static_cast<std::uint8_t>(w >> 8));
    b.push_back(static_cast<std::uint8_t>(w));
}

// A byte of a frame; 0 beyond its end (a short frame must not take the reader down).
std::uint8_t At(const Bytes& frame, std::size_t i) {
    return i < frame.size() ? frame[i] : 0;
}

Bytes StatusOnly(std::uint16_t word) {
    Bytes b;
    AppendWord(b, word);
    return b;
}

}  // namespace

std::uint8_t Xor(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < count; ++i) {
        x ^= bytes[i];
    }
    return x;
}

// Frame layout is status, body length (big-endian), body, then the XOR of all bytes before it;
// status 0 with body 90 00 gives 00 00 02 90 00 92.
Bytes MakeReply(std::uint8_t status, const Bytes& body) {
    Bytes r{status, static_cast<std::uint8_t>(body.size() >> 8), static_cast<std::uint8_t>(body.size())};
    // One allocation for the body and the check byte (and GCC 12 at -O3 warns wrongly of the insert's move
    // into a grown buffer).
    r.reserve(r.size() + body.size() + 1);
    r.insert(r.end(), body.begin(), body.end());
    r.push_back(Xor(r.data(), r.size()));
    return r;
}

ReaderModel::ReaderModel() {
    // The reader's self-check and restart are answered late or never: silence unless a test says otherwise.
    canned_[Key(0x40, 0xF1)] = std::nullopt;
    canned_[Key(0x4C, 0x81)] = std::nullopt;
    // Reader information: a model code and a firmware version.
    canned_[Key(0x40, 0x03)] = Bytes{0x51, 0x53, 0x01, 0x00, 0x90, 0x00};
}

std::optional<Bytes> ReaderModel::Answer(const Bytes& frame) {
    // A 4-byte frame with head 0x80 is a resend request: the last reply goes out again without
    // being rebuilt.
    if (frame.size() == 4 && frame[0] == 0x80) {
        return lastReply_;
    }
    const std::optional<Bytes> body = Body(frame);
    // Silence leaves the last reply as it was, so a later resend repeats the answer before it.
    if (!body) {
        return std::nullopt;
    }
    lastReply_ = MakeReply(0, *body);
    return lastReply_;
}

Bytes ReaderModel::StatusReply(std::uint8_t status) {
    lastReply_ = MakeReply(status, {});
    return lastReply_;
}

std::optional<Bytes> ReaderModel::Body(const Bytes& frame) {
    const std::uint8_t header = At(frame, 0);
    const std::uint8_t command = At(frame, 4);
    const std::uint8_t p1 = At(frame, 5);
    const std::uint8_t p2 = At(frame, 6);
    // A canned body wins over the built-in handler for the same key, so a test can replace any
    // answer.
    if (const auto canned = canned_.find(Key(header, command)); canned != canned_.end()) {
        return canned->second;
    }
    switch (Key(header, command)) {
        case Key(0x40, 0x01):
            // Clears the carrier and card type, so polling finds no card until both are set again.
            carrier_ = false;
            cardTypeP1_ = 0;
            cardTypeP2_ = 0;
            cardTimeout_ = 20;
            return StatusOnly(kOkWord);
        case Key(0x40, 0x05):
            return Bytes{cardTypeP1_, cardTypeP2_, 0x90, 0x00};
        case Key(0x40, 0x11):
            // The carrier is on only when P1 is exactly 1; any other value turns it off.
            carrier_ = p1 == 1;
            return StatusOnly(kOkWord);
        case Key(0x40, 0x13):
            cardTypeP1_ = p1;
            cardTypeP2_ = p2;
            return StatusOnly(kOkWord);
        case Key(0x4C, 0xA7):
            cardTimeout_ = static_cast<std::uint16_t>((At(frame, 8) << 8) | At(frame, 9));
            return StatusOnly(kOkWord);
        case Key(0x4D, 0x51):
            return Polling(frame);
        case Key(0x4D, 0x59):
            return ReadWithoutEncryption(frame);
        case Key(0x4D, 0x41):
        case Key(0x4D, 0x49):
            return StatusOnly(TypeAReady() ? kOkWord : kNoCard);
        case Key(0x4D, 0x43):
            return TypeASelect();
        default:
            return StatusOnly(kOkWord);
    }
}

Bytes ReaderModel::Polling(const Bytes& frame) const {
    // Data: length 3, system code (big-endian), time slot.
    const std::uint16_t system = static_cast<std::uint16_t>((At(frame, 8) << 8) | At(frame, 9));
    Bytes body{0x00, 0x00};
    // Cards answer only with the carrier on and card type P1 equal to 3. The answer then lists at
    // most 16 cards, each as IDm, PMm and the system code that matched, with byte 1 of the body
    // holding the count.
    if (carrier_ && cardTypeP1_ == 3) {
        for (const FeliCaCard& card : feliCa_) {
            // System code 0xFFFF matches a card's first code, so a wildcard poll reports that
            // code.
            const auto code = std::find_if(card.systemCodes.begin(), card.systemCodes.end(),
                                           [&](std::uint16_t c) { return system == 0xFFFF || c == system; });
            if (code == card.systemCodes.end() || body[1] == 16) {
                continue;
            }
            body.insert(body.end(), card.idm.begin(), card.idm.end());
            body.insert(body.end(), card.pmm.begin(), card.pmm.end());
            AppendWord(body, *code);
            ++body[1];
        }
    }
    AppendWord(body, kOkWord);
    return body;
}

Bytes ReaderModel::ReadWithoutEncryption(const Bytes& frame) const {
    // Data: length, IDm (8), services m, m codes (low byte first), blocks k, k block elements.
    const std::size_t end = frame.size() - 1;
    std::size_t at = 8;
    if (end < at + 9) {
        return StatusOnly(kNoCard);
    }
    std::array<std::uint8_t, 8> idm{};
    std::copy(frame.begin() + 8, frame.begin() + 16, idm.begin());
    at = 16;
    const auto card =
        std::find_if(feliCa_.begin(), feliCa_.end(), [&](const FeliCaCard& c) { return c.idm == idm; });
    if (!carrier_ || cardTypeP1_ != 3 || card == feliCa_.end()) {
        return StatusOnly(kNoCard);
    }
    Bytes body(idm.begin(), idm.end());
    const std::size_t services = At(frame, at++);
    std::vector<std::uint16_t> codes;
    // Service codes come low byte first, so 0B 00 is 0x000B. Both loops stop at the check byte, so
    // a short list is cut off rather than read beyond the frame.
    for (std::size_t i = 0; i < services && at + 1 < end; ++i, at += 2) {
        codes.push_back(static_cast<std::uint16_t>(At(frame, at) | (At(frame, at + 1) << 8)));
    }
    const std::size_t blocks = at < end ? At(frame, at++) : 0;
    Bytes data;
    for (std::size_t i = 0; i < blocks && at + 1 < end; ++i) {
        const std::uint8_t head = At(frame, at);
        const std::size_t serviceIndex = head & 0x0F;
        std::uint16_t number = At(frame, at + 1);
        // Bit 7 set means a 2-byte element with a 1-byte block number, e.g. 80 01 is block 1 of
        // service index 0; bit 7 clear means a 3-byte element with a 2-byte block number, low byte
        // first.
        if (head & 0x80) {
            at += 2;
        } else {
            number = static_cast<std::uint16_t>(At(frame, at + 1) | (At(frame, at + 2) << 8));
            at += 3;
        }
        const auto block = serviceIndex < codes.size() ? card->blocks.find({codes[serviceIndex], number})
                                                       : card->blocks.end();
        // The first missing block ends the answer with no data, whatever blocks follow.
        if (block == card->blocks.end()) {
            // Status flags of a card that does not hold the service or block asked for.
            body.insert(body.end(), {0x01, 0xA6, 0x00});
            AppendWord(body, kOkWord);
            return body;
        }
        data.insert(data.end(), block->second.begin(), block->second.end());
    }
    // Status flags 00 00, then the block count as requested, then each block's data in request
    // order.
    body.insert(body.end(), {0x00, 0x00, static_cast<std::uint8_t>(blocks)});
    body.insert(body.end(), data.begin(), data.end());
    AppendWord(body, kOkWord);
    return body;
}

Bytes ReaderModel::TypeASelect() const {
    if (!TypeAReady()) {
        return StatusOnly(kNoCard);
    }
    Bytes body{0x00, 0x00};
    // Only the first Type A card placed is selected.
    const Bytes& uid = typeA_.front().uid;
    body.insert(body.end(), uid.begin(), uid.end());
    AppendWord(body, kOkWord);
    return body;
}

void ReaderModel::PlaceFeliCa(FeliCaCard card) {
    feliCa_.push_back(std::move(card));
}

void ReaderModel::PlaceTypeA(TypeACard card) {
    typeA_.push_back(std::move(card));
}

bool ReaderModel::SetBlock(const std::array<std::uint8_t, 8>& idm, std::uint16_t service, std::uint16_t block,
                           const std::array<std::uint8_t, 16>& data) {
    for (FeliCaCard& card : feliCa_) {
        // Only the first card with this IDm gets the block; an existing block with that service
        // and number is overwritten.
        if (card.idm == idm) {
            card.blocks[{service, block}] = data;
            return true;
        }
    }
    return false;
}

int ReaderModel::Remove(const Bytes& id) {
    const auto before = feliCa_.size() + typeA_.size();
    if (id.empty()) {
        feliCa_.clear();
        typeA_.clear();
        return static_cast<int>(before);
    }
    // Every card whose IDm or UID equals the ID is removed, so two cards placed with the same IDm
    // both go and the answer is 2.
    std::erase_if(feliCa_, [&](const FeliCaCard& c) { return Bytes(c.idm.begin(), c.idm.end()) == id; });
    std::erase_if(typeA_, [&](const TypeACard& c) { return c.uid == id; });
    return static_cast<int>(before - feliCa_.size() - typeA_.size());
}

void ReaderModel::SetCanned(std::uint8_t header, std::uint8_t command, std::optional<Bytes> body) {
    canned_[Key(header, command)] = std::move(body);
}

std::string ReaderModel::State() const {
    return text::StrPrintf("carrier=%d type=%u,%u timeout=%u felica=%zu typea=%zu", carrier_ ? 1 : 0,
                           cardTypeP1_, cardTypeP2_, cardTimeout_, feliCa_.size(), typeA_.size());
}

}  // namespace cardsim
