#include "CupsServer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/os/Clock.h"
#include "platform/os/Process.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";
// How long the server may take to start, and a printer to print a job.
constexpr int kWaitMs = 60000;

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The backend of the printers: a job it is given goes whole into "<job id>.pdf" of the folder its device URI
// names. Called without arguments (asked which devices it finds), it lists none.
constexpr const char* kBackend = R"(#!/bin/sh
[ $# -eq 0 ] && exit 0
folder=${DEVICE_URI#keep:}
if [ -n "$6" ]; then cat -- "$6"; else cat; fi >"$folder/$1.part" || exit 1
mv "$folder/$1.part" "$folder/$1.pdf"
)";

// Anyone on 127.0.0.1 may print and administer, with no password; no browsing, no web pages. A printer given
// the policy "password" (lpadmin -o printer-op-policy=password) asks for one before it takes a job.
constexpr const char* kCupsdConf = R"(LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
<Policy password>
  <Limit Create-Job Print-Job Print-URI Validate-Job Send-Document>
    AuthType Basic
    Require valid-user
    Order deny,allow
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
)";

}  // namespace

std::string CupsServer::Missing() {
    if (::access(kCupsd, X_OK) != 0) {
        return "cupsd is not installed (Debian package cups-daemon)";
    }
    for (const char* command : {"/usr/sbin/lpadmin", "/usr/sbin/cupsreject", "/usr/sbin/cupsdisable"}) {
        if (::access(command, X_OK) != 0) {
            return std::string(command) + " is not installed (Debian package cups-client)";
        }
    }
    if (::geteuid() != 0) {
        return "a cupsd of the test's own runs as root only";
    }
    return {};
}

CupsServer::CupsServer(const fs::path& folder) : folder_(folder) {
    for (const char* sub : {"spool/tmp", "log", "state", "cache", "bin/backend", "printed"}) {
        fs::create_directories(folder_ / sub);
    }
    // The scheduler's helper programs are the installed ones; the backends are the test's.
    fs::create_symlink("/usr/lib/cups/daemon", folder_ / "bin/daemon");
    WriteFile(folder_ / "bin/backend/keep", kBackend);
    // Owner-only: the scheduler runs it as root, which may write into the test's folder.
    fs::permissions(folder_ / "bin/backend/keep", fs::perms::owner_all);

    port_ = FreeTcpPort();
    WriteFile(folder_ / "cupsd.conf", "Listen 127.0.0.1:" + std::to_string(port_) + "\n" + kCupsdConf);
    // Every file and folder the scheduler keeps is the test's.
    const std::string root = folder_.string();
    std::string files;
    for (const auto& [key, path] : {std::pair{"ServerRoot", ""},
                                    {"ServerBin", "/bin"},
                                    {"RequestRoot", "/spool"},
                                    {"TempDir", "/spool/tmp"},
                                    {"StateDir", "/state"},
                                    {"CacheDir", "/cache"},
                                    {"ErrorLog", "/log/error_log"},
                                    {"AccessLog", "/log/access_log"},
                                    {"PageLog", "/log/page_log"},
                                    {"Printcap", "/printcap"}}) {
        files += std::string(key) + " " + root + path + "\n";
    }
    WriteFile(folder_ / "cups-files.conf", files);
    cupsd_ = std::make_unique<PeerProcess>(std::vector<std::string>{
        "/bin/sh", "-c", std::string("exec ") + kCupsd + " -f -c \"$0\" -s \"$1\" >\"$2\" 2>&1",
        (folder_ / "cupsd.conf").string(), (folder_ / "cups-files.conf").string(),
        (folder_ / "log/cupsd").string()});
    ready_ = WaitForTcpPort(port_, kWaitMs);
}

CupsServer::~CupsServer() {
    cupsd_.reset();
}

std::string CupsServer::Log() const {
    return ReadFile(folder_ / "log/cupsd") + ReadFile(folder_ / "log/error_log");
}

std::string CupsServer::Address() const {
    return "127.0.0.1:" + std::to_string(port_);
}

bool CupsServer::AddDefaultPrinter(const std::string& name) const {
    return Admin("lpadmin", {"-p", name, "-E", "-v", "keep:" + (folder_ / "printed").string()}) &&
           Admin("lpadmin", {"-d", name});
}

bool CupsServer::Admin(const std::string& command, std::vector<std::string> args) const {
    args.insert(args.begin(), {"-h", Address()});
    return os::Process::Run(command, args) == 0;
}

std::vector<fs::path> CupsServer::Printed() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder_ / "printed")) {
        if (e.path().extension() == ".pdf") {
            files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool CupsServer::WaitPrinted(std::size_t count) const {
    return os::PollUntil(kWaitMs, 20, [&] { return Printed().size() >= count; });
}

std::vector<ipp_jstate_t> CupsServer::Jobs() const {
    std::vector<std::pair<int, ipp_jstate_t>> byId;
    http_t* http =
        httpConnect2("127.0.0.1", port_, nullptr, AF_INET, HTTP_ENCRYPTION_IF_REQUESTED, 1, kWaitMs, nullptr);
    if (http == nullptr) {
        return {};
    }
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < n; ++i) {
        byId.emplace_back(jobs[i].id, jobs[i].state);
    }
    cupsFreeJobs(n, jobs);
    httpClose(http);
    std::sort(byId.begin(), byId.end());
    std::vector<ipp_jstate_t> states;
    for (const auto& [id, state] : byId) {
        states.push_back(state);
    }
    return states;
}

UsePrintServer::UsePrintServer(const std::string& address) {
    ::setenv("CUPS_SERVER", address.c_str(), 1);
    cupsSetServer(address.c_str());
}

UsePrintServer::~UsePrintServer() {
    ::unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
}
