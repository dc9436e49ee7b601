// A CUPS print server of the test's own: cupsd on a free port of 127.0.0.1, with its configuration, spool,
// logs and state in a folder of the test, started by the constructor and ended with the object. Its printers
// are set up with the CUPS administration commands, as an operator would, and keep what they print: each job
// a printer prints becomes "<job id>.pdf" in Printed(), under that name only once whole. The printers are
// queues without a driver, on a backend of the test's own: the scheduler writes a job to a "file:" device
// only through a filter, and such a queue has none.
#pragma once

#include <cups/cups.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PeerProcess.h"

class CupsServer {
  public:
    // Why no server of the test's own can run on this machine; empty when one can.
    static std::string Missing();

    explicit CupsServer(const std::filesystem::path& folder);
    ~CupsServer();
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    // Whether it answers on its port; what its log says when it does not.
    bool Ready() const { return ready_; }
    std::string Log() const;
    // "127.0.0.1:<port>", as CUPS_SERVER or an administration command's -h names it.
    std::string Address() const;

    // A printer that keeps what it prints, enabled and accepting jobs, made the server's default.
    bool AddDefaultPrinter(const std::string& name) const;
    // Runs a CUPS administration command (lpadmin, cupsreject, cupsdisable, ...) on this server; true when it
    // succeeded.
    bool Admin(const std::string& command, std::vector<std::string> args) const;

    // The files of the jobs printed so far, by name.
    std::vector<std::filesystem::path> Printed() const;
    // Waits, for a bounded time, until `count` jobs have been printed.
    bool WaitPrinted(std::size_t count) const;
    // The state of every job the server has, done or not, in the order made.
    std::vector<ipp_jstate_t> Jobs() const;

  private:
    std::filesystem::path folder_;
    int port_ = 0;
    std::unique_ptr<PeerProcess> cupsd_;
    bool ready_ = false;
};

// Points this process's CUPS client, and the programs it starts, at a print server while the object lives.
class UsePrintServer {
  public:
    explicit UsePrintServer(const std::string& address);
    ~UsePrintServer();
    UsePrintServer(const UsePrintServer&) = delete;
    UsePrintServer& operator=(const UsePrintServer&) = delete;
};
