#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>

#include "core/AppState.h"
#include "core/PasswordHash.h"
#include "core/SettingsFile.h"
#include "platform/os/FileAppend.h"
#include "platform/text/Text.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempProgramFolder.h"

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
    EXPECT_FALSE(folder_.Exists(IniWork()));
}

void ReadOnly(const TempProgramFolder& folder) {
    // Read-only by its mode, whether or not the user running the test could write it anyway (root can).
    ::chmod(folder.Path("KR7720RMT.INI").c_str(), 0444);
}
void FullDevice(const TempProgramFolder& folder) {
    PointAtFullDevice(folder.Path(IniWork()));
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsUnwritableTest,
                         ::testing::Values(UnwritableCase{"ReadOnlyChanged", &ReadOnly, true, 0},
                                           UnwritableCase{"ReadOnlyUnchanged", &ReadOnly, false, 1},
                                           UnwritableCase{"DiskFullChanged", &FullDevice, true, 0}),
                         [](const ::testing::TestParamInfo<UnwritableCase>& info) {
                             return std::string(info.param.name);
                         });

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
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Root())) {
        EXPECT_EQ(entry.path().filename(), "KR7720RMT.INI") << "left behind";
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
