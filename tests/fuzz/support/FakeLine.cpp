/*
 * Keeps one process-wide scripted line and answers serial::Port's device calls from it, so code
 * under test talks to the script in place of a device. Load resets the line for a run, and each
 * Port::Write records what was written and releases the next loaded chunk. Read, WaitReadable and
 * InQueue then drain or report those released bytes. Open and Close only count and flag, and a
 * port must be open before it reads or writes. The failWhenDry flag is kept across Load, so a
 * harness sets it for each run itself.
 */
#include "tests/fuzz/support/FakeLine.h"

#include <algorithm>
#include <cstring>

#include "platform/serial/Port.h"

namespace fakeline {
namespace {

// chunks are the far side's answers not yet released, queued holds released bytes not yet read,
// and written holds one entry per Port::Write.
struct Line {
    std::deque<Bytes> chunks;
    std::deque<std::uint8_t> queued;
    std::vector<Bytes> written;
    int opens = 0;
    int closes = 0;
    bool failWhenDry = false;
};

// A function-local static, so every Port and every fakeline call in the process shares this one
// line.
Line& TheLine() {
    static Line line;
    return line;
}

}  // namespace

// failWhenDry is left as it was; only the script, the queues and the counters start over.
void Load(std::deque<Bytes> chunks) {
    Line& l = TheLine();
    l.chunks = std::move(chunks);
    l.queued.clear();
    l.written.clear();
    l.opens = 0;
    l.closes = 0;
}

void ReleaseNext() {
    Line& l = TheLine();
    if (l.chunks.empty()) {
        return;
    }
    l.queued.insert(l.queued.end(), l.chunks.front().begin(), l.chunks.front().end());
    l.chunks.pop_front();
}

std::size_t Pending() {
    return TheLine().queued.size();
}

const std::vector<Bytes>& Written() {
    return TheLine().written;
}
int Opens() {
    return TheLine().opens;
}
int Closes() {
    return TheLine().closes;
}
void FailWhenDry(bool fail) {
    TheLine().failWhenDry = fail;
}

// Each length byte is capped by the bytes left, so a short tail still makes a chunk. For {2, a, b,
// 5, c}: n = min(2, 4) = 2 gives {a, b} and at becomes 3; n = min(5, 1) = 1 gives {c}. A length of
// 0, or a last byte with nothing after it, gives an empty chunk.
std::deque<Bytes> Chunks(const std::uint8_t* data, std::size_t size) {
    std::deque<Bytes> chunks;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t n = std::min<std::size_t>(data[at], size - at - 1);
        chunks.emplace_back(data + at + 1, data + at + 1 + n);
        at += 1 + n;
    }
    return chunks;
}

}  // namespace fakeline

// The device side of serial::Port, answered by the scripted line. Line settings are taken and given back
// as they are; modem lines report nothing.
namespace serial {

using fakeline::TheLine;

Port::~Port() {
    Close();
}

std::string Port::ComPath(int n) {
    return "fake:COM" + std::to_string(n);
}

bool Port::Fail() {
    return false;
}

bool Port::Open(const std::string& path) {
    if (IsOpen()) {
        return false;
    }
    // A made-up descriptor: nothing is opened, and Close sets fd_ back to -1.
    fd_ = 1000;
    path_ = path;
    ++TheLine().opens;
    return true;
}

bool Port::Close() {
    if (!IsOpen()) {
        return true;
    }
    fd_ = -1;
    path_.clear();
    ++TheLine().closes;
    return true;
}

// The settings are filled in even when the port is closed; only the result says whether it is
// open.
bool Port::GetSettings(LineSettings& settings) {
    settings = LineSettings{};
    settings.dtr = dtr_;
    settings.rts = rts_;
    settings.dsrOutFlow = dsrOutFlow_;
    settings.parityCheck = parityMarks_;
    return IsOpen();
}

bool Port::SetSettings(const LineSettings& settings) {
    parityMarks_ = settings.parityCheck;  // the scripted line carries no marks; kept for GetSettings
    dtr_ = settings.dtr;
    rts_ = settings.rts;
    dsrOutFlow_ = settings.dsrOutFlow;
    return IsOpen();
}

void Port::ApplyControlLines(const LineSettings&) {}

Port::WaitResult Port::WaitReadable(int) {
    return TheLine().queued.empty() ? WaitResult::TimedOut : WaitResult::Readable;
}

// Copies min(count, queued): with count 8 and 3 bytes queued it returns 3. A dry line returns 0,
// or -1 when failWhenDry is set.
long Port::Read(void* buffer, std::size_t count) {
    if (!IsOpen()) {
        return -1;
    }
    auto& queued = TheLine().queued;
    if (queued.empty() && TheLine().failWhenDry) {
        return -1;
    }
    const std::size_t n = std::min(count, queued.size());
    std::copy_n(queued.begin(), n, static_cast<std::uint8_t*>(buffer));
    queued.erase(queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<long>(n);
}

// Every write, even one of zero bytes, releases exactly one chunk, so the script answers write by
// write in order.
long Port::Write(const void* buffer, std::size_t count) {
    if (!IsOpen()) {
        return -1;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    TheLine().written.emplace_back(bytes, bytes + count);
    fakeline::ReleaseNext();
    return static_cast<long>(count);
}

bool Port::Purge(bool receive, bool) {
    if (receive) {
        TheLine().queued.clear();
    }
    return IsOpen();
}

// Reports -1 for a dry failing line, just as Read does, so both calls agree on the device's state.
int Port::InQueue() {
    if (!IsOpen()) {
        return -1;
    }
    const auto& l = TheLine();
    return l.queued.empty() && l.failWhenDry ? -1 : static_cast<int>(l.queued.size());
}

int Port::OutQueue() {
    return IsOpen() ? 0 : -1;
}

bool Port::SetDtr(bool) {
    return false;
}
bool Port::SetRts(bool) {
    return false;
}
bool Port::SetBreak(bool) {
    return false;
}
std::uint32_t Port::ModemStatus() {
    return 0;
}
std::uint32_t Port::TakeLineErrors() {
    return 0;
}

}  // namespace serial
