/*
 * Checks named shared memory from os::SharedMemory: a new object reads zero and is seen by a peer
 * process, its file under /dev/shm has mode 0600, a larger open grows it and zero-fills the new
 * bytes, Remove lets the next open create it afresh, and size zero is refused. The fixture gives
 * each test its own name and removes that object in TearDown, so no test finds another's leftover
 * object. Word reads the first four bytes.
 */
#include "platform/os/SharedMemory.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>

#include "OsTestSupport.h"
#include "platform/os/Process.h"
#include "platform/os/RuntimeFolder.h"

namespace {

class SharedMemoryTest : public ostest::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // A name unique to this test keeps parallel or repeated runs from opening one another's
        // object.
        name_ = UniqueName("NXDLMAP_Quoril");
    }
    void TearDown() override {
        os::SharedMemory::Remove(name_);
        RuntimeTest::TearDown();
    }
    std::uint32_t Word(const os::SharedMemory& m) {
        std::uint32_t v;
        // memcpy reads the four bytes whatever the alignment of Data().
        std::memcpy(&v, m.Data(), sizeof v);
        return v;
    }
    std::string name_;
};

TEST_F(SharedMemoryTest, CreatedZeroFilledAndSharedWithAnotherProcess) {
    os::SharedMemory m(name_, sizeof(std::uint32_t));
    ASSERT_TRUE(m.IsOpen());
    EXPECT_TRUE(m.Created());
    EXPECT_EQ(m.Size(), sizeof(std::uint32_t));
    EXPECT_EQ(Word(m), 0u);
    EXPECT_EQ(os::Process::Run(ostest::PeerPath(), {"shm-write", name_, "0x12345678"}), 0);
    EXPECT_EQ(Word(m), 0x12345678u);

    // A second open of the same name finds the existing object: Created is false and the peer's
    // word is there.
    os::SharedMemory again(name_, sizeof(std::uint32_t));
    ASSERT_TRUE(again.IsOpen());
    EXPECT_FALSE(again.Created());
    EXPECT_EQ(Word(again), 0x12345678u);
}

TEST_F(SharedMemoryTest, ObjectIsOwnerOnly) {
    os::SharedMemory m(name_, 4);
    ASSERT_TRUE(m.IsOpen());
    struct stat st {};
    ASSERT_EQ(stat(("/dev/shm" + os::KernelObjectName(name_)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SharedMemoryTest, LargerOpenGrowsWithZeros) {
    os::SharedMemory small(name_, 4);
    ASSERT_TRUE(small.IsOpen());
    std::memset(small.Data(), 0xAB, 4);
    // Growing from 4 to 8192 bytes keeps byte 3 at 0xAB; bytes 4 through 8191 read zero.
    os::SharedMemory large(name_, 8192);
    ASSERT_TRUE(large.IsOpen());
    const auto* bytes = static_cast<const unsigned char*>(large.Data());
    EXPECT_EQ(bytes[3], 0xAB);
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(bytes[8191], 0);
}

TEST_F(SharedMemoryTest, RemoveLetsTheNextOpenStartAfresh) {
    {
        os::SharedMemory m(name_, 4);
        std::memset(m.Data(), 0xFF, 4);
    }
    // The first mapping was closed at the end of the block above; after Remove, the open below
    // creates a new object, and its word reads 0 rather than 0xFFFFFFFF.
    EXPECT_TRUE(os::SharedMemory::Remove(name_));
    os::SharedMemory m(name_, 4);
    EXPECT_TRUE(m.Created());
    EXPECT_EQ(Word(m), 0u);
}

TEST_F(SharedMemoryTest, ZeroSizeIsRefused) {
    os::SharedMemory m(name_, 0);
    EXPECT_FALSE(m.IsOpen());
    EXPECT_EQ(m.Data(), nullptr);
}

}  // namespace
