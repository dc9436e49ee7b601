/*
 * Runs each journey in a fresh temporary folder: SetUp copies the built program there, deletes its
 * databases, settings and operation log and has the installer lay them out again, then opens an X
 * session that every window, key and screenshot goes through. A test drives the program only
 * through xdotool, finding windows by title, waiting for them to take the focus and pressing keys.
 * It then reads the results from the databases, the settings file and the operation log, which are
 * all reached through Data(), so that KeepDataApart sends them to a separate data folder. Every
 * failure goes through Fail, which takes screenshots, lists the shown windows and throws, naming
 * the step last given to Step; TearDown keeps the folder after a failed run and deletes it after a
 * passing one.
 */
#include "Journey.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/OpeLogLine.h"
#include "platform/sql/Sql.h"
#include "platform/text/Text.h"

namespace fs = std::filesystem;

namespace {

// An empty value counts as unset, so the fallback is returned for it too.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && v[0] != '\0' ? std::string(v) : fallback;
}

// xdotool searches titles with a regular expression: the title is matched as it stands, from its start.
std::string TitlePattern(const std::string& title) {
    // Anchored only at the start, the pattern matches every title that begins with `title`; for
    // example, "01:送信機毎設定メニュー" also finds the menu once a terminal is selected and its title
    // carries that terminal after " (".
    std::string pattern = "^";
    for (const char c : title) {
        // Each regular-expression metacharacter is escaped, so "13:警備先情報登録 (" becomes "^13:警備先情報登録
        // \(" and is matched literally.
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern;
}

// Used to keep only window ids from xdotool's output; an empty line is not an id.
bool AllDigits(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

void Journey::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "quilmar-journey-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so `pattern` holds the real folder afterwards; a
    // failed ASSERT returns from SetUp before anything else is made.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    started_ = std::chrono::steady_clock::now();
    std::printf("[journey] folder %s\n", folder_.c_str());
    for (const char* sub : {"run", "com", "usb", "pdf"}) {
        fs::create_directories(Folder(sub));
    }
    // The folder is passed as XDG_RUNTIME_DIR, and this leaves only its owner with access to it.
    fs::permissions(Folder("run"), fs::perms::owner_all);

    // The program folder as built, with databases and settings laid out anew: a first start.
    const fs::path built = EnvOr("QUILMAR_PROGRAM_DIR", "");
    ASSERT_TRUE(fs::is_regular_file(built / "Quilmar")) << "no program at " << built;
    // The copy must be complete before its MDB, settings file and OPE folder are removed, so that
    // the installer starts from the same state as a first start.
    fs::copy(built, Program(), fs::copy_options::recursive);
    fs::remove_all(Program("MDB"));
    fs::remove(Program("KR7720RMT.INI"));
    fs::remove_all(Program("OPE"));
    const RunResult install = RunCommand({QUILMAR_INSTALLER, Program()}, {});
    ASSERT_EQ(install.code, 0) << install.out;

    x_ = std::make_unique<XSession>(folder_);
    ASSERT_TRUE(x_->Ready()) << x_->Problem();
}

void Journey::TearDown() {
    const bool failed = HasFailure();
    // Fail has already set shot_, so this takes a screenshot only for failures that did not pass
    // through Fail, such as a plain EXPECT.
    if (failed && shot_.empty() && x_ && x_->Ready()) {
        Screenshot();
    }
    // The program and its peers are stopped before the X session they draw on is closed.
    program_.reset();
    peers_.clear();
    x_.reset();
    if (failed) {
        std::printf("[journey] failed at step \"%s\"; screenshot %s; folder kept: %s\n", step_.c_str(),
                    shot_.c_str(), folder_.c_str());
        // The folder, with its logs and screenshots, stays behind for whoever looks into the
        // failure.
        return;
    }
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

std::vector<std::string> Journey::Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The settings file uses CRLF line ends, so "a\r\nb\r\n" gives {"a", "b"}; a final line
        // end adds no empty line, and empty text gives no lines.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

std::string Journey::Folder(const std::string& relative) const {
    // With no relative path, the journey's folder itself is returned.
    return relative.empty() ? folder_ : folder_ + "/" + relative;
}

std::string Journey::Program(const std::string& relative) const {
    return Folder(relative.empty() ? "Quilmar" : "Quilmar/" + relative);
}

std::string Journey::Data(const std::string& relative) const {
    // Until KeepDataApart is called, the data live in the program folder, so it must be called
    // before SeedUser, SetSetting or StartProgram if they are to reach the data folder.
    if (!dataApart_) {
        return Program(relative);
    }
    return Folder(relative.empty() ? "data" : "data/" + relative);
}

void Journey::KeepDataApart() {
    const RunResult install = RunCommand({QUILMAR_INSTALLER, Folder("data")}, {});
    ASSERT_EQ(install.code, 0) << install.out;
    dataApart_ = true;
}

std::string Journey::Tool(const std::string& name) {
    return EnvOr("QUILMAR_TOOLS_DIR", "") + "/" + name;
}

void Journey::SeedUser(const std::string& name, const std::string& password, int authority) {
    sql::Connection db;
    // The user is written straight into the database the program will open, before it starts; the
    // password is stored exactly as it is given.
    db.Open(Data("MDB/KR7720RMT.MDB"));
    db.Execute("INSERT INTO M_USER (USER_NAME, USER_PASS, USER_KENGEN, USER_DSPFLG) VALUES (?, ?, ?, 1)",
               {name, password, std::to_string(authority)});
}

void Journey::SetSetting(const std::string& section, const std::string& key, const std::string& value) {
    const std::vector<std::string> lines = Lines(ReadFile(Data("KR7720RMT.INI")));
    std::string out;
    std::string current;
    bool done = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!line.empty() && line.front() == '[') {
            // The section's header has been passed and a new header is reached without finding the
            // key, so the key is added at the end of its own section.
            if (!done && current == section) {
                out += key + "=" + value + "\r\n";
                done = true;
            }
            current = line.substr(1, line.find(']') - 1);
        } else if (!done && current == section && line.compare(0, key.size() + 1, key + "=") == 0) {
            out += key + "=" + value + "\r\n";
            done = true;
            continue;
        }
        out += line + "\r\n";
    }
    if (!done) {
        // Reached when the key was never written: if the file ends inside the section, the key is
        // appended there; otherwise the section is added with the key. For example, setting COMM
        // PortNo in a file without [COMM] adds "[COMM]\r\nPortNo=3\r\n".
        out += (current == section ? "" : "[" + section + "]\r\n") + key + "=" + value + "\r\n";
    }
    // The whole file is written again in binary mode, so the "\r\n" line ends are kept as they
    // are.
    std::ofstream(Data("KR7720RMT.INI"), std::ios::binary | std::ios::trunc) << out;
}

