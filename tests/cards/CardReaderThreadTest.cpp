// The card reader thread against the simulated USB reader: FeliCa and Type A cards held to the reader and
// taken away, the serial offset setting, a reader that is missing or does not answer, attach and detach.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cards/CCardReaderTh.h"
#include "core/AppState.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ScreenTest.h"
#include "readerlib/CardSimPeer.h"
#include "readerlib/ReaderFixture.h"

extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

constexpr const char* kIdm = "0102030405060708";
constexpr const char* kPmm = "0120220427674EFF";
constexpr const char* kBlock = "11223344556677889900AABBCCDDEEFF";

ui::DialogTemplate Plain() {
    ui::DialogTemplate t;
    t.cx = 50;
    t.cy = 30;
    return t;
}

class CardReaderThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ui::test::TestApp();
        Settings = AppSettings{};
        Settings.SysCode = 0x0003;
        Settings.SvcCode1 = 0x100B;
        ASSERT_TRUE(window_.Create());
        window_.MapMessage(WM_READER_STATUS, [this](ui::WParam w, ui::LParam) {
            statuses_.push_back(static_cast<int>(w));
            return 0;
        });
        window_.MapPayloadMessage<CardReadRecord>(
            WM_CARD_READ, [this](ui::WParam, std::unique_ptr<CardReadRecord> r) { reads_.push_back(*r); });
    }
    void TearDown() override {
        reader_.reset();
        sim_.reset();
    }

    void StartSimulator() {
        sim_ = std::make_unique<CardSimPeer>(1, 1.0, usb_.Socket("reader1"), kTestReaderSerial);
        ASSERT_TRUE(sim_->Ready());
    }
    void StartThread() {
        reader_ = std::make_unique<CCardReaderTh>();
        ASSERT_TRUE(reader_->CreateThread());
    }
    void Attach() {
        ASSERT_TRUE(reader_->PostThreadMessage(WM_READER_START, window_.Handle()));
        ASSERT_TRUE(ui::test::RunUntil([&] { return !statuses_.empty(); }, 20000));
    }
    void Detach() {
        ASSERT_TRUE(reader_->PostThreadMessage(WM_READER_STOP));
        ASSERT_TRUE(ui::test::RunUntil(
            [&] { return reader_->CurrentState() == CCardReaderTh::Idle && !reader_->HoldsReader(); },
            20000));
    }
    void PlaceFeliCa() {
        ASSERT_EQ(sim_->Command(std::string("felica ") + kIdm + " " + kPmm + " 0003").rfind("OK", 0), 0u);
        ASSERT_EQ(sim_->Command(std::string("block ") + kIdm + " 100B 0 " + kBlock).rfind("OK", 0), 0u);
    }
    // The first record that arrives from now on.
    CardReadRecord NextRead() {
        reads_.clear();
        EXPECT_TRUE(ui::test::RunUntil([&] { return !reads_.empty(); }, 20000));
        return reads_.empty() ? CardReadRecord{} : reads_.front();
    }

    UsbFolders usb_;
    std::unique_ptr<CardSimPeer> sim_;
    std::unique_ptr<CCardReaderTh> reader_;
    ui::Dialog window_{Plain()};
    std::vector<int> statuses_;
    std::vector<CardReadRecord> reads_;
};

