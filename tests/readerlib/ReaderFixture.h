// The library's code run in process against the card reader simulator on COM1.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CardSimPeer.h"
#include "platform/text/Text.h"
#include "readerlib/Library.h"
#include "readerlib/Quoril.h"

// Hex text of a frame with its XOR check byte appended.
inline std::string WithCheckByte(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    if (!text::HexDecode(hex, bytes)) {
        ADD_FAILURE() << "bad hex in test: " << hex;
    }
    std::uint8_t x = 0;
    for (const std::uint8_t b : bytes) {
        x ^= b;
    }
    bytes.push_back(x);
    return text::HexEncode(bytes);
}

inline std::vector<std::uint8_t> Bytes(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(text::HexDecode(hex, bytes)) << hex;
    return bytes;
}

// The library attached, without a port.
class LibraryFixture : public ::testing::Test {
  protected:
    void SetUp() override { quoril::LibraryAttach(); }
    void TearDown() override {
        RwIF_Close();
        quoril::LibraryDetach();
    }
};

// The library attached with the simulated reader open on COM1 as the current port.
class ReaderFixture : public LibraryFixture {
  protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        sim = std::make_unique<CardSimPeer>(1, scale);
        ASSERT_TRUE(sim->Ready());
        ASSERT_EQ(RwIF_Open(1, 9600, 5000), quoril::kOk);
    }
    void TearDown() override {
        LibraryFixture::TearDown();
        sim.reset();
    }

    // The reader's power-up sequence of the card thread: reset, carrier on, card time-out 200.
    void StartReader() {
        ASSERT_EQ(Nm_RwReset(), quoril::kCardOk);
        ASSERT_EQ(Nm_CarrierCtl(1), quoril::kCardOk);
        ASSERT_EQ(Nm_RwChgIcRcvTmo(200), quoril::kCardOk);
    }

    std::string LastSent() {
        std::vector<std::uint8_t> buffer(4096);
        buffer.resize(RwIF_GetASndData(buffer.data()));
        return text::HexEncode(buffer);
    }

    double scale = 1.0;
    std::unique_ptr<CardSimPeer> sim;
};
