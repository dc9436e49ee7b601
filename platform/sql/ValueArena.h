// The bytes of a recordset's values, kept in blocks that never move: a stored value's view stays valid while
// more are stored, and a whole table's values are copied once each, without the moves and the spare capacity
// of one buffer grown by doubling. Blocks double from small up to a fixed size, so that a one-row recordset
// takes a few hundred bytes and a large one takes about what it holds. Internal to platform/sql.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace sql {

class ValueArena {
  public:
    ValueArena() = default;
    ValueArena(const ValueArena&) = delete;
    ValueArena& operator=(const ValueArena&) = delete;
    // The blocks change owner and stay where they are, so that views of the values stay valid; the arena
    // moved from is left empty.
    ValueArena(ValueArena&& other) noexcept
        : blocks_(std::exchange(other.blocks_, {})),
          blockSize_(std::exchange(other.blockSize_, 0)),
          next_(std::exchange(other.next_, nullptr)),
          left_(std::exchange(other.left_, 0)) {}
    ValueArena& operator=(ValueArena&& other) noexcept {
        blocks_ = std::exchange(other.blocks_, {});
        blockSize_ = std::exchange(other.blockSize_, 0);
        next_ = std::exchange(other.next_, nullptr);
        left_ = std::exchange(other.left_, 0);
        return *this;
    }

    // A copy of `bytes` that lives as long as the arena.
    std::string_view Store(std::string_view bytes) {
        if (bytes.empty()) {
            return {};
        }
        if (bytes.size() > left_) {
            NewBlock(bytes.size());
        }
        char* const at = next_;
        std::memcpy(at, bytes.data(), bytes.size());
        next_ += bytes.size();
        left_ -= bytes.size();
        return {at, bytes.size()};
    }

  private:
    static constexpr std::size_t kFirstBlock = 256;
    static constexpr std::size_t kLargestBlock = 64 * 1024;

    // A value larger than the block size gets a block of its own size; what was left of the last block is
    // given up.
    void NewBlock(std::size_t atLeast) {
        blockSize_ = blocks_.empty() ? kFirstBlock : std::min(blockSize_ * 2, kLargestBlock);
        const std::size_t size = std::max(blockSize_, atLeast);
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        next_ = blocks_.back().get();
        left_ = size;
    }

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t blockSize_ = 0;
    char* next_ = nullptr;
    std::size_t left_ = 0;
};

}  // namespace sql