std::vector<std::string> Journey::ProgramEnv() const {
    // Given to both the program and its peers, so that they share one display, one folder for the
    // emulated COM ports and one PDF folder.
    return {x_->DisplayEnv(), "QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + Folder("run"),
            "QUILMAR_COM_DIR=" + Folder("com"), "QUILMAR_USB_DIR=" + Folder("usb"),
            "QUILMAR_PDF_DIR=" + Folder("pdf"),
            // Qt keeps allocations for the life of the process.
            "ASAN_OPTIONS=detect_leaks=0"};
}

void Journey::StartProgram() {
    Step("start the program");
    StartProgramWith(dataApart_ ? std::vector<std::string>{"--data-folder", Data()}
                                : std::vector<std::string>{});
}

void Journey::StartProgramWith(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<std::string> argv{Program("Quilmar")};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> merged = env;
    for (const std::string& entry : ProgramEnv()) {
        // The name includes its '=', so "QUILMAR_PDF_DIR=/x" in `env` replaces only the default
        // QUILMAR_PDF_DIR entry and not a variable whose name merely starts the same way.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(env.begin(), env.end(), [&](const std::string& e) { return e.starts_with(name); })) {
            merged.push_back(entry);
        }
    }
    program_ = std::make_unique<Process>(argv, merged, Folder("quilmar.log"));
    if (!program_->Started()) {
        Fail("the program did not start");
    }
}

int Journey::ProgramExitStatus() {
    // WaitExit returns no value when the program is still running after kWindowMs, and Fail throws
    // in that case, so *status is only read once the program has exited.
    const std::optional<int> status = program_->WaitExit(kWindowMs);
    if (!status) {
        Fail("the program is still running after " + std::to_string(kWindowMs / 1000) + " s");
    }
    if (!WIFEXITED(*status)) {
        Fail("the program was ended by signal " + std::to_string(WTERMSIG(*status)) + " (see quilmar.log)");
    }
    return WEXITSTATUS(*status);
}

