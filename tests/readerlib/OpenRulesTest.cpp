// Which ports open, what a second open does, the stubs, and the shared library as the program loads it.
#include <dirent.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "ReaderFixture.h"
#include "platform/serial/Port.h"
#include "readerlib/QuorilStubs.h"

namespace {

using namespace quoril;

// One refused open: the port number handed to RwIF_Open and the result it must give.
struct OpenCase {
    int port;
    std::uint32_t result;
};

// LibraryFixture attaches the library without opening any port, so each refusal here starts with
// no current port.
class OpenRefusedTest : public LibraryFixture, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenRefusedTest, RefusedAndNothingBecomesCurrent) {
    const OpenCase c = GetParam();
    EXPECT_EQ(RwIF_Open(static_cast<std::uint8_t>(c.port), 9600, 0), c.result);
    EXPECT_EQ(RwIF_Chk_PortOpen(static_cast<std::uint8_t>(c.port)), 0);
    // With no current port, commands that need one answer kNotOpen, and RwIF_Close2 reports the
    // same instead of succeeding.
    EXPECT_EQ(Nm_RwReset(), kNotOpen);
    EXPECT_EQ(RwIF_Close2(), kNotOpen);
    EXPECT_EQ(RwIF_RwActiveChk(), 0);
}

// Ports 5 to 10 pass the number check but have no port; 0 and 102 are not reader ports (101, USB, is tested
// on its own).
INSTANTIATE_TEST_SUITE_P(Ports, OpenRefusedTest,
                         ::testing::Values(OpenCase{5, kNoSuchPort}, OpenCase{10, kNoSuchPort},
                                           OpenCase{0, kBadArgument}, OpenCase{102, kBadArgument},
                                           OpenCase{11, kBadArgument}),
                         [](const auto& info) { return "Port" + std::to_string(info.param.port); });

// The fixture has already opened Port() (COM1, or 101 on USB) as current; an open of any port,
// even one that is not current, is refused, and Nm_CardInfoSet still reaches the reader on the
// current port.
TEST_F(ReaderFixture, SecondOpenIsRefusedWithoutTouchingTheCurrentPort) {
    EXPECT_EQ(RwIF_Open(2, 9600, 0), kAlreadyOpen);
    EXPECT_EQ(RwIF_Open(1, 9600, 0), kAlreadyOpen);
    EXPECT_EQ(RwIF_Chk_PortOpen(Port()), 1);
    EXPECT_EQ(Nm_CardInfoSet(3, 5), kCardOk);
}

// The second RwIF_Close2 shows the close really cleared the current port, and the reopen shows a
// closed port can become current again.
TEST_F(ReaderFixture, CloseClearsTheCurrentPortAndAllowsAnotherOpen) {
    EXPECT_EQ(RwIF_Close2(), kOk);
    EXPECT_EQ(Nm_CardInfoSet(3, 5), kNotOpen);
    EXPECT_EQ(RwIF_Close2(), kNotOpen);
    EXPECT_EQ(RwIF_Open(1, 9600, 0), kOk);
    EXPECT_EQ(Nm_CardInfoSet(3, 5), kCardOk);
}

TEST_F(ReaderFixture, ReplyTimeoutExports) {
    // A negative time-out is refused; 1234 then becomes the value RwIF_GetTmo reads back.
    EXPECT_EQ(RwIF_ChgTmo(-1), kBadArgument);
    EXPECT_EQ(RwIF_ChgTmo(1234), kOk);
    std::int32_t ms = 0;
    EXPECT_EQ(RwIF_GetTmo(&ms), kOk);
    EXPECT_EQ(ms, 1234);
    // A command's own time-out is put back afterwards.
    EXPECT_EQ(Nm_CardInfoSet(3, 5), kCardOk);
    EXPECT_EQ(RwIF_GetTmo(&ms), kOk);
    EXPECT_EQ(ms, 1234);
}

TEST_F(LibraryFixture, PortHeldByAnotherProgramDoesNotOpen) {
    // The simulator is created before anything opens COM1, so the only thing in the way of the
    // first RwIF_Open is the other program's port.
    CardSimPeer sim;
    ASSERT_TRUE(sim.Ready());
    {
        // The other holder lives only in this block; once its destructor has run, COM1 is free and
        // the open after the block succeeds.
        serial::Port other;
        ASSERT_TRUE(other.OpenCom(1));
        EXPECT_EQ(RwIF_Open(1, 9600, 0), kOpenFailed);
        EXPECT_EQ(Nm_RwReset(), kNotOpen);
    }
    EXPECT_EQ(RwIF_Open(1, 9600, 0), kOk);
    EXPECT_EQ(Nm_RwReset(), kCardOk);
}

