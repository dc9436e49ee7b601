// A serial line the fuzz targets script in process, in place of the device behind serial::Port: every write
// of the system releases the next chunk of the far side's bytes, reads take what is released and find
// nothing once it is used up. This keeps a run in microseconds, where a pseudo-terminal would cost the
// session's and the reader's real waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace fakeline {

using Bytes = std::vector<std::uint8_t>;

// Starts a run: the chunks the far side answers with, one per write, in order.
void Load(std::deque<Bytes> chunks);
// Releases the next chunk now, as bytes the far side sends unasked.
void ReleaseNext();
// Bytes released and not yet read.
std::size_t Pending();
// What the system wrote during the run, one entry per write call.
const std::vector<Bytes>& Written();
// Opens and closes seen during the run (the line must be closed as often as it was opened).
int Opens();
int Closes();
// How a read behaves once the released bytes are used up: false reports nothing queued (a silent line),
// true reports the device failed (a caller that would wait for a deadline ends at once instead).
void FailWhenDry(bool fail);

// Splits fuzz input into chunks: each chunk is a length byte and up to that many following bytes.
std::deque<Bytes> Chunks(const std::uint8_t* data, std::size_t size);

}  // namespace fakeline
