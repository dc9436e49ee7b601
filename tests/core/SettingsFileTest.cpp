#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "core/AppState.h"
#include "core/PasswordHash.h"
#include "core/SettingsFile.h"
#include "platform/os/FileAppend.h"
#include "platform/os/WriterFile.h"
#include "platform/text/Text.h"
#include "tests/support/AddressSpaceLimit.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempProgramFolder.h"

// No allocation of this test comes near a gigabyte: one that does (a file of gigabytes read whole) aborts at
// once instead of taking the machine's memory first.
extern "C" const char* __asan_default_options() {
    return "max_allocation_size_mb=1024";
}

namespace {

// The temporary file this process saves the settings through.
std::string IniWork() {
    return "KR7720RMT.INI." + os::WriterTag() + ".tmp";
}

class SettingsFileTest : public ::testing::Test {
  protected:
    void SetUp() override { Settings = AppSettings{}; }
    void WriteIni(const std::string& utf8) const { folder_.Write("KR7720RMT.INI", text::ToCp932(utf8)); }
    std::string ReadIni() const { return text::FromCp932(folder_.Read("KR7720RMT.INI")); }

    TempProgramFolder folder_;
};

TEST_F(SettingsFileTest, MissingFileReadsNothingAndIsNeverCreated) {
    Settings.PortNo = 7;
    EXPECT_EQ(LoadSettings(), 0);
    EXPECT_EQ(Settings.PortNo, 7);
    EXPECT_EQ(SaveSettings(), 1);
    EXPECT_FALSE(folder_.Exists("KR7720RMT.INI"));
}

TEST_F(SettingsFileTest, OnlyCommSectionGivesDefaultsAndWritesTheFifteenKeys) {
    WriteIni("[COMM]\r\nCommMode=1\r\nPortNo=3\r\n");
    ASSERT_EQ(LoadSettings(), 1);
    EXPECT_EQ(Settings.CommMode, 1);
    EXPECT_EQ(Settings.PortNo, 3);
    EXPECT_EQ(Settings.PcMode, 0);
    EXPECT_EQ(Settings.Bps, 4);
    EXPECT_EQ(Settings.Cmd01, "ATB0E0L3M2TQ0V1X1&K0&P1");
    EXPECT_EQ(Settings.Cmd02, "AT%C0+MS=0,0,300,300");
    EXPECT_EQ(Settings.Code, "9846");
    EXPECT_EQ(Settings.SysCode, 0xFFFF);
    EXPECT_EQ(Settings.SvcCode1, 0xFFFF);
    EXPECT_EQ(Settings.FtpPortno, 17000);
    EXPECT_EQ(Settings.FtpLoginname, "LX-PB4471");
    EXPECT_EQ(Settings.FtpPassword, "LX-PB4471");
    EXPECT_EQ(Settings.FtpTimeOut, 5000);
    EXPECT_EQ(Settings.CardReader, 0);
    EXPECT_EQ(Settings.LineChangePin, "9361");
    EXPECT_EQ(Settings.AdminName, "mordakine");

    ASSERT_EQ(SaveSettings(), 1);
    const std::string ini = ReadIni();
    for (const char* line :
         {"[PCMODE]\r\nPcMode=0\r\n", "CommMode=1\r\nPortNo=3\r\n",
          "[MODEM]\r\nCmd01=ATB0E0L3M2TQ0V1X1&K0&P1\r\n", "Cmd02=AT%C0+MS=0,0,300,300\r\n",
          "[LOG]\r\nLog=0\r\n", "[CODE]\r\nCode=9846\r\nLineChangePin=9361\r\n", "[COMBPS]\r\nBps=4\r\n",
          "[TYPEC]\r\nSysCode=FFFF\r\nSvcCode1=FFFF\r\nIdOffset=0\r\n", "[DEBUG]\r\nTraceLog=0\r\n",
          "[CardReader]\r\nCARDREADER=0\r\n", "[FTP]\r\nFtpTimeOut=5000\r\n"}) {
        EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
    }
    for (const char* absent : {"FtpPortno", "FtpLoginname", "FtpPassword", "[ADMIN]"}) {
        EXPECT_EQ(ini.find(absent), std::string::npos) << absent;
    }
}

struct ReadCase {
    const char* name;
    const char* ini;
    void (*check)(const AppSettings&);
};

class SettingsReadTest : public SettingsFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsReadTest, ReadsAsTheProfileRulesSay) {
    WriteIni(GetParam().ini);
    ASSERT_EQ(LoadSettings(), 1);
    GetParam().check(Settings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsReadTest,
    ::testing::Values(
        ReadCase{"LowerCaseHex", "[TYPEC]\nSysCode=fe00\n",
                 [](const AppSettings& s) { EXPECT_EQ(s.SysCode, 0xFE00); }},
        ReadCase{"CodeKeepsFourCharacters", "[CODE]\nCode=123456\n",
                 [](const AppSettings& s) { EXPECT_EQ(s.Code, "1234"); }},
        ReadCase{"EmptyPortIsZeroNotTheDefault", "[COMM]\nPortNo=\n",
                 [](const AppSettings& s) { EXPECT_EQ(s.PortNo, 0); }},
        ReadCase{"SixteenBitFieldKeepsLowBits", "[PCMODE]\nPcMode=70000\n",
                 [](const AppSettings& s) { EXPECT_EQ(s.PcMode, static_cast<std::int16_t>(70000 - 65536)); }},
        ReadCase{"DigitsUpToFirstOtherCharacter", "[COMBPS]\nBps= 7x\n[TYPEC]\nIdOffset=-12ab\n",
                 [](const AppSettings& s) {
                     EXPECT_EQ(s.Bps, 7);
                     EXPECT_EQ(s.IdOffset, -12);
                 }},
        ReadCase{"NamesWithoutLetterCaseAndBlanks", "[cardreader]\n  cardreader = 1 \n[ftp]\nftpportno=21\n",
                 [](const AppSettings& s) {
                     EXPECT_EQ(s.CardReader, 1);
                     EXPECT_EQ(s.FtpPortno, 21);
                 }},
        ReadCase{"FtpTextsCutToSixteen", "[FTP]\nFtpLoginname=abcdefghijklmnopqrstu\n",
                 [](const AppSettings& s) { EXPECT_EQ(s.FtpLoginname, "abcdefghijklmnop"); }},
        ReadCase{"QuotedValueLosesItsQuotes", "[MODEM]\nCmd01=\"ATZ\"\n",
                 [](const AppSettings& s) { EXPECT_EQ(s.Cmd01, "ATZ"); }},
        ReadCase{"CommentedKeyIsNotAKey", "[COMM]\n;PortNo=5\n",
                 [](const AppSettings& s) { EXPECT_EQ(s.PortNo, 1); }},
        ReadCase{"LineChangePinOfTheCodeSection", "[code]\nlinechangepin=0427\n",
                 [](const AppSettings& s) { EXPECT_EQ(s.LineChangePin, "0427"); }},
        ReadCase{"LineChangePinKeepsEightCharacters", "[CODE]\nLineChangePin=123456789\n",
                 [](const AppSettings& s) { EXPECT_EQ(s.LineChangePin, "12345678"); }},
        ReadCase{"LineChangePinInAnotherSectionIsNotRead", "[COMM]\nLineChangePin=1111\n",
                 [](const AppSettings& s) { EXPECT_EQ(s.LineChangePin, "9361"); }},
        // A CR without an LF after it ends no line: within a value it is part of the value, at the end of a
        // line it is a blank like any other.
        ReadCase{"LoneCrWithinAValueIsKept", "[MODEM]\nCmd01=AT\rZ\r\r\nCmd02=X\r\r",
                 [](const AppSettings& s) {
                     EXPECT_EQ(s.Cmd01, "AT\rZ");
                     EXPECT_EQ(s.Cmd02, "X");
                 }},
        ReadCase{"LoneCrDoesNotStartALine", "[COMM]\rPortNo=5\n",
                 [](const AppSettings& s) { EXPECT_EQ(s.PortNo, 1); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct StableCase {
    const char* name;
    const char* ini;  // bytes as the file holds them
};

// Files with CRs that no LF follows, of either line end.
const StableCase kStable[] = {
    {"crs_at_the_end_of_the_last_line", "q\nx\r\r"},
    {"crs_at_the_end_of_a_key_kept_as_it_is", "[MODEM]\nOther=AT\r\r"},
    {"cr_within_a_value", "[MODEM]\nCmd01=A\rB\nCmd02=C\r\rD\n"},
    {"crs_before_crlf", "[MODEM]\r\nCmd01=AT\r\r\r\n; note\r\r\n"},
    {"cr_after_a_section", "[COMM]\rPortNo=5\r"},
    {"only_crs", "\r\r\r"},
};

class SettingsStableTest : public SettingsFileTest, public ::testing::WithParamInterface<StableCase> {
  protected:
    // Loads and saves; gives the file as saved.
    std::string LoadAndSave() const {
        Settings = AppSettings{};
        EXPECT_EQ(LoadSettings(), 1);
        EXPECT_EQ(SaveSettings(), 1);
        return folder_.Read("KR7720RMT.INI");
    }
};

TEST_P(SettingsStableTest, LoadSaveLoadGivesTheSameSettingsAndTheSameFile) {
    folder_.Write("KR7720RMT.INI", GetParam().ini);
    const std::string saved = LoadAndSave();
    const AppSettings first = Settings;
    EXPECT_EQ(LoadAndSave(), saved);
    EXPECT_EQ(Settings.Cmd01, first.Cmd01);
    EXPECT_EQ(Settings.Cmd02, first.Cmd02);
    EXPECT_EQ(Settings.PortNo, first.PortNo);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsStableTest, ::testing::ValuesIn(kStable),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, WritingKeepsOtherLinesAndRewritesValuesInTheirForm) {
    WriteIni("; 登録器の設定\r\n[TYPEC]\r\nSysCode=fe00\r\nOther=そのまま\r\n\r\n[FTP]\r\nFtpPortno=21\r\n");
    ASSERT_EQ(LoadSettings(), 1);
    Settings.PcMode = -1;  // written as unsigned 16-bit
    Settings.IdOffset = -5;
    ASSERT_EQ(SaveSettings(), 1);
    const std::string ini = ReadIni();
    EXPECT_EQ(ini.rfind("; 登録器の設定\r\n[TYPEC]\r\nSysCode=FE00\r\nOther=そのまま\r\n", 0), 0u) << ini;
    EXPECT_NE(ini.find("SvcCode1=FFFF\r\nIdOffset=-5\r\n\r\n[FTP]\r\nFtpPortno=21\r\nFtpTimeOut=5000\r\n"),
              std::string::npos)
        << ini;
    EXPECT_NE(ini.find("PcMode=65535"), std::string::npos);
}

TEST_F(SettingsFileTest, LineChangePinIsWrittenBackAsRead) {
    WriteIni("[CODE]\r\nCode=1111\r\nLineChangePin=2580\r\n");
    ASSERT_EQ(LoadSettings(), 1);
    EXPECT_EQ(Settings.LineChangePin, "2580");
    ASSERT_EQ(SaveSettings(), 1);
    EXPECT_NE(ReadIni().find("[CODE]\r\nCode=1111\r\nLineChangePin=2580\r\n"), std::string::npos)
        << ReadIni();
    Settings = AppSettings{};
    ASSERT_EQ(LoadSettings(), 1);
    EXPECT_EQ(Settings.LineChangePin, "2580");
}

TEST_F(SettingsFileTest, ValueThatReadingWouldChangeIsWrittenInQuotes) {
    WriteIni("[MODEM]\r\nCmd01=\" ATZ \"\r\nCmd02='\"AT\"'\r\n");
    ASSERT_EQ(LoadSettings(), 1);
    ASSERT_EQ(Settings.Cmd01, " ATZ ");
    ASSERT_EQ(Settings.Cmd02, "\"AT\"");
    Settings.Cmd01 = "\tATZ";
    ASSERT_EQ(SaveSettings(), 1);
    EXPECT_NE(ReadIni().find("Cmd01=\"\tATZ\"\r\nCmd02=\"\"AT\"\"\r\n"), std::string::npos) << ReadIni();
    ASSERT_EQ(LoadSettings(), 1);
    EXPECT_EQ(Settings.Cmd01, "\tATZ");
    EXPECT_EQ(Settings.Cmd02, "\"AT\"");
}

TEST_F(SettingsFileTest, FileDeletedWhileRunningIsNotRecreated) {
    WriteIni("[COMM]\nPortNo=2\n");
    ASSERT_EQ(LoadSettings(), 1);
    std::filesystem::remove(folder_.Path("KR7720RMT.INI"));
    SaveSettings();
    EXPECT_FALSE(folder_.Exists("KR7720RMT.INI"));
}

// A file that cannot take the settings stays whole as it was, and the caller hears of it; a file that already
// holds every value is not written at all, so nothing is reported lost.
struct UnwritableCase {
    const char* name;
    void (*block)(const TempProgramFolder& folder);  // run after the settings were read
    bool changed;
    int result;
};

class SettingsUnwritableTest : public SettingsFileTest,
                               public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(SettingsUnwritableTest, TheFileStaysWholeAndAFailedWriteIsReported) {
    const UnwritableCase& c = GetParam();
    const std::string ini =
        "[PCMODE]\r\nPcMode=2\r\n[COMM]\r\nCommMode=1\r\nPortNo=3\r\n[MODEM]\r\nCmd01=ATZ\r\nCmd02=AT&F\r\n"
        "[LOG]\r\nLog=1\r\n[CODE]\r\nCode=4711\r\nLineChangePin=2468\r\n[COMBPS]\r\nBps=6\r\n[TYPEC]"
        "\r\nSysCode=FE00\r\n"
        "SvcCode1=090F\r\nIdOffset=12\r\n[DEBUG]\r\nTraceLog=1\r\n[CardReader]\r\nCARDREADER=1\r\n"
        "[FTP]\r\nFtpTimeOut=7000\r\n";
    WriteIni(ini);
    ASSERT_EQ(LoadSettings(), 1);
    ASSERT_EQ(SaveSettings(), 1);
    ASSERT_EQ(ReadIni(), ini) << "the file holds every value already";
    c.block(folder_);
    if (c.changed) {
        Settings.PortNo = 5;
    }
    EXPECT_EQ(SaveSettings(), c.result);
    EXPECT_EQ(ReadIni(), ini);
    EXPECT_FALSE(std::filesystem::is_regular_file(folder_.Path(IniWork())));
}

void ReadOnly(const TempProgramFolder& folder) {
    // Read-only by its mode, whether or not the user running the test could write it anyway (root can).
    ::chmod(folder.Path("KR7720RMT.INI").c_str(), 0444);
}
// Every name the save may write its new file under is taken (by folders of somebody else's): the save
// is told to have failed rather than writing through any of them.
void EveryWorkNameTaken(const TempProgramFolder& folder) {
    const std::string base = folder.Path("KR7720RMT.INI." + os::WriterTag());
    std::filesystem::create_directory(base + ".tmp");
    for (int n = 1; n < 100; ++n) {
        std::filesystem::create_directory(base + "-" + std::to_string(n) + ".tmp");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsUnwritableTest,
    ::testing::Values(UnwritableCase{"ReadOnlyChanged", &ReadOnly, true, 0},
                      UnwritableCase{"ReadOnlyUnchanged", &ReadOnly, false, 1},
                      UnwritableCase{"EveryWorkNameTakenChanged", &EveryWorkNameTaken, true, 0}),
    [](const ::testing::TestParamInfo<UnwritableCase>& info) { return std::string(info.param.name); });

// Another member made the settings file 8 GB (a sparse file, so no disk is used). No settings file of the
// program comes near that size, and reading it whole would take the memory and abort the program: it is
// refused as a file that cannot be read, at a save and at start, and stays as it is. The save and the start
// run in a child under an address-space limit of its own, so that a read of it whole fails at once in any
// build.
TEST_F(SettingsFileTest, AFileOfGigabytesIsRefusedUnread) {
    constexpr std::uintmax_t kHuge = std::uintmax_t{8} << 30;
    WriteIni("[COMM]\r\nPortNo=2\r\n");
    ASSERT_EQ(LoadSettings(), 1);
    Settings.PortNo = 5;
    std::filesystem::resize_file(folder_.Path("KR7720RMT.INI"), kHuge);
    const int code = RunWithAddressSpaceLimit([] {
        if (SaveSettings() != 0) {
            return 10;
        }
        Settings = AppSettings{};
        return LoadSettings() == 0 && Settings.PortNo == 0 ? 0 : 11;
    });
    EXPECT_EQ(code, 0) << "-1: the child died (an abort, the memory taken); 10: saved; 11: loaded";
    EXPECT_EQ(std::filesystem::file_size(folder_.Path("KR7720RMT.INI")), kHuge);
    EXPECT_FALSE(folder_.Exists(IniWork()));
}

TEST_F(SettingsFileTest, AWriteCutShortByTheFileSizeLimitLeavesTheFileWhole) {
    WriteIni("[COMM]\r\nPortNo=2\r\n");
    ASSERT_EQ(LoadSettings(), 1);
    Settings.PortNo = 5;
    int result = 1;
    {
        const FileSizeLimit full(40);
        result = SaveSettings();
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadIni(), "[COMM]\r\nPortNo=2\r\n");
    EXPECT_FALSE(folder_.Exists(IniWork()));
    EXPECT_EQ(SaveSettings(), 1) << "with room again";
    ASSERT_EQ(LoadSettings(), 1);
    EXPECT_EQ(Settings.PortNo, 5);
}

TEST_F(SettingsFileTest, AdministratorPasswordHashReplacesTheClearValue) {
    WriteIni("[ADMIN]\r\nName=chief\r\nPassword=secret1\r\n");
    ASSERT_EQ(LoadSettings(), 1);
    EXPECT_EQ(Settings.AdminName, "chief");
    EXPECT_EQ(Settings.AdminPassword, "secret1");
    SaveSettings();
    EXPECT_NE(ReadIni().find("Password=secret1"), std::string::npos) << "an unused clear value stays";

    Settings.AdminPassword = PasswordHash::Make("secret1");
    SaveSettings();
    const std::string ini = ReadIni();
    EXPECT_EQ(ini.find("secret1"), std::string::npos);
    ASSERT_EQ(LoadSettings(), 1);
    EXPECT_TRUE(PasswordHash::Verify(Settings.AdminPassword, "secret1"));
}

// An administrator changes the password in the file while a program that was logged into with the old clear
// value runs: that program's exit keeps the administrator's new value, and every other change of its own
// still goes in.
TEST_F(SettingsFileTest, TheHashReplacesOnlyTheClearValueThisProgramRead) {
    WriteIni("[COMM]\r\nPortNo=2\r\n[ADMIN]\r\nName=chief\r\nPassword=secret1\r\n");
    ASSERT_EQ(LoadSettings(), 1);
    WriteIni("[COMM]\r\nPortNo=2\r\n[ADMIN]\r\nName=chief\r\nPassword=changed7\r\n");
    Settings.AdminPassword = PasswordHash::Make("secret1");
    Settings.PortNo = 4;
    ASSERT_EQ(SaveSettings(), 1);
    const std::string ini = ReadIni();
    EXPECT_NE(ini.find("Password=changed7\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("PortNo=4\r\n"), std::string::npos) << ini;
}

// A program alone on its folder: the save writes every key in its written form where the file holds it, adds
// the missing ones and keeps every other line, exactly so.
struct ExactCase {
    const char* name;
    void (*change)(AppSettings&);
    const char* saved;
};

class SettingsExactSaveTest : public SettingsFileTest, public ::testing::WithParamInterface<ExactCase> {};

TEST_P(SettingsExactSaveTest, AProgramAloneWritesTheFileExactlySo) {
    WriteIni(
        "; 登録器の設定\r\n[comm]\r\n portno = 03 \r\nCommMode=1\r\n\r\n[TYPEC]\r\nSysCode=fe00\r\n"
        "[MODEM]\r\nCmd01=\"ATZ\"\r\n[CODE]\r\nCode=123456\r\nOther=そのまま\r\n[FTP]\r\nFtpPortno=21\r\n"
        "[ADMIN]\r\nName=chief\r\nPassword=secret1\r\n");
    ASSERT_EQ(LoadSettings(), 1);
    GetParam().change(Settings);
    ASSERT_EQ(SaveSettings(), 1);
    EXPECT_EQ(ReadIni(), GetParam().saved);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsExactSaveTest,
    ::testing::Values(
        ExactCase{
            "NothingChanged", [](AppSettings&) {},
            "; 登録器の設定\r\n[comm]\r\nPortNo=3\r\nCommMode=1\r\n\r\n[TYPEC]\r\nSysCode=FE00\r\n"
            "SvcCode1=FFFF\r\nIdOffset=0\r\n[MODEM]\r\nCmd01=ATZ\r\nCmd02=AT%C0+MS=0,0,300,300\r\n[CODE]\r\n"
            "Code=1234\r\nOther=そのまま\r\nLineChangePin=9361\r\n[FTP]\r\nFtpPortno=21\r\nFtpTimeOut="
            "5000\r\n"
            "[ADMIN]\r\nName=chief\r\nPassword=secret1\r\n\r\n[PCMODE]\r\nPcMode=0\r\n\r\n[LOG]\r\nLog=0\r\n"
            "\r\n[COMBPS]\r\nBps=4\r\n\r\n[DEBUG]\r\nTraceLog=0\r\n\r\n[CardReader]\r\nCARDREADER=0\r\n"},
        ExactCase{
            "PortCommandsAndCodeChanged",
            [](AppSettings& s) {
                s.PortNo = 5;
                s.Cmd01 = " ATZ";
                s.Cmd02 = "AT&F1";
                s.Code = "0427";
                s.CardReader = 1;
            },
            "; 登録器の設定\r\n[comm]\r\nPortNo=5\r\nCommMode=1\r\n\r\n[TYPEC]\r\nSysCode=FE00\r\n"
            "SvcCode1=FFFF\r\nIdOffset=0\r\n[MODEM]\r\nCmd01=\" ATZ\"\r\nCmd02=AT&F1\r\n[CODE]\r\n"
            "Code=0427\r\nOther=そのまま\r\nLineChangePin=9361\r\n[FTP]\r\nFtpPortno=21\r\nFtpTimeOut="
            "5000\r\n"
            "[ADMIN]\r\nName=chief\r\nPassword=secret1\r\n\r\n[PCMODE]\r\nPcMode=0\r\n\r\n[LOG]\r\nLog=0\r\n"
            "\r\n[COMBPS]\r\nBps=4\r\n\r\n[DEBUG]\r\nTraceLog=0\r\n\r\n[CardReader]\r\nCARDREADER=1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A program of its own on the test's program folder: a forked child that reads the settings file as a
// program does at its start and then, at each turn the test gives it, makes that turn's change to its
// settings and saves them, as a program does at its exit.
class SettingsProgram {
  public:
    using Change = std::function<void(AppSettings&)>;

    // Returns once the child has read the settings file.
    explicit SettingsProgram(std::vector<Change> turns)
        : turns_(std::move(turns)), child_([this] { return Run(); }) {
        toChild_.CloseEnd(0);
        fromChild_.CloseEnd(1);
        loaded_ = Answer() == 1;
    }
    ~SettingsProgram() {
        WriteByte(toChild_.fd[1], kEnd);
        child_.Wait(30000);
    }
    SettingsProgram(const SettingsProgram&) = delete;
    SettingsProgram& operator=(const SettingsProgram&) = delete;

    bool Loaded() const { return loaded_; }
    // Makes the change of turn `turn` in the child and saves: what SaveSettings returned there, -1 when the
    // child is gone.
    int ChangeAndSave(std::size_t turn) {
        return WriteByte(toChild_.fd[1], static_cast<int>(turn)) ? Answer() : -1;
    }

  private:
    static constexpr int kEnd = 255;  // no turn: the program ends

    // The two ends of a pipe, each closed when no longer used.
    struct Pipe {
        Pipe() {
            if (::pipe2(fd, O_CLOEXEC) != 0) {
                fd[0] = fd[1] = -1;
            }
        }
        ~Pipe() {
            CloseEnd(0);
            CloseEnd(1);
        }
        Pipe(const Pipe&) = delete;
        Pipe& operator=(const Pipe&) = delete;
        void CloseEnd(int end) {
            if (fd[end] >= 0) {
                ::close(fd[end]);
                fd[end] = -1;
            }
        }
        int fd[2];
    };

    static bool WriteByte(int fd, int value) {
        const auto byte = static_cast<unsigned char>(value);
        return ::write(fd, &byte, 1) == 1;
    }
    // The byte read, or -1 at the end of the pipe.
    static int ReadByte(int fd) {
        unsigned char byte = 0;
        return ::read(fd, &byte, 1) == 1 ? byte : -1;
    }
    // The child's answer, or -1 when none comes: the other children hold this pipe's end too, so a child
    // that died does not end it.
    int Answer() const {
        pollfd ready{fromChild_.fd[0], POLLIN, 0};
        return ::poll(&ready, 1, 30000) == 1 ? ReadByte(fromChild_.fd[0]) : -1;
    }

    // The child: reads the settings, then saves at each turn until the test tells it to end.
    int Run() {
        toChild_.CloseEnd(1);
        fromChild_.CloseEnd(0);
        Settings = AppSettings{};
        if (!WriteByte(fromChild_.fd[1], LoadSettings())) {
            return 1;
        }
        for (int turn = ReadByte(toChild_.fd[0]); turn >= 0 && turn != kEnd;
             turn = ReadByte(toChild_.fd[0])) {
            turns_.at(static_cast<std::size_t>(turn))(Settings);
            if (!WriteByte(fromChild_.fd[1], SaveSettings())) {
                return 1;
            }
        }
        return 0;
    }

    std::vector<Change> turns_;
    Pipe toChild_;
    Pipe fromChild_;
    ForkedChild child_;  // started last, once the pipes are there
    bool loaded_ = false;
};

// Three programs on one folder read the same settings file at their starts; then each saves its own changes
// in turn. A save writes only what its program changed since it read the file or last saved it, so every
// change stays, whoever saves after it.
TEST_F(SettingsFileTest, EachProgramSavesOnlyWhatItChangedAndKeepsWhatOthersSaved) {
    WriteIni(
        "[PCMODE]\r\nPcMode=2\r\n[COMM]\r\nCommMode=1\r\nPortNo=3\r\n[MODEM]\r\nCmd01=ATZ\r\nCmd02=AT&F\r\n"
        "; 保守用\r\n[LOG]\r\nLog=0\r\n[CODE]\r\nCode=4711\r\nLineChangePin=2468\r\n[COMBPS]\r\nBps=6\r\n"
        "[TYPEC]\r\nSysCode=FE00\r\nSvcCode1=090F\r\nIdOffset=12\r\n[DEBUG]\r\nTraceLog=1\r\n"
        "[CardReader]\r\nCARDREADER=1\r\n[FTP]\r\nFtpPortno=2121\r\nFtpTimeOut=7000\r\n"
        "[ADMIN]\r\nName=chief\r\nPassword=secret1\r\n");
    struct Turn {
        std::size_t program;
        SettingsProgram::Change change;
    };
    const Turn turns[] = {
        // The connection port in the environment settings.
        {0, [](AppSettings& s) { s.PortNo = 6; }},
        // The modem commands.
        {1,
         [](AppSettings& s) {
             s.Cmd01 = "ATB1E0L2M1";
             s.Cmd02 = "AT%C1";
         }},
        // The administrator's first login, which hashes the password; a command changed and changed back.
        {2,
         [](AppSettings& s) {
             s.AdminPassword = PasswordHash::Make("secret1");
             s.Cmd02 = "AT+X";
             s.Cmd02 = "AT&F";
         }},
        // The port again, which the first program changed and saved before.
        {1, [](AppSettings& s) { s.PortNo = 8; }},
        // The first program once more: its port stays as the other program saved it.
        {0, [](AppSettings& s) { s.Log = 1; }},
        // A program that changed nothing, at its exit.
        {2, [](AppSettings&) {}},
    };
    std::vector<SettingsProgram::Change> changes;
    for (const Turn& t : turns) {
        changes.push_back(t.change);
    }
    std::vector<std::unique_ptr<SettingsProgram>> programs;
    for (int i = 0; i < 3; ++i) {
        programs.push_back(std::make_unique<SettingsProgram>(changes));
        ASSERT_TRUE(programs.back()->Loaded());
    }
    for (std::size_t i = 0; i < std::size(turns); ++i) {
        ASSERT_EQ(programs[turns[i].program]->ChangeAndSave(i), 1) << "turn " << i;
    }
    programs.clear();

    const std::string ini = ReadIni();
    ASSERT_EQ(LoadSettings(), 1);
    EXPECT_EQ(Settings.PortNo, 8) << ini;
    EXPECT_EQ(Settings.Cmd01, "ATB1E0L2M1") << ini;
    EXPECT_EQ(Settings.Cmd02, "AT%C1") << ini;
    EXPECT_EQ(Settings.Log, 1) << ini;
    EXPECT_TRUE(PasswordHash::Verify(Settings.AdminPassword, "secret1")) << ini;
    EXPECT_TRUE(PasswordHash::IsHash(Settings.AdminPassword)) << ini;
    // The keys nobody changed, and the lines no program writes, as they were.
    for (const char* kept :
         {"[PCMODE]\r\nPcMode=2\r\n[COMM]\r\nCommMode=1\r\n", "; 保守用\r\n",
          "[CODE]\r\nCode=4711\r\nLineChangePin=2468\r\n[COMBPS]\r\nBps=6\r\n[TYPEC]\r\n"
          "SysCode=FE00\r\nSvcCode1=090F\r\nIdOffset=12\r\n[DEBUG]\r\nTraceLog=1\r\n[CardReader]"
          "\r\nCARDREADER=1\r\n[FTP]\r\nFtpPortno=2121\r\nFtpTimeOut=7000\r\n"}) {
        EXPECT_NE(ini.find(kept), std::string::npos) << kept << " in\n" << ini;
    }
}

// Two programs save their own keys over and over at the same time. Each save reads the file and puts the new
// one in place under the file's lock, so none is ever made from a file read before the other's save and put
// in place after it: each program's last saved value is in the file whenever it looks.
TEST_F(SettingsFileTest, SavesAtOnceNeverPutBackWhatTheOtherJustSaved) {
    WriteIni("[COMM]\r\nCommMode=1\r\nPortNo=3\r\n[MODEM]\r\nCmd01=ATZ\r\nCmd02=AT&F\r\n");
    ASSERT_EQ(LoadSettings(), 1);
    constexpr int kSaves = 150;
    // Each program changes only its own key, and counts the times the file lost its last saved value.
    const auto program = [this](std::string (*line)(int), void (*change)(AppSettings&, int)) {
        return [this, line, change] {
            int lost = 0;
            for (int i = 1; i <= kSaves; ++i) {
                change(Settings, i);
                if (SaveSettings() != 1) {
                    return 100;
                }
                lost += ReadIni().find(line(i)) == std::string::npos ? 1 : 0;
            }
            return std::min(lost, 99);
        };
    };
    ForkedChild port(program([](int i) { return text::StrPrintf("PortNo=%d\r\n", 100 + i); },
                             [](AppSettings& s, int i) { s.PortNo = static_cast<std::int16_t>(100 + i); }));
    ForkedChild command(program([](int i) { return text::StrPrintf("Cmd01=AT&C%d\r\n", i); },
                                [](AppSettings& s, int i) { s.Cmd01 = text::StrPrintf("AT&C%d", i); }));
    ASSERT_TRUE(port.Started() && command.Started());
    EXPECT_EQ(port.Wait(120000), 0) << "times the port saved was gone again, or 100 for a failed save";
    EXPECT_EQ(command.Wait(120000), 0) << "times the command saved was gone again, or 100 for a failed save";
    ASSERT_EQ(LoadSettings(), 1);
    EXPECT_EQ(Settings.PortNo, 100 + kSaves);
    EXPECT_EQ(Settings.Cmd01, text::StrPrintf("AT&C%d", kSaves));
    EXPECT_EQ(Settings.Cmd02, "AT&F");
}

// Two programs on one program folder end at the same time: each save puts one whole file in place and
// succeeds, and the file is never anything but one program's whole save.
TEST_F(SettingsFileTest, TwoProgramsSavingAtOnceEachLeaveAWholeFile) {
    WriteIni(
        "[PCMODE]\r\nPcMode=1\r\n[COMM]\r\nCommMode=2\r\nPortNo=6\r\n[MODEM]\r\nCmd01=ATZ\r\nCmd02=AT&F\r\n");
    ASSERT_EQ(LoadSettings(), 1);
    const AppSettings loaded = Settings;
    // Each program alternates between two settings of its own, so that every save changes the file; the
    // four files are of four lengths, so that one cut into another shows.
    const auto settingsOf = [&](int program, int turn) {
        AppSettings s = loaded;
        s.Cmd01 =
            std::string(static_cast<std::size_t>(30 + 90 * program + 40 * turn), program == 0 ? 'K' : 'W');
        s.PortNo = static_cast<std::int16_t>(2 + 2 * program + turn);
        return s;
    };
    const std::string original = folder_.Read("KR7720RMT.INI");
    std::set<std::string> wholeFiles;
    for (int program = 0; program < 2; ++program) {
        for (int turn = 0; turn < 2; ++turn) {
            Settings = settingsOf(program, turn);
            ASSERT_EQ(SaveSettings(), 1);
            wholeFiles.insert(folder_.Read("KR7720RMT.INI"));
        }
    }
    ASSERT_EQ(wholeFiles.size(), 4u);
    folder_.Write("KR7720RMT.INI", original);

    constexpr int kSaves = 150;
    const auto program = [&](int which) {
        return [&, which] {
            int failed = 0;
            for (int i = 0; i < kSaves; ++i) {
                Settings = settingsOf(which, i % 2);
                failed += SaveSettings() == 1 ? 0 : 1;
            }
            return failed == 0 ? 0 : 1;
        };
    };
    ForkedChild first(program(0)), second(program(1));
    ASSERT_TRUE(first.Started() && second.Started());
    int mixed = 0;
    while (!(first.Ended() && second.Ended())) {
        const std::string now = folder_.Read("KR7720RMT.INI");
        mixed += now != original && wholeFiles.count(now) == 0 ? 1 : 0;
    }
    EXPECT_EQ(first.Wait(0), 0) << "a save reported a failure";
    EXPECT_EQ(second.Wait(0), 0) << "a save reported a failure";
    EXPECT_EQ(mixed, 0) << "times the file was neither program's whole save";
    EXPECT_EQ(wholeFiles.count(folder_.Read("KR7720RMT.INI")), 1u);
    // Beside the file only the lock the saves took, which stays as every lock file does.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Root())) {
        const std::string name = entry.path().filename().string();
        if (!(name.starts_with(".KR7720RMT.INI.") && name.ends_with(".lock"))) {
            EXPECT_EQ(name, "KR7720RMT.INI") << "left behind";
        }
    }
}

// A program killed while saving leaves its temporary file behind; the next start removes it, but never the
// file of a program that still saves, nor one of another machine sharing the folder, nor a file of another
// form.
TEST_F(SettingsFileTest, StartUpRemovesOnlyTheTemporaryFilesOfKilledProgramsOfThisMachine) {
    WriteIni("[COMM]\r\nPortNo=6\r\n");
    const auto put = [this](const std::string& name) { folder_.Write(name, "[COMM]\r\nPortN"); };
    // Each child names its writer tag in a file of its own once its files are there.
    const auto tell = [this](const std::string& name) {
        folder_.Write(name + ".part", os::WriterTag());
        std::filesystem::rename(folder_.Path(name + ".part"), folder_.Path(name));
    };
    // The killed program: its own temporary file, and its process ID under another host's name and in names
    // of other forms.
    ForkedChild killed([&] {
        const std::string tag = os::WriterTag();
        put("KR7720RMT.INI." + tag + ".tmp");
        put("KR7720RMT.INI.elsewhere" + tag.substr(tag.rfind('.')) + ".tmp");
        put("KR7720RMT.INI." + tag + ".tmp.old");
        put("KR7720RMT.INI." + tag);
        put("KR7720RMT.INX." + tag + ".tmp");
        tell("killed");
        ::raise(SIGKILL);
        return 0;
    });
    ASSERT_EQ(killed.Wait(30000), -1);
    ForkedChild saving([&] {
        put("KR7720RMT.INI." + os::WriterTag() + ".tmp");
        tell("saving");
        for (;;)
            ::pause();
        return 0;
    });
    ASSERT_TRUE(os::PollUntil(30000, 2, [&] { return folder_.Exists("saving"); }));
    put(IniWork());
    const std::string killedWork = "KR7720RMT.INI." + folder_.Read("killed") + ".tmp";
    const std::string savingWork = "KR7720RMT.INI." + folder_.Read("saving") + ".tmp";
    ASSERT_NE(killedWork, savingWork);
    ASSERT_TRUE(folder_.Exists(killedWork) && folder_.Exists(savingWork));
    const auto names = [this] {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Root())) {
            found.insert(entry.path().filename().string());
        }
        return found;
    };
    std::set<std::string> expected = names();
    ASSERT_EQ(expected.size(), 10u);
    expected.erase(killedWork);

    ASSERT_EQ(LoadSettings(), 1);
    EXPECT_EQ(Settings.PortNo, 6);
    EXPECT_EQ(names(), expected);
}

}  // namespace
