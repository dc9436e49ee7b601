/*
 * Parses fault commands into Fault values, keeps them in first-in first-out order, and turns a
 * reply plus an optional fault into the chunks to send. Parse matches the kind word against a
 * table giving each kind's argument count and number base. PlanReply then rewrites the reply bytes
 * and delays by kind, multiplying each delay by the scale.
 */
#include "tools/cardsim/FaultQueue.h"

#include <algorithm>

#include "platform/text/Text.h"

namespace cardsim {
namespace {

// Only plain digits are accepted (hex digits for base 16), so a sign, a prefix, or an empty or
// missing word fails; "81" in base 16 gives 129.
bool Number(const std::vector<std::string>& words, std::size_t i, int base, int& out) {
    if (i >= words.size() || words[i].empty()) {
        return false;
    }
    const std::string& w = words[i];
    if (!std::all_of(w.begin(), w.end(),
                     [base](char c) { return base == 16 ? std::isxdigit(c) : std::isdigit(c); })) {
        return false;
    }
    out = base == 16 ? static_cast<int>(text::AtoHex(w)) : text::AtoI(w);
    return true;
}

}  // namespace

bool FaultQueue::Parse(const std::vector<std::string>& words, Fault& fault, std::string& error) {
    using Kind = Fault::Kind;
    struct Form {
        const char* name;
        Kind kind;
        int args;
        int base;
    };
    // Only status takes hex, so "status 81" means 0x81 while "late 600" means 600 ms.
    static constexpr Form kForms[] = {{"status", Kind::Status, 1, 16},     {"badxor", Kind::BadXor, 0, 10},
                                      {"truncate", Kind::Truncate, 1, 10}, {"silence", Kind::Silence, 0, 10},
                                      {"late", Kind::Late, 1, 10},         {"split", Kind::Split, 2, 10},
                                      {"surplus", Kind::Surplus, 1, 10}};
    if (words.size() < 2) {
        error = "fault needs a kind";
        return false;
    }
    for (const Form& form : kForms) {
        if (words[1] != form.name) {
            continue;
        }
        fault = Fault{form.kind};
        // Numbers are read first, then the word count must be exactly 2 plus the argument count,
        // so "late 600 7" is refused.
        if ((form.args >= 1 && !Number(words, 2, form.base, fault.a)) ||
            (form.args >= 2 && !Number(words, 3, form.base, fault.b)) ||
            words.size() != static_cast<std::size_t>(2 + form.args)) {
            error = std::string("usage: fault ") + form.name +
                    (form.args == 0   ? ""
                     : form.args == 1 ? " N"
                                      : " N M");
            return false;
        }
        return true;
    }
    error = "unknown fault " + words[1];
    return false;
}

std::optional<Fault> FaultQueue::Pop() {
    if (faults_.empty()) {
        return std::nullopt;
    }
    const Fault f = faults_.front();
    faults_.pop_front();
    return f;
}

// A non-status fault is left at the front for Pop.
std::optional<Fault> FaultQueue::PopStatus() {
    if (faults_.empty() || faults_.front().kind != Fault::Kind::Status) {
        return std::nullopt;
    }
    return Pop();
}

std::vector<Chunk> PlanReply(const Bytes& reply, const std::optional<Fault>& fault, double scale) {
    if (!fault) {
        return {Chunk{reply, 0}};
    }
    Bytes bytes = reply;
    switch (fault->kind) {
        case Fault::Kind::BadXor:
            // Flips every bit of the last byte, the check byte, so it no longer matches the XOR of
            // the bytes before it.
            bytes.back() ^= 0xFF;
            return {Chunk{bytes, 0}};
        case Fault::Kind::Truncate:
            bytes.resize(std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(fault->a)));
            return {Chunk{bytes, 0}};
        case Fault::Kind::Silence:
            return {};
        case Fault::Kind::Late:
            // E.g. "late 600" with scale 0.5 waits 300 ms before sending the whole reply.
            return {Chunk{bytes, fault->a * scale}};
        case Fault::Kind::Split: {
            // The cut point is clamped to the reply's length: a 7-byte reply under "split 3 200"
            // goes as 3 bytes at once and 4 bytes 200 ms (times scale) later, while "split 9 200"
            // sends all 7 bytes and then an empty chunk.
            const auto at = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(fault->a));
            return {Chunk{Bytes(bytes.begin(), bytes.begin() + static_cast<long>(at)), 0},
                    Chunk{Bytes(bytes.begin() + static_cast<long>(at), bytes.end()), fault->b * scale}};
        }
        case Fault::Kind::Surplus:
            // At most 4096 bytes of 0x5A are added after the check byte; a negative count adds
            // none.
            bytes.insert(bytes.end(), static_cast<std::size_t>(std::clamp(fault->a, 0, 4096)), 0x5A);
            return {Chunk{bytes, 0}};
        // A status fault leaves the bytes alone here.
        case Fault::Kind::Status:
            break;
    }
    return {Chunk{bytes, 0}};
}

}  // namespace cardsim
