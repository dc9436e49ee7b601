#include "platform/printserver/PrintServer.h"

#include <cups/cups.h>

#include <cstring>
#include <string>

namespace printserver {

namespace {

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};

struct DestFree {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};

// The destinations of one lookup, freed with it.
struct DestList {
    DestList() = default;
    ~DestList() { cupsFreeDests(count, dests); }
    DestList(const DestList&) = delete;
    DestList& operator=(const DestList&) = delete;

    int count = 0;
    cups_dest_t* dests = nullptr;
};

// How long a connection attempt may take, and how long the server may keep each answer waiting: a server that
// never answers is told as one that cannot be reached, within seconds.
constexpr int kConnectMs = 5000;
constexpr double kAnswerSeconds = 5.0;

// Asked for a password: none is given. The client library's own prompt would wait on the terminal the
// program was started from, with the print lock held and nothing on the screen.
const char* NoPassword(const char* /*prompt*/, http_t* /*http*/, const char* /*method*/,
                       const char* /*resource*/, void* /*data*/) {
    return nullptr;
}

// Asked whether to wait on for an answer that is late: no.
int GiveUp(http_t* /*http*/, void* /*data*/) {
    return 0;
}

// An IPP status of the successful kind (the server may have ignored or substituted an attribute).
bool Succeeded(ipp_status_t status) {
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// The server as the client settings name it: a local socket's path, or host and port.
std::string ServerName() {
    const std::string server = cupsServer();
    return server.rfind('/', 0) == 0 ? server : server + ":" + std::to_string(ippPort());
}

}  // namespace

struct PrintServer::Handles {
    std::unique_ptr<http_t, HttpClose> http;
    std::unique_ptr<cups_dest_t, DestFree> dest;
};

PrintServer::PrintServer() : handles_(std::make_unique<Handles>()) {
    cupsSetPasswordCB2(NoPassword, nullptr);
    handles_->http.reset(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMs, nullptr));
    if (!handles_->http) {
        NoteFailure("the print server " + ServerName() + " cannot be reached");
        return;
    }
    httpSetTimeout(handles_->http.get(), kAnswerSeconds, GiveUp, nullptr);
}

PrintServer::~PrintServer() = default;

Lookup PrintServer::FindDefault() {
    handles_->dest.reset();
    destination_.clear();
    if (!handles_->http) {
        return Lookup::Unreachable;
    }
    http_t* const http = handles_->http.get();
    // The server's own default first, as one question: a server that does not answer is told after one wait,
    // not after each request of the full lookup has waited its time.
    ippDelete(cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/"));
    if (!Answered()) {
        NoteFailure("the print server " + ServerName() + " did not answer");
        return Lookup::Unreachable;
    }
    DestList all;
    all.count = cupsGetDests2(http, &all.dests);
    cups_dest_t* const found = cupsGetDest(nullptr, nullptr, all.count, all.dests);
    if (found != nullptr) {
        cups_dest_t* copy = nullptr;
        cupsCopyDest(found, 0, &copy);
        handles_->dest.reset(copy);
        destination_ = found->name;
        reason_.clear();
        return Lookup::Found;
    }
    if (Answered()) {
        NoteFailure("no default destination");
        return Lookup::NotSet;
    }
    NoteFailure("the print server " + ServerName() + " did not answer");
    return Lookup::Unreachable;
}

int PrintServer::SubmitPdf(std::string_view title, std::string_view pdf) {
    if (!handles_->http || !handles_->dest) {
        return 0;
    }
    http_t* const http = handles_->http.get();
    const cups_dest_t& dest = *handles_->dest;
    const std::string name(title);
    const int job = cupsCreateJob(http, dest.name, name.c_str(), dest.num_options, dest.options);
    if (job == 0) {
        NoteFailure(destination_ + " did not take the job");
        return 0;
    }
    http_status_t sending = cupsStartDocument(http, dest.name, job, name.c_str(), CUPS_FORMAT_PDF, 1);
    if (sending == HTTP_STATUS_CONTINUE) {
        sending = cupsWriteRequestData(http, pdf.data(), pdf.size());
    }
    // The end of the document carries the server's answer to it.
    if (sending != HTTP_STATUS_CONTINUE || !Succeeded(cupsFinishDocument(http, dest.name))) {
        NoteFailure(destination_ + " did not take the job");
        // A job the server made but did not get whole must not print.
        cupsCancelJob2(http, dest.name, job, 0);
        return 0;
    }
    reason_.clear();
    return job;
}

bool PrintServer::Answered() const {
    const ipp_status_t status = cupsLastError();
    return handles_->http && httpGetStatus(handles_->http.get()) == HTTP_STATUS_OK &&
           (Succeeded(status) || status == IPP_STATUS_ERROR_NOT_FOUND);
}

void PrintServer::NoteFailure(std::string_view what) {
    http_t* const http = handles_->http.get();
    // A connection that was closed, or on which no answer came in time, leaves no status of the server's:
    // what became of the connection says why.
    const bool noAnswer = http != nullptr && httpGetStatus(http) == HTTP_STATUS_ERROR && httpError(http) != 0;
    reason_ = std::string(what) + ": " + (noAnswer ? std::strerror(httpError(http)) : cupsLastErrorString());
}

}  // namespace printserver