Process& Journey::StartPeer(const std::string& name, const std::vector<std::string>& argv, bool withInput) {
    // Each Process is held through a unique_ptr, so the reference returned stays valid while more
    // peers are added; it ends when TearDown clears peers_.
    peers_.push_back(std::make_unique<Process>(argv, ProgramEnv(), Folder(name + ".log"), -1, withInput));
    if (!peers_.back()->Started()) {
        Fail(name + " did not start");
    }
    return *peers_.back();
}

void Journey::Step(const std::string& name) {
    // Every failure message names this step, and elapsed times are measured from the moment SetUp
    // ran.
    step_ = name;
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    std::printf("[journey] %6.1f s  step: %s\n", seconds, name.c_str());
    std::fflush(stdout);
}

void Journey::Fail(const std::string& what) {
    std::printf("[journey] %6.1f s  failed: %s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count(),
                what.c_str());
    // Screenshot also sets shot_, which stops TearDown from taking a second one.
    const std::string shot = Screenshot();
    std::printf("[journey] %6.1f s  screenshots taken\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count());
    const std::string windows = WindowNames();
    // The exception leaves the test body; the folder and log named in the message are kept by
    // TearDown.
    throw JourneyFailure("step \"" + step_ + "\": " + what + "\n  windows shown: " + windows +
                         "\n  screenshot: " + shot + "\n  folder: " + folder_ + " (program log quilmar.log)");
}

std::string Journey::Screenshot() {
    if (!x_) {
        return "(none could be taken)";
    }
    // The stems are numbered, so repeated calls do not overwrite earlier screenshots.
    const std::string stem = Folder("screen-" + std::to_string(++shots_));
    std::string taken = x_->Screenshot(stem + ".xwd") ? stem + ".xwd" : "";
    // Each shown window on its own as well; what other windows cover of it reads back black.
    const RunResult r = x_->Xdo({"search", "--onlyvisible", "--name", "."});
    int n = 0;
    for (const std::string& id : Lines(r.out)) {
        const std::string path = stem + "-window" + std::to_string(++n) + ".xwd";
        // Only lines that are all digits are used as window ids; anything else xdotool prints is
        // skipped.
        if (AllDigits(id) && x_->Screenshot(path, id)) {
            taken += (taken.empty() ? "" : " ") + path;
        }
    }
    shot_ = taken.empty() ? "(none could be taken)" : taken;
    return shot_;
}

std::string Journey::WindowNames() {
    if (!x_) {
        return "";
    }
    const RunResult r = x_->Xdo({"search", "--onlyvisible", "--name", ".", "getwindowname", "%@"});
    std::string names;
    for (const std::string& line : Lines(r.out)) {
        names += (names.empty() ? "\"" : ", \"") + line + "\"";
    }
    return names;
}

std::string Journey::FindWindow(const std::string& title, int ms) {
    std::string id;
    WaitFor(
        "no window \"" + title + "\" within " + std::to_string(ms / 1000) + " s",
        [&] {
            // The first id found ends the wait; when more than one window matches, the first one
            // listed is used.
            const RunResult r = x_->Xdo({"search", "--onlyvisible", "--name", TitlePattern(title)});
            for (const std::string& line : Lines(r.out)) {
                if (AllDigits(line)) {
                    id = line;
                    return true;
                }
            }
            return false;
        },
        ms);
    return id;
}

std::string Journey::ActiveWindow() {
    const RunResult r = x_->Xdo({"getactivewindow"});
    for (const std::string& line : Lines(r.out)) {
        if (AllDigits(line)) {
            return line;
        }
    }
    return {};
}

std::string Journey::WaitWindow(const std::string& title, int ms) {
    // A window that is shown does not yet have the focus, so each wait can use up to `ms` and the
    // whole call up to twice that.
    const std::string id = FindWindow(title, ms);
    // Keys go where the window system puts the focus: the window must have it before anything is typed.
    WaitFor(
        "window \"" + title + "\" is shown but does not get the input focus",
        [&] { return ActiveWindow() == id; }, ms);
    return id;
}

bool Journey::Shown(const std::string& title) {
    // This is a single check that does not wait, and it succeeds for any visible window whose
    // title starts with `title`.
    const RunResult r = x_->Xdo({"search", "--onlyvisible", "--name", TitlePattern(title)});
    for (const std::string& line : Lines(r.out)) {
        if (AllDigits(line)) {
            return true;
        }
    }
    return false;
}

bool Journey::StackedAbove(const std::string& upper, const std::string& lower) {
    // _NET_CLIENT_LIST_STACKING lists the managed windows from the bottom up, in hexadecimal.
    const RunResult r = RunCommand({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}, {x_->DisplayEnv()});
    std::vector<unsigned long> order;
    // Each "0x" starts one id, read in base 16, so the order of the list is the stacking order
    // from bottom to top.
    for (std::size_t at = r.out.find("0x"); at != std::string::npos; at = r.out.find("0x", at + 2)) {
        order.push_back(std::stoul(r.out.substr(at), nullptr, 16));
    }
    const auto position = [&](const std::string& id) {
        // xdotool gives window ids in decimal, while xprop lists them in hexadecimal; both are
        // turned into numbers before they are compared.
        const unsigned long wanted = std::stoul(id);
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (order[i] == wanted) {
                return static_cast<long>(i);
            }
        }
        return -1L;
    };
    const long up = position(upper);
    const long down = position(lower);
    // This is false whenever either window is missing from the list.
    return up >= 0 && down >= 0 && up > down;
}

