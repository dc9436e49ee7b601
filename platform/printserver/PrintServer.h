// A connection to the print server (CUPS) that says what the server answered: whether it has a default
// destination, and whether it took a job. The server is the one the CUPS client settings name: the
// CUPS_SERVER environment variable, else client.conf, else the machine's own. Every wait is bounded: the
// connection and each answer of the server take at most a few seconds, after which the call fails with the
// reason. No password is ever asked for: a server that wants one is refused it, as a failure.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace printserver {

// What the lookup of the default destination found.
enum class Lookup {
    Found,
    NotSet,       // the server answered: there is no default destination
    Unreachable,  // the server could not be reached, or did not answer the question (an HTTP error, the
                  // connection closed, no answer in time)
};

// Used on the thread that made it: the client library keeps its settings (the password callback among them)
// per thread.
class PrintServer {
  public:
    // Connects; a server that cannot be reached makes every call below fail with the reason.
    PrintServer();
    ~PrintServer();
    PrintServer(const PrintServer&) = delete;
    PrintServer& operator=(const PrintServer&) = delete;

    // Looks up the default destination as every CUPS client does: LPDEST or PRINTER, the user's printer
    // options, then the server's default. NotSet only when the server answered the lookup.
    Lookup FindDefault();
    // The destination FindDefault found.
    const std::string& Destination() const { return destination_; }

    // Hands `pdf` to the destination FindDefault found, as one PDF job named `title`, with the options the
    // destination carries. The job's ID when the server took the job (one that waits in the queue or is held
    // is taken too); 0 when it refused it, wanted a password, or the connection failed on the way.
    int SubmitPdf(std::string_view title, std::string_view pdf);

    // Why the last call failed: the server's words, or the client library's when the server could not be
    // reached or did not answer.
    const std::string& Reason() const { return reason_; }

  private:
    struct Handles;
    // Whether the server answered the last request in IPP (with a success, or with "not found").
    bool Answered() const;
    // Notes the account of the last failure: the server's status, or what became of the connection.
    void NoteFailure(std::string_view what);

    std::unique_ptr<Handles> handles_;
    std::string destination_;
    std::string reason_;
};

}  // namespace printserver
