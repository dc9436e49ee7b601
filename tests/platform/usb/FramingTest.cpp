// The request/answer layout on a reader's socket.
#include <gtest/gtest.h>

#include "platform/usb/Framing.h"

namespace {

using usb::Bytes;

// Each field is four little-endian bytes: code 0x94562008 gives 08 20 56 94, payload length 2
// gives 02 00 00 00, outMax 263 (0x107) gives 07 01 00 00, then the payload; an answer is 995
// (0x3E3) as E3 03 00 00, the length, and the data.
TEST(UsbFraming, RequestAndAnswerAreLittleEndianWithLengths) {
    const std::uint8_t in[] = {0xAA, 0xBB};
    EXPECT_EQ(usb::EncodeRequest(0x94562008, in, 2, 263),
              (Bytes{0x08, 0x20, 0x56, 0x94, 0x02, 0, 0, 0, 0x07, 0x01, 0, 0, 0xAA, 0xBB}));
    const std::uint8_t out[] = {0x01, 0x02, 0x03};
    EXPECT_EQ(usb::EncodeAnswer(995, out, 3), (Bytes{0xE3, 0x03, 0, 0, 0x03, 0, 0, 0, 0x01, 0x02, 0x03}));
}

TEST(UsbFraming, ParserTakesRequestsHoweverTheStreamIsCut) {
    const std::uint8_t data[] = {1, 2, 3, 4, 5};
    Bytes stream = usb::EncodeRequest(7, data, 5, 9);
    const Bytes second = usb::EncodeRequest(8, nullptr, 0, 0);
    stream.insert(stream.end(), second.begin(), second.end());
    // Every cut from 0 to the full length, both ends included: the parser must keep partial bytes
    // between Feed calls and still give exactly the two requests.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        usb::RequestParser parser;
        std::vector<usb::Request> got;
        parser.Feed(stream.data(), cut);
        while (auto r = parser.Next()) {
            got.push_back(*r);
        }
        parser.Feed(stream.data() + cut, stream.size() - cut);
        while (auto r = parser.Next()) {
            got.push_back(*r);
        }
        ASSERT_EQ(got.size(), 2u) << "cut at " << cut;
        EXPECT_EQ(got[0].code, 7u);
        EXPECT_EQ(got[0].outMax, 9u);
        EXPECT_EQ(got[0].in, Bytes(data, data + 5));
        EXPECT_EQ(got[1].code, 8u);
        EXPECT_TRUE(got[1].in.empty());
    }
}

TEST(UsbFraming, ParserRefusesAnOversizedRequestForGood) {
    Bytes head(usb::kRequestHead);
    // Offset 4 is the payload length field, set one past the limit.
    usb::PutU32(&head[4], usb::kMaxPayload + 1);
    usb::RequestParser parser;
    parser.Feed(head.data(), head.size());
    EXPECT_FALSE(parser.Next());
    EXPECT_TRUE(parser.Broken());
    const Bytes good = usb::EncodeRequest(1, nullptr, 0, 0);
    // A valid request fed after the refusal still yields nothing, so the parser stays broken.
    parser.Feed(good.data(), good.size());
    EXPECT_FALSE(parser.Next());
}

}  // namespace