void Journey::WaitGone(const std::string& title, int ms) {
    WaitFor(
        "window \"" + title + "\" still shown after " + std::to_string(ms / 1000) + " s",
        [&] { return !Shown(title); }, ms);
}

void Journey::Key(const std::vector<std::string>& keys) {
    // The 60 ms delay goes between key presses, so each key in `keys` is sent as a separate press.
    std::vector<std::string> args{"key", "--delay", "60"};
    args.insert(args.end(), keys.begin(), keys.end());
    if (x_->Xdo(args).code != 0) {
        Fail("xdotool could not press the keys");
    }
}

void Journey::Type(const std::string& text) {
    if (x_->Xdo({"type", "--delay", "40", text}).code != 0) {
        Fail("xdotool could not type \"" + text + "\"");
    }
}

void Journey::Click(const std::string& id, int x, int y) {
    // x and y are measured from the window's own top left corner, not from the screen.
    if (x_->Xdo({"mousemove", "--window", id, std::to_string(x), std::to_string(y), "click", "1"}).code !=
        0) {
        Fail("xdotool could not click in the window");
    }
}

void Journey::Answer(const std::string& caption, const std::string& key) {
    WaitWindow(caption);
    Key({key});
    WaitGone(caption);
}

bool Journey::ShowsErrorIcon(const std::string& id) {
    // Shown and focused, the box may not be painted yet: it is looked at once it is drawn.
    std::optional<WindowImage> box;
    // Fail throws from inside the predicate, so a box that cannot be read ends the wait at once
    // instead of waiting for the time limit.
    WaitFor("the box is not drawn", [&] {
        std::string problem;
        box = x_->Image(id, problem);
        if (!box) {
            Fail("the box could not be read to look at its icon: " + problem);
        }
        return !box->Blank();
    });
    // The icon stands at the top left; the error icon is the only red there (a button's icon may be red too,
    // but the buttons stand at the bottom right).
    int red = 0;
    for (int y = 0; y < std::min(box->Height(), 64); ++y) {
        for (int x = 0; x < std::min(box->Width(), 64); ++x) {
            const std::uint32_t c = box->At(x, y);
            // The pixel is taken as 0xRRGGBB; for example, 0xD03020 has r=208, g=48 and b=32 and
            // counts as red.
            const std::uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            red += r >= 170 && g <= 100 && b <= 100 ? 1 : 0;
        }
    }
    // Only the top left 64 by 64 pixels are counted, and at least 20 red pixels are needed, so a
    // few stray red pixels do not count as the error icon.
    return red >= 20;
}

void Journey::AnswerUnlessError(const std::string& caption, const std::string& key) {
    const std::string id = WaitWindow(caption);
    // The box must be shown and focused before its icon is checked; an error box ends the journey
    // before any key can close it.
    if (ShowsErrorIcon(id)) {
        Fail("the box \"" + caption + "\" is an error box");
    }
    Key({key});
    WaitGone(caption);
}

