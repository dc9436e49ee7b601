/*
 * Turns each control line into a change of the simulator's shared state and an "OK ..." or "ERR
 * ..." answer. Handle splits the line into words and dispatches on the first word, either to a
 * helper or to a short inline branch. The helpers check the word count and parse hex arguments
 * with Hex, HexFixed and Hex16 before touching anything, so a malformed command changes nothing.
 * The model, fault queue, journal, delay scale and USB endpoint are references to objects the
 * caller owns, so a change made here is seen by the reply path at once.
 */
#include "tools/cardsim/ControlChannel.h"

#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/text/Text.h"

namespace cardsim {
namespace {

// Returned as is by "help"; it begins with "OK" so a test can parse it like any other answer.
constexpr const char* kHelp =
    "OK commands: felica IDM [PMM [SYSCODE...]] | block IDM SERVICE BLOCK DATA32 | typea UID | remove [ID] | "
    "fault status XX|badxor|truncate N|silence|late MS|split AT MS|surplus N | fault clear | "
    "canned HHCC [BODY|silence] | usb plug|unplug|answer cut|garbled|long|requests|fail REQUEST STATUS | "
    "frames | refused | state | scale F | quit";

// Splits on any run of whitespace, so extra spaces change nothing and a blank line yields no
// words.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

bool Hex(const std::string& s, Bytes& out) {
    return text::HexDecode(s, out);
}

// Exactly N bytes or false: an IDm must be 16 hex digits and block data 32; `out` is left
// untouched on failure.
template <std::size_t N>
bool HexFixed(const std::string& s, std::array<std::uint8_t, N>& out) {
    Bytes b;
    if (!Hex(s, b) || b.size() != N) {
        return false;
    }
    std::copy(b.begin(), b.end(), out.begin());
    return true;
}

// Two bytes, big-endian: "0003" gives 0x0003 and "FE00" gives 0xFE00; any other length fails.
bool Hex16(const std::string& s, std::uint16_t& out) {
    Bytes b;
    if (!Hex(s, b) || b.size() != 2) {
        return false;
    }
    out = static_cast<std::uint16_t>((b[0] << 8) | b[1]);
    return true;
}

}  // namespace

std::string ControlChannel::Handle(const std::string& line, bool& quit) {
    const std::vector<std::string> w = Words(line);
    if (w.empty()) {
        return "ERR empty command";
    }
    const std::string& c = w[0];
    if (c == "felica") {
        return PlaceFeliCa(w);
    }
    if (c == "block") {
        return SetBlock(w);
    }
    if (c == "typea") {
        return PlaceTypeA(w);
    }
    if (c == "remove") {
        Bytes id;
        if (w.size() > 2 || (w.size() == 2 && !Hex(w[1], id))) {
            return "ERR usage: remove [ID]";
        }
        // With no ID every card goes; the answer is the number removed, so "remove" on an empty
        // reader answers "OK 0".
        return "OK " + std::to_string(model_.Remove(id));
    }
    if (c == "fault") {
        // "fault clear" is checked before Parse, which knows no "clear" form.
        if (w.size() == 2 && w[1] == "clear") {
            faults_.Clear();
            return "OK";
        }
        Fault fault;
        std::string error;
        if (!FaultQueue::Parse(w, fault, error)) {
            return "ERR " + error;
        }
        faults_.Push(fault);
        // The answer carries the queue length after the push, e.g. "OK 2" when one fault was
        // already waiting.
        return "OK " + std::to_string(faults_.Size());
    }
    if (c == "canned") {
        return Canned(w);
    }
    if (c == "usb") {
        return Usb(w);
    }
    // Reading the journal clears its frames, so each "frames" shows only what arrived since the
    // last one; the refused count is not reset.
    if (c == "frames") {
        std::string answer = "OK";
        for (const std::string& f : journal_.frames) {
            answer += " " + f;
        }
        journal_.frames.clear();
        return answer;
    }
    if (c == "refused") {
        return "OK " + std::to_string(journal_.refused);
    }
    if (c == "state") {
        return "OK " + model_.State();
    }
    if (c == "scale") {
        // strtod gives 0 for a word that is not a number, so "scale abc" falls into the error just
        // like "scale 0"; "scale 0.5" halves the simulator's delays.
        const double s = w.size() == 2 ? std::strtod(w[1].c_str(), nullptr) : 0;
        if (s <= 0) {
            return "ERR usage: scale F (F > 0)";
        }
        scale_ = s;
        return "OK";
    }
    if (c == "help") {
        return kHelp;
    }
    if (c == "quit") {
        quit = true;
        return "OK";
    }
    return "ERR unknown command " + c + " (try help)";
}

std::string ControlChannel::PlaceFeliCa(const std::vector<std::string>& w) {
    FeliCaCard card;
    // A PMm whose response-time bytes are those of a common card.
    card.pmm = {0x01, 0x20, 0x22, 0x04, 0x27, 0x67, 0x4E, 0xFF};
    // Without a PMM the preset one above stays; a PMM that is given must also be exactly 8 bytes.
    if (w.size() < 2 || !HexFixed(w[1], card.idm) || (w.size() >= 3 && !HexFixed(w[2], card.pmm))) {
        return "ERR usage: felica IDM(16 hex) [PMM(16 hex) [SYSCODE(4 hex)...]]";
    }
    for (std::size_t i = 3; i < w.size(); ++i) {
        std::uint16_t code = 0;
        if (!Hex16(w[i], code)) {
            return "ERR bad system code " + w[i];
        }
        card.systemCodes.push_back(code);
    }
    // With no system code given, the card gets 0x0003.
    if (card.systemCodes.empty()) {
        card.systemCodes.push_back(0x0003);
    }
    model_.PlaceFeliCa(std::move(card));
    return "OK";
}

std::string ControlChannel::SetBlock(const std::vector<std::string>& w) {
    std::array<std::uint8_t, 8> idm{};
    std::uint16_t service = 0;
    std::array<std::uint8_t, 16> data{};
    if (w.size() != 5 || !HexFixed(w[1], idm) || !Hex16(w[2], service) || !HexFixed(w[4], data)) {
        return "ERR usage: block IDM SERVICE(4 hex) BLOCK DATA(32 hex)";
    }
    // The block number is read by text::AtoI, not as hex like the other arguments.
    const auto block = static_cast<std::uint16_t>(text::AtoI(w[3]));
    // Only a card already placed with this IDm can take a block.
    return model_.SetBlock(idm, service, block, data) ? "OK" : "ERR no such card";
}

std::string ControlChannel::PlaceTypeA(const std::vector<std::string>& w) {
    TypeACard card;
    if (w.size() != 2 || !Hex(w[1], card.uid) ||
        (card.uid.size() != 4 && card.uid.size() != 7 && card.uid.size() != 10)) {
        return "ERR usage: typea UID (4, 7 or 10 bytes in hex)";
    }
    model_.PlaceTypeA(std::move(card));
    return "OK";
}

std::string ControlChannel::Canned(const std::vector<std::string>& w) {
    Bytes key;
    Bytes body;
    // HHCC is the header then the command, as two bytes: "4051" sets the answer to command 0x51
    // under header 0x40.
    if (w.size() != 3 || !Hex(w[1], key) || key.size() != 2 || (w[2] != "silence" && !Hex(w[2], body))) {
        return "ERR usage: canned HHCC BODY|silence";
    }
    // "silence" stores an empty optional, which makes the model send nothing for that command; a
    // hex body becomes the reply body.
    model_.SetCanned(key[0], key[1], w[2] == "silence" ? std::nullopt : std::optional<Bytes>(body));
    return "OK";
}

}  // namespace cardsim