TEST_F(CardReaderThreadTest, FeliCaThenTypeACardsReachTheAttachedWindow) {
    StartSimulator();
    StartThread();
    Attach();
    EXPECT_EQ(statuses_, std::vector<int>{0});
    EXPECT_TRUE(reader_->HoldsReader());

    PlaceFeliCa();
    const CardReadRecord felica = NextRead();
    EXPECT_EQ(felica.kind, CardReadRecord::kFeliCa);
    EXPECT_EQ(felica.feliCaId, std::string(kIdm) + "30");
    EXPECT_EQ(felica.serialNo, "11223344");
    EXPECT_EQ(felica.typeAId, "");

    ASSERT_EQ(sim_->Command("remove").rfind("OK", 0), 0u);
    ASSERT_EQ(sim_->Command("typea 04A1B2C3D4E5F6").rfind("OK", 0), 0u);
    CardReadRecord typeA;
    ASSERT_TRUE(ui::test::RunUntil(
        [&] {
            for (const CardReadRecord& r : reads_)
                if (r.kind == CardReadRecord::kTypeA)
                    typeA = r;
            return typeA.kind != 0;
        },
        20000));
    EXPECT_EQ(typeA.typeAId, "04A1B2C3D4E5F60020");

    // A four-byte UID is padded with four zero bytes.
    ASSERT_EQ(sim_->Command("remove").rfind("OK", 0), 0u);
    ASSERT_EQ(sim_->Command("typea 0A0B0C0D").rfind("OK", 0), 0u);
    reads_.clear();
    ASSERT_TRUE(ui::test::RunUntil(
        [&] { return !reads_.empty() && reads_.back().typeAId == "0A0B0C0D0000000020"; }, 20000));

    // Taken away: the thread keeps polling and reports nothing.
    ASSERT_EQ(sim_->Command("remove").rfind("OK", 0), 0u);
    ui::test::RunFor(800);
    reads_.clear();
    ui::test::RunFor(800);
    EXPECT_TRUE(reads_.empty());

    Detach();
}

// The serial is taken at the offset inside the one block read; an offset that would leave the block reads no
// serial, and the card still gives its FeliCa ID.
TEST_F(CardReaderThreadTest, SerialOffsetStaysInsideTheBlock) {
    StartSimulator();
    PlaceFeliCa();
    StartThread();
    struct Case {
        std::int32_t offset;
        const char* serial;
    };
    for (const Case c : {Case{0, "11223344"}, Case{3, "44556677"}, Case{12, "CCDDEEFF"}, Case{13, ""},
                         Case{-1, ""}, Case{4000, ""}}) {
        SCOPED_TRACE(c.offset);
        Settings.IdOffset = c.offset;
        statuses_.clear();
        Attach();
        const CardReadRecord r = NextRead();
        EXPECT_EQ(r.kind, CardReadRecord::kFeliCa);
        EXPECT_EQ(r.serialNo, c.serial);
        EXPECT_EQ(r.feliCaId, std::string(kIdm) + "30");
        Detach();
    }
}

TEST_F(CardReaderThreadTest, MissingReaderIsReportedNotConnected) {
    StartThread();
    Attach();
    EXPECT_EQ(statuses_, std::vector<int>{1});
    EXPECT_FALSE(reader_->HoldsReader());
    EXPECT_EQ(reader_->CurrentState(), CCardReaderTh::Idle);
    // A stop without a reader held closes nothing; two in a row are fine.
    Detach();
    Detach();
}

// The reader opens but does not answer its reset: not connected, and the reader stays held until the stop.
TEST_F(CardReaderThreadTest, SilentReaderIsHeldUntilTheStop) {
    StartSimulator();
    ASSERT_EQ(sim_->Command("fault silence").rfind("OK", 0), 0u);
    StartThread();
    Attach();
    EXPECT_EQ(statuses_, std::vector<int>{1});
    EXPECT_TRUE(reader_->HoldsReader());
    Detach();
    // A later start opens it again.
    statuses_.clear();
    Attach();
    EXPECT_EQ(statuses_, std::vector<int>{0});
    Detach();
}

