/*
 * Runs the card reader simulator as a child process, gives it a fresh temporary folder (exported
 * as QUILMAR_COM_DIR) and talks to it over two pipes: commands go to its standard input and
 * answers come back on its standard output. The constructor waits for a first line starting "READY
 * " before Ready() holds. After that, every command is one line out and one line back. ReadLine
 * buffers surplus bytes so they serve later calls. The destructor closes the command pipe first so
 * the simulator sees end of input, then reaps the process and deletes the folder.
 */
#include "CardSimPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

// A non-empty variable wins. Otherwise the folder is found from the running executable:
// /b/tests/prog gives /b/name. If the link cannot be read, the result is just the relative `name`.
std::string BuildFolder(const char* variable, const char* name) {
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
        return value;
    }
    std::error_code ignored;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    return (self.parent_path().parent_path() / name).string();
}

// Each setup failure returns early with ready_ false. Descriptors left at -1 and pid_ -1 are
// skipped by the destructor.
CardSimPeer::CardSimPeer(int port, double scale, const std::string& usbSocket, std::uint32_t serial) {
    char dir[] = "/tmp/quilmar-cardsim-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        return;
    }
    comDir_ = dir;
    logPath_ = comDir_ + "/cardsim.log";
    // The value overwrites any earlier one, so both the library in this process and the child,
    // which inherits environ, find the COM link here.
    setenv("QUILMAR_COM_DIR", comDir_.c_str(), 1);

    int in[2];
    int out[2];
    // The close-on-exec flag keeps the parent's pipe ends out of the child. The dup2 copies on
    // stdin and stdout do not carry it.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string program = BuildFolder("QUILMAR_TOOLS_DIR", "tools") + "/quilmar-cardsim";
    const std::string link = comDir_ + "/COM" + std::to_string(port);
    const std::string scaleText = std::to_string(scale);
    std::vector<std::string> args = {program, "--link", link, "--log", logPath_, "--scale", scaleText};
    if (!usbSocket.empty()) {
        char serialText[16];
        // Upper-case hex without a prefix, e.g. 255 gives "FF". Sixteen bytes hold any 32-bit
        // value.
        std::snprintf(serialText, sizeof serialText, "%X", serial);
        args.insert(args.end(), {"--usb", usbSocket, "--serial", serialText});
    }
    std::vector<char*> argv;
    // argv points into the strings in args, so args must stay alive until posix_spawn returns.
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Closing the child's ends here lets ReadLine see end of file when the simulator exits.
    close(in[0]);
    close(out[1]);
    toSim_ = in[1];
    fromSim_ = out[0];
    // The pipe ends are kept even on failure so the destructor closes them. pid_ = -1 stops it
    // from waiting.
    if (spawned != 0) {
        pid_ = -1;
        return;
    }
    ready_ = ReadLine().starts_with("READY ");
}

CardSimPeer::~CardSimPeer() {
    if (toSim_ >= 0) {
        close(toSim_);  // end of input: the simulator quits and removes its link
    }
    // The wait comes only after toSim_ is closed. Waiting first would block on a child still
    // reading input.
    if (pid_ > 0) {
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (fromSim_ >= 0) {
        close(fromSim_);
    }
    if (!comDir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(comDir_, ignored);
    }
}

std::string CardSimPeer::ReadLine() {
    for (;;) {
        // Lines already buffered are returned before any new read, because one read may bring
        // several lines.
        if (const auto end = buffered_.find('\n'); end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        pollfd p{fromSim_, POLLIN, 0};
        // Each wait lasts up to 10 s. A time-out or error becomes an "ERR" line, so callers only
        // compare strings.
        if (poll(&p, 1, 10000) <= 0) {
            return "ERR no answer from the simulator";
        }
        char chunk[4096];
        const ssize_t n = read(fromSim_, chunk, sizeof chunk);
        if (n <= 0) {
            return "ERR simulator ended";
        }
        buffered_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string CardSimPeer::Command(const std::string& line) {
    const std::string text = line + "\n";
    // A short write counts as failure. Each command goes out in a single write.
    if (write(toSim_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        return "ERR cannot write to the simulator";
    }
    return ReadLine();
}

std::vector<std::string> CardSimPeer::ListAnswer(const std::string& command) {
    std::istringstream in(Command(command));
    std::vector<std::string> words;
    std::string word;
    in >> word;  // OK
    // For the answer "OK A B", the result is {"A", "B"}.
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

std::vector<std::string> CardSimPeer::Frames() {
    return ListAnswer("frames");
}

std::vector<std::string> CardSimPeer::UsbRequests() {
    return ListAnswer("usb requests");
}

// The whole log comes back as one string; it is empty if the file cannot be opened.
std::string CardSimPeer::Log() const {
    std::ifstream in(logPath_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