namespace cardsim {

std::string ControlChannel::Usb(const std::vector<std::string>& w) {
    // An empty path means the simulator was started without a USB socket, and no usb subcommand
    // can work.
    if (usbPath_.empty()) {
        return "ERR no USB socket (start with --usb PATH)";
    }
    if (w.size() == 2 && w[1] == "unplug") {
        usb_.Unplug();
        return "OK";
    }
    std::string error;
    if (w.size() == 2 && w[1] == "plug") {
        // Plugs in again on the path and serial number given at start.
        return usb_.Plug(usbPath_, serial_, error) ? "OK" : "ERR " + error;
    }
    if (w.size() == 3 && w[1] == "answer") {
        static const std::map<std::string, UsbEndpoint::AnswerFault> kFaults = {
            {"cut", UsbEndpoint::AnswerFault::Cut},
            {"garbled", UsbEndpoint::AnswerFault::Garbled},
            {"long", UsbEndpoint::AnswerFault::Long}};
        const auto fault = kFaults.find(w[2]);
        if (fault == kFaults.end()) {
            return "ERR usage: usb answer cut|garbled|long";
        }
        usb_.SetAnswerFault(fault->second);
        return "OK";
    }
    if (w.size() == 2 && w[1] == "requests") {
        std::string answer = "OK";
        for (const std::string& name : usb_.TakeRequests()) {
            answer += " " + name;
        }
        return answer;
    }
    if (w.size() == 4 && w[1] == "fail") {
        // RequestCode gives 0 for a name it does not know, and that is refused below.
        const std::uint32_t code = UsbEndpoint::RequestCode(w[2]);
        char* end = nullptr;
        const unsigned long status = std::strtoul(w[3].c_str(), &end, 10);
        // The status must be a whole decimal number, nonzero and within 32 bits: "5" passes, "5x"
        // stops `end` at 'x', and "0" is refused.
        if (code == 0 || end == w[3].c_str() || *end != '\0' || status == 0 || status > 0xFFFFFFFFul) {
            return "ERR usage: usb fail REQUEST STATUS (a request name, a Windows error number)";
        }
        usb_.FailNext(code, static_cast<std::uint32_t>(status));
        return "OK";
    }
    return "ERR usage: usb plug|unplug|answer cut|garbled|long|requests|fail REQUEST STATUS";
}

}  // namespace cardsim
