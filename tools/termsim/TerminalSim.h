// The terminal's behaviour on the link: answers each command frame as a terminal does, sends its registration
// records, history and error-log pages one by one against the system's acknowledgements, stores what a write
// brings, checks the identification area of modem frames, and misbehaves on request (SimOptions faults).
#pragma once

#include "SimFrame.h"
#include "SimOptions.h"
#include "SimTrace.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace termsim {

class TerminalSim {
  public:
    using Sink = std::function<void(const Bytes&)>;

    TerminalSim(const SimOptions& options, Sink sink, SimTrace& trace);

    void OnFrame(const Bytes& frame);
    void OnTick();
    // The modem hung up: forget the exchange in progress.
    void Reset();

  private:
    struct Scheduled {
        long due;
        Bytes bytes;
        bool data;  // awaits the system's ANSE once sent
        std::string word;
    };

    void Dispatch(const Bytes& frame, const std::string& word);
    void Reply(const Bytes& frame);
    void SendData(const Bytes& frame);
    void SendNextData();
    void Emit(const Bytes& frame, bool data);
    bool Overridden(const std::string& word);
    bool IdAccepted(const Bytes& frame) const;
    void StartRecords();
    void StartPages(const char* word, int pages, const std::string& entriesFile, bool firstWithAck);
    void SaveStore() const;
    static Bytes Data(std::string_view text, std::size_t size);

    const SimOptions& options_;
    Sink sink_;
    SimTrace& trace_;
    long tick_ = 0;
    int sentCount_ = 0;
    int anseCount_ = 0;
    Bytes lastReceived_;
    std::deque<Bytes> history_;  // frames received before the last one
    std::vector<Bytes> lastReplies_;
    std::deque<Bytes> pending_;  // data frames still to send, each after the previous one's ANSE
    Bytes current_;              // data frame waiting for its ANSE
    long currentSentAt_ = 0;
    int currentResends_ = 0;
    std::vector<Scheduled> scheduled_;
    std::vector<Bytes> image_;   // registration records
    std::vector<Bytes> stored_;  // records a write brought
};

}  // namespace termsim
