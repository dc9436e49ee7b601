// The do-nothing exports of the older reader families. They never look at a port: a caller of the old
// interface gets its fixed answer and the reader is left alone.
#include "readerlib/QuorilStubs.h"

#define QUORIL_DEFINE_OK(name, count)                                \
    QUORIL_API std::uint32_t name QUORIL_STUB_ARGS(count) noexcept { \
        return quoril::kOk;                                          \
    }
#define QUORIL_DEFINE_NONE(name, count) \
    QUORIL_API void name QUORIL_STUB_ARGS(count) noexcept {}
#define QUORIL_DEFINE_TRUE(name, count)                     \
    QUORIL_API bool name QUORIL_STUB_ARGS(count) noexcept { \
        return true;                                        \
    }
#define QUORIL_DEFINE_ZERO(name, count)                              \
    QUORIL_API std::uint32_t name QUORIL_STUB_ARGS(count) noexcept { \
        return 0;                                                    \
    }
QUORIL_STUBS(QUORIL_DEFINE_OK, QUORIL_DEFINE_NONE, QUORIL_DEFINE_TRUE, QUORIL_DEFINE_ZERO)
