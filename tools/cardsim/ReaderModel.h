// What the simulated reader does with a command frame: its state (carrier, card type, card time-out), the
// cards held to it, and the canned answers of the commands it has no model for.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cardsim {

using Bytes = std::vector<std::uint8_t>;

struct FeliCaCard {
    std::array<std::uint8_t, 8> idm{};
    std::array<std::uint8_t, 8> pmm{};
    std::vector<std::uint16_t> systemCodes;
    // (service code, block number) → 16 bytes
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::array<std::uint8_t, 16>> blocks;
};

struct TypeACard {
    Bytes uid;  // 4, 7 or 10 bytes
};

class ReaderModel {
  public:
    // The status word the reader gives when no card answers a card command.
    static constexpr std::uint16_t kNoCard = 0x6A82;

    ReaderModel();

    // The reply frame (with its check byte) to a well-formed command frame, or nothing when the reader keeps
    // silent. A resend request gives the last reply again, byte for byte.
    std::optional<Bytes> Answer(const Bytes& frame);
    // A reply that carries only a reader status (the reader refused the frame); it becomes the last reply.
    Bytes StatusReply(std::uint8_t status);

    void PlaceFeliCa(FeliCaCard card);
    void PlaceTypeA(TypeACard card);
    bool SetBlock(const std::array<std::uint8_t, 8>& idm, std::uint16_t service, std::uint16_t block,
                  const std::array<std::uint8_t, 16>& data);
    // Removes the card with this IDm or UID; all cards when `id` is empty. The number removed.
    int Remove(const Bytes& id);
    // The body (data and status word) of every later reply to (header, command); empty: silence.
    void SetCanned(std::uint8_t header, std::uint8_t command, std::optional<Bytes> body);

    std::string State() const;

  private:
    std::optional<Bytes> Body(const Bytes& frame);
    Bytes Polling(const Bytes& frame) const;
    Bytes ReadWithoutEncryption(const Bytes& frame) const;
    Bytes TypeASelect() const;
    bool TypeAReady() const { return carrier_ && cardTypeP1_ == 1 && !typeA_.empty(); }

    bool carrier_ = false;
    std::uint8_t cardTypeP1_ = 0;
    std::uint8_t cardTypeP2_ = 0;
    std::uint16_t cardTimeout_ = 20;
    std::vector<FeliCaCard> feliCa_;
    std::vector<TypeACard> typeA_;
    std::map<std::uint16_t, std::optional<Bytes>> canned_;
    Bytes lastReply_;
};

// A reply frame around a body: status, length, body, XOR check byte.
Bytes MakeReply(std::uint8_t status, const Bytes& body);
std::uint8_t Xor(const std::uint8_t* bytes, std::size_t count);

}  // namespace cardsim
