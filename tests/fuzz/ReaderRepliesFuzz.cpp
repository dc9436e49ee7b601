// The reader library's exports fed any replies (one chunk of the input answers each frame it sends), with
// the caller's buffers allocated at exactly their documented sizes so that a byte written past one is found.
// A function that reports a length never reports more than its buffer holds, nor writes past what it reports.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "readerlib/Library.h"
#include "readerlib/Quoril.h"
#include "tests/fuzz/support/Check.h"
#include "tests/fuzz/support/FakeLine.h"

namespace {

// Any byte still equal to this after a call counts as never written by it; a heap buffer is filled
// with it before each call.
constexpr std::uint8_t kCanary = 0xA5;
constexpr std::size_t kData = quoril::kReplyDataMax;

// A caller's buffer of exactly `size` bytes on the heap, filled with the canary.
struct Buffer {
    // Sized exactly, so its end is the end of the caller's documented buffer; every byte starts as
    // the canary.
    explicit Buffer(std::size_t size) : bytes(size, kCanary) {}
    std::uint8_t* get() { return bytes.data(); }
    // Nothing past the first `reported` bytes was touched.
    bool UntouchedFrom(std::size_t reported) const {
        // A reported length larger than the buffer fails at once. Otherwise every byte from the
        // reported length to the end must still be the canary: for a 10-byte buffer and a reported
        // 4, bytes 4 to 9 are checked.
        return reported <= bytes.size() &&
               std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(reported), bytes.end(),
                           [](std::uint8_t b) { return b == kCanary; });
    }
    std::vector<std::uint8_t> bytes;
};

// Fixed arguments, so that only the replies on the line change from input to input.
const std::uint8_t kIdm[8] = {1, 2, 3, 4, 5, 6, 7, 8};
const std::uint8_t kList[4] = {0x80, 0x00, 0x80, 0x01};
const std::uint8_t kSelect[5] = {0x11, 0x22, 0x33, 0x44, 0x55};

using Call = std::function<void(std::uint32_t)>;

