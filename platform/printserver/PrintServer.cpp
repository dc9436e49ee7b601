#include "platform/printserver/PrintServer.h"

#include <cups/cups.h>

#include <string>

namespace printserver {

namespace {

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};

struct DestFree {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};

// How long a connection attempt may take; the client library's own commands wait as long.
constexpr int kConnectMs = 30000;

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
    handles_->http.reset(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMs, nullptr));
    if (!handles_->http) {
        NoteFailure("the print server " + ServerName() + " cannot be reached");
    }
}

PrintServer::~PrintServer() = default;

Lookup PrintServer::FindDefault() {
    handles_->dest.reset();
    destination_.clear();
    if (!handles_->http) {
        return Lookup::Unreachable;
    }
    handles_->dest.reset(cupsGetNamedDest(handles_->http.get(), nullptr, nullptr));
    if (handles_->dest) {
        destination_ = handles_->dest->name;
        reason_.clear();
        return Lookup::Found;
    }
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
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

void PrintServer::NoteFailure(std::string_view what) {
    reason_ = std::string(what) + ": " + cupsLastErrorString();
}

}  // namespace printserver