TEST_F(LibraryFixture, ExplicitLineSettingsOpenWithoutBecomingCurrent) {
    CardSimPeer sim;
    ASSERT_TRUE(sim.Ready());
    // Parity code 7 is no parity the line knows: refused, port left closed.
    EXPECT_EQ(RwIF_RsOpen(1, 9600, 8, 0, 7, 0, 700), kOpenFailed);
    // RwIF_RsOpen opens the line with the given settings, but the kNotOpen from Nm_RwReset shows
    // it does not make the port current; the repeat is still refused as already open.
    EXPECT_EQ(RwIF_RsOpen(1, 9600, 8, 0, 2, 0, 700), kOk);
    EXPECT_EQ(Nm_RwReset(), kNotOpen);
    EXPECT_EQ(RwIF_RsOpen(1, 9600, 8, 0, 2, 0, 700), kAlreadyOpen);
}

// Every stub gives its fixed answer, sends nothing and leaves the port as it was.
TEST_F(ReaderFixture, StubsAnswerTheirFixedResultsAndLeaveThePortAlone) {
    // One real command first, so LastSent holds a frame that the stubs must leave as it is.
    ASSERT_EQ(Nm_CardInfoSet(3, 5), kCardOk);
    const std::string sent = LastSent();
    // Reading the simulator's frames once here means the emptiness check after the stubs counts
    // only frames the stubs might have sent.
    sim->Frames();
#define ZEROS_0
#define ZEROS_1 0
#define ZEROS_2 0, 0
#define ZEROS_3 0, 0, 0
#define ZEROS_4 0, 0, 0, 0
#define ZEROS_5 0, 0, 0, 0, 0
#define ZEROS_6 0, 0, 0, 0, 0, 0
#define ZEROS_7 0, 0, 0, 0, 0, 0, 0
// Token pasting picks the argument list: for example, CALL_OK(X, 2) becomes EXPECT_EQ(X(0, 0),
// kOk) << "X".
#define CALL_OK(name, count) EXPECT_EQ(name(ZEROS_##count), kOk) << #name;
#define CALL_NONE(name, count) name(ZEROS_##count);
#define CALL_TRUE(name, count) EXPECT_TRUE(name(ZEROS_##count)) << #name;
#define CALL_ZERO(name, count) EXPECT_EQ(name(ZEROS_##count), 0u) << #name;
    // QUORIL_STUBS takes four macros, one for each kind of fixed answer, and applies the matching
    // one to each stub's name and argument count.
    QUORIL_STUBS(CALL_OK, CALL_NONE, CALL_TRUE, CALL_ZERO)
    EXPECT_TRUE(sim->Frames().empty());
    EXPECT_EQ(LastSent(), sent);
    // The port is still open and current after the stubs, and the closing command still reaches
    // the reader.
    EXPECT_EQ(RwIF_Chk_PortOpen(Port()), 1);
    EXPECT_EQ(Nm_CardInfoSet(3, 5), kCardOk);
}

// Counts this process's threads as the entries of /proc/self/task, skipping "." and ".."; gives 0
// if the folder cannot be opened.
int ThreadCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task"); d != nullptr) {
        while (const dirent* e = readdir(d)) {
            n += e->d_name[0] != '.';
        }
        closedir(d);
    }
    return n;
}

// The functions a shared library defines in its dynamic symbol table.
std::set<std::string> DefinedFunctions(const std::string& path) {
    // nm -D --defined-only lists the defined dynamic symbols; awk keeps types T, W and i (text,
    // weak, indirect function) and prints the name in field 3.
    const std::string command = "nm -D --defined-only '" + path + "' | awk '$2 ~ /^[TWi]$/ {print $3}'";
    std::set<std::string> names;
    FILE* pipe = popen(command.c_str(), "r");
    // If popen fails, the empty set makes the exact comparison against the expected exports fail.
    if (pipe == nullptr) {
        return names;
    }
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        // Trim drops the newline that fgets keeps.
        names.emplace(text::Trim(line));
    }
    pclose(pipe);
    return names;
}