const std::vector<Call>& Calls() {
    // Built once on first use and never reordered, so the same first input byte always picks the
    // same export.
    static const std::vector<Call> calls{
        [](std::uint32_t) {
            Buffer b(kData);
            Nm_RwInfoGet(b.get());
        },
        [](std::uint32_t p) {
            Buffer b(kData);
            Nm_RequestAllA(p & 0xFF, 0, b.get());
        },
        [](std::uint32_t p) {
            Buffer b(kData);
            std::uint8_t length = 0;
            // Only a call that returns kCardOk is held to the length it reports.
            if (Nm_SelectA(p & 0xFF, sizeof kSelect, kSelect, &length, b.get()) == quoril::kCardOk) {
                FUZZ_CHECK(b.UntouchedFrom(length));
            }
        },
        [](std::uint32_t p) {
            Buffer b(kData);
            std::uint8_t length = 0;
            if (Nm_AtsGet(p & 0xFF, &length, b.get()) == quoril::kCardOk) {
                FUZZ_CHECK(b.UntouchedFrom(length));
            }
        },
        [](std::uint32_t p) {
            Buffer b(kData);
            std::uint8_t length = 0;
            // This export takes no parameter; the cast only marks it as used.
            if (Nm_Attrib(sizeof kSelect, kSelect, &length, b.get()) == quoril::kCardOk) {
                FUZZ_CHECK(b.UntouchedFrom(length));
            }
            (void)p;
        },
        [](std::uint32_t p) {
            Buffer b(kData);
            Nm_RequestAllB(p & 0xFF, 0, b.get());
        },
        [](std::uint32_t) {
            std::uint16_t status = 0;
            Nm_RwSts(&status);
        },
        [](std::uint32_t p) {
            Buffer b(kData);
            std::uint16_t length = 0;
            if (Nm_AutoSearchCard(p & 0xFF, 0, sizeof kSelect, kSelect, &length, b.get()) ==
                quoril::kCardOk) {
                FUZZ_CHECK(b.UntouchedFrom(length));
            }
        },
        [](std::uint32_t) {
            Buffer b(kData);
            std::uint16_t status = 0;
            std::uint16_t length = 0;
            if (Nm_IcSelect(&status, &length, b.get()) == quoril::kCardOk) {
                FUZZ_CHECK(b.UntouchedFrom(length));
            }
        },
        [](std::uint32_t p) {
            Buffer b(kData);
            // The mask keeps the parameter to 0..15.
            Nm_Polling(0xFFFF, p & 0x0F, b.get());
        },
        [](std::uint32_t p) {
            Buffer b(kData);
            std::uint16_t status = 0;
            std::uint8_t length = 0;
            if (Nm_IcThrough(p & 0xFF, 0, sizeof kSelect, kSelect, &status, &length, b.get()) ==
                quoril::kCardOk) {
                FUZZ_CHECK(b.UntouchedFrom(length));
            }
        },
        [](std::uint32_t) {
            // Three 8-byte buffers; the call reports no length, so nothing is checked against
            // them.
            Buffer a(8), b(8), c(8);
            std::uint16_t d = 0;
            std::uint16_t e = 0;
            Nm_HsRwInfoGet(a.get(), b.get(), c.get(), &d, &e);
        },
        [](std::uint32_t p) {
            std::int16_t a = 0, b = 0, c = 0;
            Nm_HsRwSelfChk(p & 0xFF, &a, &b, &c);
        },
        [](std::uint32_t p) {
            Buffer b(kData);
            Nm_HsSamInfoGet(p & 0xFF, b.get());
        },
        [](std::uint32_t p) {
            Buffer b(kData);
            std::uint8_t bits = 0;
            // 40 is the bit count of the 5 bytes in kSelect (5 × 8).
            Nm_IcBitThrough(p & 0xFF, 0, 0, 40, kSelect, &bits, b.get());
        },
        [](std::uint32_t p) {
            Buffer b(kData);
            std::uint16_t length = 0;
            if (Nm_Ic(p & 0xFF, sizeof kSelect, kSelect, &length, b.get()) == quoril::kCardOk) {
                FUZZ_CHECK(b.UntouchedFrom(length));
            }
        },
        [](std::uint32_t p) {
            Buffer b(kData);
            std::uint16_t length = 0;
            if (FeliCa_Read(p & 0xFF, kIdm, 2, kList, &length, b.get()) == quoril::kCardOk) {
                FUZZ_CHECK(b.UntouchedFrom(length));
            }
        },
        [](std::uint32_t p) {
            Buffer b(kData);
            std::uint16_t length = 0;
            if (FeliCa_ReadWithoutEncryption(p & 0xFF, kIdm, 2, kList, &length, b.get()) == quoril::kCardOk) {
                FUZZ_CHECK(b.UntouchedFrom(length));
            }
        },
        [](std::uint32_t) {
            Buffer snd(quoril::kPortBufferSize), rcv(quoril::kPortBufferSize);
            // Both getters return a byte count, which must fit the port buffer each was given.
            FUZZ_CHECK(RwIF_GetASndData(snd.get()) <= quoril::kPortBufferSize);
            FUZZ_CHECK(RwIF_GetARcvData(rcv.get()) <= quoril::kPortBufferSize);
        },
    };
    return calls;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quoril::LibraryAttach();
    // Set once for the whole run, before the port is opened and before any input is loaded.
    fakeline::FailWhenDry(true);
    // The port is opened here only once; every input after this reuses it.
    FUZZ_CHECK(RwIF_Open(1, 9600, 5000) == quoril::kOk);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Two header bytes are needed: one picks the export, one is its parameter.
    if (size < 2) {
        return 0;
    }
    const auto& calls = Calls();
    // With the 19 calls listed, a first byte of 20 gives 20 % 19 = 1, the second entry
    // (Nm_RequestAllA).
    const std::size_t which = data[0] % calls.size();
    const std::uint32_t parameter = data[1];
    // The rest of the input becomes the replies, loaded before the call so they are waiting for
    // its first frame.
    fakeline::Load(fakeline::Chunks(data + 2, size - 2));
    calls[which](parameter);
    // Whatever came, the reply seen last fits the port's buffer.
    Buffer last(quoril::kPortBufferSize);
    // Checked after every call, whichever export ran and whether or not it succeeded.
    FUZZ_CHECK(RwIF_GetARcvData(last.get()) <= quoril::kPortBufferSize);
    return 0;
}