// A reader that dies while polled (its answer cut short, garbled or too long for the read, or the reader
// pulled out) is reported not connected: the screen no longer shows it connected. The reader stays held
// until the stop, and the next start opens it again and reads cards.
TEST_F(CardReaderThreadTest, ReaderLostWhilePolledIsReportedNotConnected) {
    struct Case {
        const char* name;
        const char* fault;
        bool replug;  // plugged in again before the next start
    };
    const Case cases[] = {
        {"AnswerCutShort", "usb answer cut", false},
        {"AnswerGarbled", "usb answer garbled", false},
        {"AnswerTooLong", "usb answer long", false},
        {"Unplugged", "usb unplug", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartSimulator();
        StartThread();
        statuses_.clear();
        Attach();
        ASSERT_EQ(statuses_, std::vector<int>{0});
        ASSERT_EQ(sim_->Command(c.fault), "OK");
        ASSERT_TRUE(ui::test::RunUntil([&] { return statuses_.size() > 1; }, 20000));
        EXPECT_EQ(statuses_, (std::vector<int>{0, 1}));
        EXPECT_EQ(reader_->CurrentState(), CCardReaderTh::Idle);
        EXPECT_TRUE(reader_->HoldsReader());
        Detach();

        if (c.replug) {
            ASSERT_EQ(sim_->Command("usb plug"), "OK");
        }
        PlaceFeliCa();
        statuses_.clear();
        Attach();
        EXPECT_EQ(statuses_, std::vector<int>{0});
        EXPECT_EQ(NextRead().feliCaId, std::string(kIdm) + "30");
        Detach();
        reader_.reset();
        sim_.reset();
    }
}

// Every Type A select is followed by a halt, whatever the select gave: a card reported, a UID too long to
// report, a refusal and no answer at all.
TEST_F(CardReaderThreadTest, EverySelectIsFollowedByAHalt) {
    struct Case {
        const char* name;
        const char* uid;
        const char* canned;  // the select's answer, or null for the card's own
        bool reported;
    };
    const Case cases[] = {
        {"SevenByteUid", "04A1B2C3D4E5F6", nullptr, true},
        {"TenByteUid", "04A1B2C3D4E5F60708A0", nullptr, false},
        {"Refused", "0A0B0C0D", "canned 4D43 6A81", false},
        {"Unanswered", "0A0B0C0D", "canned 4D43 silence", false},
    };
    const auto command = [](const std::string& frame) { return frame.substr(0, 2) + frame.substr(8, 2); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartSimulator();
        ASSERT_EQ(sim_->Command(std::string("typea ") + c.uid).rfind("OK", 0), 0u);
        if (c.canned != nullptr) {
            ASSERT_EQ(sim_->Command(c.canned).rfind("OK", 0), 0u);
        }
        StartThread();
        statuses_.clear();
        reads_.clear();
        Attach();
        std::vector<std::string> frames;
        int selects = 0;
        ASSERT_TRUE(ui::test::RunUntil(
            [&] {
                for (const std::string& f : sim_->Frames())
                    frames.push_back(f);
                selects =
                    static_cast<int>(std::count_if(frames.begin(), frames.end(), [&](const std::string& f) {
                        return command(f) == "4D43";
                    }));
                return selects >= 2 && command(frames.back()) != "4D43";
            },
            20000));
        for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
            if (command(frames[i]) == "4D43") {
                EXPECT_EQ(command(frames[i + 1]), "4D49") << "frame " << i + 1;
            }
        }
        EXPECT_EQ(!reads_.empty(), c.reported);
        Detach();
        reader_.reset();
        sim_.reset();
    }
}

// Records queued for a window that has gone are freed unread; the thread goes on polling.
TEST_F(CardReaderThreadTest, WindowGoneMeanwhileGetsNothing) {
    StartSimulator();
    PlaceFeliCa();
    StartThread();
    auto other = std::make_unique<ui::Dialog>(Plain());
    ASSERT_TRUE(other->Create());
    int received = 0;
    other->MapPayloadMessage<CardReadRecord>(
        WM_CARD_READ, [&](ui::WParam, std::unique_ptr<CardReadRecord>) { ++received; });
    ASSERT_TRUE(reader_->PostThreadMessage(WM_READER_START, other->Handle()));
    ASSERT_TRUE(ui::test::RunUntil([&] { return received > 0; }, 20000));
    other->DestroyWindow();
    other.reset();
    ui::test::RunFor(600);
    EXPECT_EQ(reader_->CurrentState(), CCardReaderTh::Polling);
    Detach();
}

// Shut-down while the reader keeps the thread waiting for replies: the thread still ends.
TEST_F(CardReaderThreadTest, ShutdownEndsThePollUnderWay) {
    StartSimulator();
    PlaceFeliCa();
    StartThread();
    Attach();
    ASSERT_EQ(sim_->Command("fault silence").rfind("OK", 0), 0u);
    ui::test::RunFor(300);
    reader_->Shutdown();
    ASSERT_TRUE(ui::test::RunUntil([&] { return !reader_->IsRunning(); }, 20000));
    reader_->Join();
    EXPECT_FALSE(reader_->HoldsReader());
}

}  // namespace