// The library the program loads: every export under its name, no thread started by loading it.
TEST(SharedLibraryTest, ExportsEveryFunctionAndStartsNoThread) {
    const std::string dir = BuildFolder("QUILMAR_PROGRAM_DIR", "Quilmar");
    const int threads = ThreadCount();
    // RTLD_NOW resolves every symbol during dlopen, so any thread that loading starts exists
    // before the second count.
    void* library = dlopen((dir + "/libQuoril.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_EQ(ThreadCount(), threads);

    const char* working[] = {"RwIF_Open",
                             "RwIF_RsOpen",
                             "RwIF_Close",
                             "RwIF_Close2",
                             "RwIF_Stop",
                             "RwIF_UsbGetSerial",
                             "RwIF_GetASndData",
                             "RwIF_GetHSndData",
                             "RwIF_GetARcvData",
                             "RwIF_GetHRcvData",
                             "RwIF_ChgTmo",
                             "RwIF_GetTmo",
                             "RwIF_ChgBps",
                             "RwIF_GetLineSts",
                             "RwIF_SetLineSts",
                             "RwIF_RwReset",
                             "RwIF_RwActiveChk",
                             "RwIF_Chk_PortOpen",
                             "RwIF_ChgSetting",
                             "Nm_RwReset",
                             "Nm_RwInfoGet",
                             "Nm_CardInfoGet",
                             "Nm_ChgBps",
                             "Nm_CarrierCtl",
                             "Nm_CardInfoSet",
                             "Nm_RequestAllA",
                             "Nm_SelectA",
                             "Nm_AtsGet",
                             "Nm_ParamChg",
                             "Nm_HaltA",
                             "Nm_RequestAllB",
                             "Nm_Attrib",
                             "Nm_HaltB",
                             "Nm_WakeupAllB",
                             "Nm_SelfChk",
                             "Nm_RwRestart",
                             "Nm_RwLed",
                             "Nm_RwBuzzer",
                             "Nm_RwSts",
                             "Nm_AutoSearchCard",
                             "Nm_IcReqest",
                             "Nm_IcSelect",
                             "Nm_IcHalt",
                             "Nm_Polling",
                             "Nm_RwTypeSw",
                             "Nm_RwCrcCtl",
                             "Nm_IcThrough",
                             "Nm_HsRwInfoGet",
                             "Nm_HsRwSelfChk",
                             "Nm_HsCardSearchStart",
                             "Nm_HsSamInfoGet",
                             "Nm_HsSamInfoSet",
                             "Nm_HsEepInfoSet",
                             "Nm_RwChgIcRcvTmo",
                             "Nm_RwRadioCtl",
                             "Nm_IcBitThrough",
                             "Nm_Ic",
                             "Nm_StdSnd",
                             "FeliCa_SetAuthKey",
                             "FeliCa_SetAuthenticationKey",
                             "FeliCa_Authentication",
                             "FeliCa_Read",
                             "FeliCa_Write",
                             "FeliCa_ReadWithoutEncryption",
                             "FeliCa_WriteWithoutEncryption"};
    // 19 RwIF_, 39 Nm_ and 7 FeliCa_ names make 65 working exports; with the 80 stubs that gives
    // 145.
    EXPECT_EQ(std::size(working), 19u + 39u + 7u);
    for (const char* name : working) {
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    }
    int stubs = 0;
#define LOOK_UP(name, count) \
    ++stubs;                 \
    EXPECT_NE(dlsym(library, #name), nullptr) << #name;
    // Each of the four stub kinds goes through LOOK_UP, so every stub is counted once and must
    // resolve.
    QUORIL_STUBS(LOOK_UP, LOOK_UP, LOOK_UP, LOOK_UP)
    EXPECT_EQ(stubs, 80);
    // Internal names stay inside: the dynamic symbol table holds the 145 exports and nothing else.
    EXPECT_EQ(dlsym(library, "_ZN6quoril8TransactEj"), nullptr);
    // The comparison is of whole sets, so an export missing from the library and an extra defined
    // symbol both fail.
    std::set<std::string> expected(std::begin(working), std::end(working));
#define EXPECT_NAME(name, count) expected.insert(#name);
    QUORIL_STUBS(EXPECT_NAME, EXPECT_NAME, EXPECT_NAME, EXPECT_NAME)
    EXPECT_EQ(DefinedFunctions(dir + "/libQuoril.so"), expected);

    using Open = std::uint32_t (*)(std::uint8_t, std::uint32_t, std::uint32_t);
    // The call goes through the copy loaded by dlopen, not the library code linked into the test.
    const auto open = reinterpret_cast<Open>(dlsym(library, "RwIF_Open"));
    // Port 7 passes the number check but has no port, the same as ports 5 and 10 in the open cases
    // above.
    EXPECT_EQ(open(7, 9600, 0), kNoSuchPort);
    EXPECT_EQ(open(102, 0, 0), kBadArgument);
    dlclose(library);
}

}  // namespace
