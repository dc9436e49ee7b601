// The library's code run in process against the card reader simulator: on COM1, or, when the tests run with
// QUILMAR_READER_PORT=101, the same reader as a USB device (port 101) in a private USB device folder.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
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

// Whether the reader tests run on USB (port 101) instead of COM1.
inline bool OnUsb() {
    const char* port = std::getenv("QUILMAR_READER_PORT");
    return port != nullptr && std::string(port) == "101";
}

// A private USB device folder (where the USB ownership lock lives, beside the readers) and runtime folder for
// one test.
class UsbFolders {
  public:
    UsbFolders() {
        char dir[] = "/tmp/quilmar-usbtest-XXXXXX";
        if (mkdtemp(dir) == nullptr) {
            ADD_FAILURE() << "no temporary folder";
            return;
        }
        root_ = dir;
        mkdir(Devices().c_str(), 0700);
        mkdir((root_ + "/run").c_str(), 0700);
        setenv("QUILMAR_USB_DIR", Devices().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
    }
    ~UsbFolders() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    UsbFolders(const UsbFolders&) = delete;
    UsbFolders& operator=(const UsbFolders&) = delete;

    std::string Root() const { return root_; }
    std::string Devices() const { return root_ + "/usb"; }
    std::string Socket(const std::string& name) const { return Devices() + "/" + name; }

  private:
    std::string root_;
};

// The serial number of the simulated USB reader of the reader tests.
inline constexpr std::uint32_t kTestReaderSerial = 0x5EED0001;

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
        if (OnUsb()) {
            usb = std::make_unique<UsbFolders>();
            sim = std::make_unique<CardSimPeer>(1, scale, usb->Socket("reader1"), kTestReaderSerial);
            ASSERT_TRUE(sim->Ready());
            ASSERT_EQ(RwIF_Open(101, 0, 5000), quoril::kOk);
            return;
        }
        sim = std::make_unique<CardSimPeer>(1, scale);
        ASSERT_TRUE(sim->Ready());
        ASSERT_EQ(RwIF_Open(1, 9600, 5000), quoril::kOk);
    }
    void TearDown() override {
        LibraryFixture::TearDown();
        sim.reset();
        usb.reset();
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

    // The current port: COM1, or 101 on USB.
    static std::uint8_t Port() { return OnUsb() ? 101 : 1; }
    // Skips a test of what only a serial line has.
    static bool SerialLineOnly() { return OnUsb(); }

    double scale = 1.0;
    std::unique_ptr<UsbFolders> usb;
    std::unique_ptr<CardSimPeer> sim;
};