void Journey::LogIn(const std::string& name, const std::string& password) {
    Step("log in");
    WaitWindow("99:ログイン");
    Type(name);
    Key({"Tab"});
    Type(password);
    Key({"F1"});
    WaitGone("99:ログイン");
    // The login is finished only once the main menu has the focus, so the next key a test sends
    // reaches the menu.
    WaitWindow("登録器 メインメニュー");
}

void Journey::RegisterAndSelectTerminal(const std::string& prefix, const std::string& number,
                                        const std::string& name, const std::string& tenant) {
    Step("register terminal " + prefix + "-" + number);
    WaitWindow("登録器 メインメニュー");
    Key({"F1"});
    WaitWindow("01:送信機毎設定メニュー");
    Key({"F1"});
    WaitWindow("06:送信機選択設定");
    Key({"F3"});
    Type(prefix);
    Key({"Tab"});
    Type(number);
    Key({"Tab"});
    Type(tenant);
    Key({"Tab", "Tab"});  // mode (Olvar), name
    Type(name);
    Key({"F2"});
    // The stored ID is prefix followed by number, so "56" and "781234" give 56781234; the wait
    // ends when that row appears in the terminal list.
    WaitFor("the terminal is not registered", [&] {
        return !Rows("MDB/KR7720RMT.MDB",
                     "SELECT TERM_ID FROM M_TERMINFO WHERE TERM_ID = '" + prefix + number + "'", {"TERM_ID"})
                    .empty();
    });

    Step("select terminal " + prefix + "-" + number);
    Key({"F1"});
    WaitGone("06:送信機選択設定");
    // The trailing " (" requires the title that carries the selected terminal, not just the bare
    // menu.
    WaitWindow("01:送信機毎設定メニュー (");
}

void Journey::TickFirstTerminalOfFolder(const std::string& folder) {
    // The focus must be on the backup/restore choice when this is called; the key presses then
    // rely on the screen's tab order.
    Key({"Tab"});  // from the backup/restore choice to the folder
    Type(folder);
    Key({"Tab", "Tab", "space"});  // past the browse button into the list: the first terminal ticked
}

void Journey::ExitProgram() {
    Step("end the program");
    WaitWindow("登録器 メインメニュー");
    Key({"Escape"});
    Answer("終了確認");
    // A nonzero exit status is a failure, as is a program that does not end within kWindowMs.
    if (const int status = ProgramExitStatus(); status != 0) {
        Fail("the program ended with status " + std::to_string(status) + " (see quilmar.log)");
    }
    Step("check what the journey left");
}

std::vector<std::vector<std::string>> Journey::Rows(const std::string& db, const std::string& sqlText,
                                                    const std::vector<std::string>& columns) const {
    sql::Connection conn;
    // The database is opened read-only through Data(), so the program's files are not changed by
    // the check.
    conn.OpenReadOnly(Data(db));
    sql::Recordset rs(conn, sqlText);
    std::vector<std::vector<std::string>> rows;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        std::vector<std::string> row;
        for (const std::string& c : columns) {
            // Cells follow the order given in `columns`, not the query's order; a NULL becomes
            // "<null>", so it can be told apart from empty text.
            row.push_back(rs.Field(c).value_or("<null>"));
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> Journey::OperationLog() const {
    const std::string bytes = ReadFile(Data("OPE/OPE.LOG"));
    std::vector<std::string> entries;
    // Records have a fixed length; trailing bytes too few for a whole record are skipped.
    for (std::size_t at = 0; at + OpeLogLine::kLineBytes <= bytes.size(); at += OpeLogLine::kLineBytes) {
        const std::string_view line(bytes.data() + at, OpeLogLine::kLineBytes);
        std::string entry;
        for (const OpeLogLine::Slot slot : {OpeLogLine::kKind, OpeLogLine::kDetail, OpeLogLine::kTermId,
                                            OpeLogLine::kResult, OpeLogLine::kOperator}) {
            // The five fields are trimmed and joined with '|', so an entry without a terminal ID
            // reads like "ユーザ登録|更新(ﾕｰｻﾞ:opr1)||正常|".
            entry += (entry.empty() ? "" : "|") + std::string(text::Trim(OpeLogLine::Field(line, slot)));
        }
        entries.push_back(entry);
    }
    return entries;
}

std::string Journey::ReadFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    // The file is read in binary mode, so "\r\n" line ends and CP932 bytes come back unchanged.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
