/*
 * Drives the terminal's side of each exchange: OnFrame filters re-sends and stale frames, Dispatch
 * picks the answer by command word, and data frames go out one at a time through pending_ and
 * current_, each after the previous one's ANSE. OnTick advances the tick count that every delay
 * here is measured in, sends scheduled frames when due and re-sends current_ when its ANSE does
 * not come. Every frame leaves through Emit, which counts it and applies the faults chosen by that
 * count. Reset forgets the exchange but keeps the tick, the send and ANSE counts, the image and
 * the stored records.
 */
#include "TerminalSim.h"

#include "DefaultImage.h"

#include <cstdio>
#include <fstream>

namespace termsim {
namespace {

constexpr int kRecordBytes = 112;
constexpr int kPageBytes = 100;
constexpr int kEntryBytes = 24;
constexpr std::size_t kEntriesPerPage = 4;
// A terminal waits long for an ANSE (the system's own re-send usually comes first), but after an ANSE it
// knows it missed (the lose-anse fault) it sends again soon.
constexpr long kResendTicks = 100;
// After a lost ANSE only these ticks of the wait remain, by backdating the send time in OnFrame.
constexpr long kResendAfterLostTicks = 5;
constexpr long kSplitGapTicks = 3;
constexpr long kReportDelayTicks = 10;

// Compares two frames in every byte except the resend byte at 7 and the two CRC bytes, which
// Remark changes on each re-send; frames of different size or under 20 bytes never match.
bool SameIgnoringResend(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size() || a.size() < 20) {
        return false;
    }
    for (std::size_t i = 0; i + 2 < a.size(); ++i) {
        if (i != 7 && a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

TerminalSim::TerminalSim(const SimOptions& options, Sink sink, SimTrace& trace)
    : options_(options), sink_(std::move(sink)), trace_(trace) {
    if (!options.records.empty()) {
        std::ifstream in(options.records, std::ios::binary);
        Bytes record(kRecordBytes);
        // Only whole 112-byte records are kept; a trailing shorter piece, or a file that does not
        // open, adds nothing.
        while (in.read(reinterpret_cast<char*>(record.data()), kRecordBytes)) {
            image_.push_back(record);
        }
    } else if (options.recordsCount < 0) {
        image_ = DefaultImage();
    } else {
        for (int i = 0; i < options.recordsCount; ++i) {
            char text[32];
            // Record 1234 reads "K234001234", then Data pads it with '_' to 112 bytes.
            std::snprintf(text, sizeof text, "K%03d%06d", i % 1000, i);
            image_.push_back(Data(text, kRecordBytes));
        }
    }
}

// Text padded with '_' to size; longer text is cut to size.
Bytes TerminalSim::Data(std::string_view text, std::size_t size) {
    Bytes d(text.begin(), text.end());
    d.resize(size, '_');
    return d;
}

void TerminalSim::Reset() {
    pending_.clear();
    current_.clear();
    scheduled_.clear();
    lastReceived_.clear();
    lastReplies_.clear();
    history_.clear();
}

void TerminalSim::Emit(const Bytes& frame, bool data) {
    // Every frame sent counts, replies and re-sends alike, so a fault number names the n-th Emit
    // of the whole run, across Resets.
    const int n = ++sentCount_;
    const std::string word = WordOf(frame);
    // The first of dscr-at, drop, corrupt, len151 and split that matches decides; noise only puts
    // its bytes ahead of the frame and lets the later checks and the normal send go on.
    if (options_.dscrAt.count(n)) {
        trace_.Line("X " + word + " replaced by DSCR");
        const Bytes dscr = MakeFrame("DSCR", {});
        sink_(dscr);
        return;
    }
    if (options_.drop.count(n)) {
        trace_.Line("X " + word + " dropped");
        return;
    }
    Bytes out = frame;
    if (options_.corrupt.count(n)) {
        // Changing the last byte spoils the CRC high byte, so a CRC check rejects the frame.
        out[out.size() - 1] ^= 0x5A;
        trace_.Line("X " + word + " corrupted");
        sink_(out);
        return;
    }
    if (options_.noise.count(n)) {
        trace_.Line("X noise before " + word);
        sink_(Bytes{0x00, 0x55, 0x13, 0x7E, 0xFB, 0x30, 0x30, 0xAA});
    }
    if (options_.length151.count(n)) {
        // The same answer stretched to 151 bytes: well formed but longer than any frame may be.
        Bytes longer = MakeFrame(word, Bytes(151 - 20, '_'));
        trace_.Line("X " + word + " sent with length 151");
        sink_(longer);
        return;
    }
    if (options_.split.count(n)) {
        const std::size_t half = out.size() / 2;
        sink_(Bytes(out.begin(), out.begin() + static_cast<long>(half)));
        // The second half goes out raw 3 ticks later through OnTick, without a count, faults or a
        // trace line.
        scheduled_.push_back(
            {tick_ + kSplitGapTicks, Bytes(out.begin() + static_cast<long>(half), out.end()), false, {}});
        trace_.Line("X " + word + " split by a gap");
        return;
    }
    (void)data;
    trace_.Line("S " + word + (frame[7] ? "#" + std::to_string(frame[7]) : ""));
    sink_(out);
}

void TerminalSim::Reply(const Bytes& frame) {
    // Kept so that a re-send of the same command is answered with the same frames.
    lastReplies_.push_back(frame);
    Emit(frame, false);
}

void TerminalSim::SendData(const Bytes& frame) {
    current_ = frame;
    currentSentAt_ = tick_;
    currentResends_ = 0;
    lastReplies_.push_back(frame);
    Emit(frame, true);
}

void TerminalSim::SendNextData() {
    // Cleared first, so an empty queue leaves nothing waiting for an ANSE.
    current_.clear();
    if (pending_.empty()) {
        return;
    }
    Bytes next = std::move(pending_.front());
    pending_.pop_front();
    SendData(next);
}

bool TerminalSim::IdAccepted(const Bytes& frame) const {
    // Checked only behind a modem, with an id given and on 128-byte frames; bytes 108-123 must
    // equal the id exactly, so an id not 16 bytes long never matches.
    if (!options_.modem || options_.id.empty() || frame.size() != 128) {
        return true;
    }
    return std::string(frame.begin() + 108, frame.begin() + 124) == options_.id;
}

bool TerminalSim::Overridden(const std::string& word) {
    for (const auto& [key, reply] : options_.answer) {
        // A two-letter key matches every word it begins, e.g. "LG" matches LGDR and LGNR; the
        // map's sorted order decides which key is tried first.
        const bool hit = key == word || (key.size() == 2 && word.compare(0, 2, key) == 0);
        if (!hit) {
            continue;
        }
        if (reply == "ANSE2") {
            Reply(MakeFrame("ANSE", Data("2", 12)));
        } else if (reply == "INFO") {
            Reply(MakeFrame("INFO", {}));
        } else if (reply == "DSCR") {
            Reply(MakeFrame("DSCR", {}));
        }
        // SILENT, or any reply text not recognised above, sends nothing but still counts as
        // handled.
        return true;  // SILENT: no answer at all
    }
    return false;
}

void TerminalSim::OnFrame(const Bytes& frame) {
    const std::string word = WordOf(frame);
    trace_.Line("R " + word + (frame[7] ? "#" + std::to_string(frame[7]) : ""));
    if (options_.silent) {
        return;
    }
    if (word == "ANSE" && options_.loseAnse.count(++anseCount_)) {
        trace_.Line("X ANSE lost");
        // Leaves tick_ - currentSentAt_ at 95, so OnTick re-sends current_ 5 ticks later instead
        // of after the full 100.
        currentSentAt_ = tick_ - (kResendTicks - kResendAfterLostTicks);
        return;
    }
    // The system sends a frame again when our answer did not reach it: answer the same way again.
    if (frame[7] != 0 && SameIgnoringResend(frame, lastReceived_)) {
        // Each reply gets its resend byte raised by one and a new CRC; the stored copy keeps it,
        // so a second re-send goes out with 2.
        for (Bytes& reply : lastReplies_) {
            Remark(reply, static_cast<std::uint8_t>(reply[7] + 1));
            Emit(reply, false);
            // If this reply is the data frame awaiting ANSE, current_ follows it and its wait
            // restarts.
            if (!current_.empty() && WordOf(reply) == WordOf(current_)) {
                current_ = reply;
                currentSentAt_ = tick_;
            }
        }
        return;
    }
    // A re-sent frame that matches one handled before the last one is late news: it was answered already.
    if (frame[7] != 0) {
        for (const Bytes& old : history_) {
            if (SameIgnoringResend(frame, old)) {
                trace_.Line("X stale re-send of " + word + " ignored");
                return;
            }
        }
    }
    if (!lastReceived_.empty()) {
        history_.push_back(lastReceived_);
        // Keeps the 8 most recent earlier frames.
        if (history_.size() > 8) {
            history_.pop_front();
        }
    }
    lastReceived_ = frame;
    lastReplies_.clear();
    Dispatch(frame, word);
}

// Queues one XRCD per record, then XRED, and END_ behind a modem; nothing is sent here, the caller
// starts the queue.
void TerminalSim::StartRecords() {
    for (const Bytes& record : image_) {
        pending_.push_back(MakeFrame("XRCD", record));
    }
    pending_.push_back(MakeFrame("XRED", {}));
    if (options_.modem) {
        pending_.push_back(MakeFrame("END_", {}));
    }
}

void TerminalSim::StartPages(const char* word, int pages, const std::string& entriesFile, bool firstWithAck) {
    // Entries from the file, four to a page; otherwise numbered pages without entries of their own.
    std::vector<Bytes> entries;
    if (!entriesFile.empty()) {
        std::ifstream in(entriesFile, std::ios::binary);
        Bytes entry(kEntryBytes);
        while (in.read(reinterpret_cast<char*>(entry.data()), kEntryBytes)) {
            entries.push_back(entry);
        }
        // The page count comes from the file: 10 entries make 3 pages, the last holding 2 entries.
        pages = static_cast<int>((entries.size() + kEntriesPerPage - 1) / kEntriesPerPage);
    }
    for (int k = 1; k <= pages; ++k) {
        Bytes data = Data("", kPageBytes);
        // Bytes 0-1 hold the page count and 2-3 the page number, high byte first; page 2 of 3
        // starts 00 03 00 02.
        data[0] = static_cast<std::uint8_t>(pages >> 8);
        data[1] = static_cast<std::uint8_t>(pages & 0xFF);
        data[2] = static_cast<std::uint8_t>(k >> 8);
        data[3] = static_cast<std::uint8_t>(k & 0xFF);
        if (entriesFile.empty()) {
            char text[16];
            std::snprintf(text, sizeof text, "PAGE%04d", k);
            std::copy(text, text + 8, data.begin() + 4);
        }
        // Entries sit at offsets 4, 28, 52 and 76, filling the 100-byte page exactly.
        for (std::size_t e = 0; e < kEntriesPerPage; ++e) {
            const std::size_t index = static_cast<std::size_t>(k - 1) * kEntriesPerPage + e;
            if (index < entries.size()) {
                std::copy(entries[index].begin(), entries[index].end(),
                          data.begin() + 4 + static_cast<std::ptrdiff_t>(e * kEntryBytes));
            }
        }
        pending_.push_back(MakeFrame(word, data));
    }
    // An empty entries file gives 0 pages and only END_.
    pending_.push_back(MakeFrame("END_", {}));
    // With late-lgna the first queued frame leaves the queue and OnTick sends it as data 3 ticks
    // later instead of now.
    if (firstWithAck && options_.lateLgna && !pending_.empty()) {
        scheduled_.push_back({tick_ + 3, pending_.front(), true, word});
        pending_.pop_front();
        return;
    }
    if (firstWithAck) {
        SendNextData();
    }
}

void TerminalSim::SaveStore() const {
    if (options_.store.empty()) {
        return;
    }
    // Rewrites the store file whole with every record of the current write, back to back.
    std::ofstream out(options_.store, std::ios::binary | std::ios::trunc);
    for (const Bytes& record : stored_) {
        out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    }
}

void TerminalSim::Dispatch(const Bytes& frame, const std::string& word) {
    // The plain acknowledgement: ANSE with 12 '_' data bytes.
    const Bytes ack = MakeFrame("ANSE", Data("", 12));
    // DSCR, ANSE and DSCA are handled before the identification check and the answer overrides, so
    // neither can refuse or silence them; an ANSE with no data awaiting it changes nothing.
    if (word == "DSCR") {
        Reset();
        Reply(MakeFrame("DSCA", {}));
        return;
    }
    if (word == "ANSE") {
        if (!current_.empty()) {
            SendNextData();
        }
        return;
    }
    if (word == "DSCA") {
        return;
    }
    if (!IdAccepted(frame)) {
        trace_.Line("X identification refused");
        Reply(MakeFrame("ANSE", Data("2", 12)));
        return;
    }
    if (Overridden(word)) {
        return;
    }
    // Any other XR word starts a read: acknowledge, queue the records and send the first.
    if (word.compare(0, 2, "XR") == 0 && word != "XRCD" && word != "XRED") {
        Reply(ack);
        StartRecords();
        SendNextData();
    } else if (word.compare(0, 2, "XW") == 0 && word != "XWCD" && word != "XWED") {
        // A write starts empty; each XWCD then adds the 112 bytes that follow its word, and XWED
        // saves them all.
        stored_.clear();
        Reply(ack);
    } else if (word == "XWCD") {
        stored_.emplace_back(frame.begin() + 16, frame.begin() + 16 + kRecordBytes);
        Reply(ack);
    } else if (word == "XWED") {
        SaveStore();
        Reply(ack);
    } else if (word == "RCOR") {
        Reply(ack);
        // The report is "RSOR-STATE" with 8 data bytes of the request copied in at offset 10, sent
        // as data 10 ticks after the acknowledgement.
        Bytes report = Data("RSOR-STATE", kRecordBytes);
        std::copy(frame.begin() + 16, frame.begin() + 16 + 8, report.begin() + 10);
        scheduled_.push_back({tick_ + kReportDelayTicks, MakeFrame("RSOR", report), true, "RSOR"});
    } else if (word == "LGDR") {
        Reply(ack);
        StartPages("LGDA", options_.historyPages, options_.history, false);
        SendNextData();
    } else if (word == "LGNR") {
        Reply(ack);
        StartPages("LGNA", options_.errorLogPages, options_.errorLog, true);
    } else if (word == "END_" || word == "SETK" || word == "SESK" || word == "RCSM" || word == "RCRM" ||
               word == "STTM") {
        Reply(ack);
    } else {
        // Unknown words get no reply at all, only a trace line.
        trace_.Line("X unknown word " + word);
    }
}

void TerminalSim::OnTick() {
    ++tick_;
    // i advances only past entries not yet due, since erase moves the next one into place.
    for (std::size_t i = 0; i < scheduled_.size();) {
        if (scheduled_[i].due > tick_) {
            ++i;
            continue;
        }
        Scheduled s = std::move(scheduled_[i]);
        scheduled_.erase(scheduled_.begin() + static_cast<long>(i));
        // Data entries start an ANSE wait; raw ones, like the second half of a split frame, go
        // straight to the sink.
        if (s.data) {
            SendData(s.bytes);
        } else {
            sink_(s.bytes);
        }
    }
    if (!current_.empty() && tick_ - currentSentAt_ >= kResendTicks) {
        // A data frame is sent at most three times, resend byte 0, 1, then 2; the third unanswered
        // wait ends the exchange. With the default 100 ms tick each wait is 10 s.
        if (currentResends_ >= 2) {
            trace_.Line("X gave up waiting for ANSE");
            Reset();
            return;
        }
        ++currentResends_;
        Remark(current_, static_cast<std::uint8_t>(currentResends_));
        currentSentAt_ = tick_;
        Emit(current_, true);
    }
}

}  // namespace termsim
