// Functions of the older reader families that the library exports for their callers but that do nothing: they
// ignore their arguments, touch no port, send nothing and give a fixed result.
//
// QUORIL_STUBS(OK, NONE, TRUE, ZERO) lists them by result: OK → 0x52530000, NONE → no result, TRUE → a
// boolean true, ZERO → 0; each entry is (name, argument count). Every argument is a pointer-wide value.
#pragma once

#include <cstdint>

#include "readerlib/Quoril.h"

// The list is an X-macro: each entry is a call of the macro passed for its result kind, so one
// list yields whatever a user's four macros make of it, here declarations. Entries are not
// separated by commas or semicolons; any text between them comes from the macros themselves. The
// staggered, backslash-continued layout means nothing to the preprocessor, which joins the lines
// into one before expanding. A new stub is added by putting one more entry of the right kind, with
// an argument count from 0 to 7, anywhere in the list.
#define QUORIL_STUBS(OK, NONE, TRUE, ZERO)                                                                   \
    OK(Nm_RwAuth1, 2)                                                                                        \
    OK(Nm_RwAuth2, 1)                                                                                        \
    OK(Nm_HsDlStart, 7)                                                                                      \
    OK(Nm_HsDlSnd, 2)                                                                                        \
    OK(Nm_HsDlEnd, 0) OK(Nm_RwInfo, 2) OK(Nm_HsStart, 0) OK(Nm_HsSamTest, 1) OK(Rw_Led, 5) OK(Rw_Buzzer, 5)  \
        OK(Rw_Sol, 0) OK(Rw_Sts, 0) OK(Rw_StsChg, 5) OK(Rw_Auth1, 2) OK(Rw_Auth2, 1) OK(Rw_Start, 0) OK(     \
            Rw_Stop, 0) OK(Rw_Reset, 0) OK(Rw_Radio, 1) OK(Ic_Req, 1) OK(Ic_Ant, 3) OK(Ic_Select, 2)         \
            OK(Ic_Auth, 5) OK(Ic_Read, 3) OK(Ic_Write, 4) OK(Ic_Dec, 4) OK(Ic_Halt, 1) OK(Ic_Sts, 2) OK(     \
                Ic_Backup, 3) OK(Ic_DecBackup, 5) OK(Ic_ValueRead, 3) OK(Ic_ManyRead, 4) OK(Ic_ManyWrite, 4) \
                OK(Ic_ValueReLoad, 4) OK(DllSp_Power_On, 2) OK(DllSp_LPower_On, 2) OK(DllSp_RwHostAuth, 0)   \
                    OK(DllSp_CardSelect, 2) OK(RwIF_DbgOpen, 7) OK(RwIF_GetVersion, 1)                       \
                        OK(Zk4_StdSnd, 3) OK(Zk4_Open, 3) OK(Zk4_DbgOpen, 7) OK(Zk4_GetASndData, 1)          \
                            OK(Zk4_GetHSndData, 1) OK(Zk4_GetARcvData, 1) OK(Zk4_GetHRcvData, 1)             \
                                OK(Zk4_ChgTmo, 1) OK(Zk4_ChgBps, 1) OK(Zk4_GetRsErr, 0)                      \
                                    NONE(RwIF_SetCodeSw, 2) NONE(RwIF_GetCodeSw, 2) NONE(RwIF_SetAuthSw, 1)  \
                                        NONE(RwIF_GetAuthSw, 1) NONE(RwIF_SetRsKey, 1) NONE(                 \
                                            RwIF_GetRsKey, 1) NONE(RwIF_SetAuth1Key, 1)                      \
                                            NONE(RwIF_GetAuth1Key, 1) NONE(RwIF_SetAuth2Key, 1) NONE(        \
                                                RwIF_GetAuth2Key, 1) NONE(Zk4_Close, 0) NONE(Zk4_Stop, 0)    \
                                                NONE(Zk4_SetCodeSw, 2) NONE(Zk4_GetCodeSw, 2)                \
                                                    NONE(Zk4_SetAuthSw, 1) NONE(Zk4_GetAuthSw, 1) NONE(      \
                                                        Zk4_SetRsKey, 1) NONE(Zk4_GetRsKey, 1)               \
                                                        NONE(Zk4_SetAuth1Key, 1) NONE(Zk4_GetAuth1Key, 1)    \
                                                            NONE(Zk4_SetAuth2Key, 1) NONE(                   \
                                                                Zk4_GetAuth2Key, 1) NONE(Zk4_GetVersion, 1)  \
                                                                NONE(Zk4_GetLineSts, 1) NONE(                \
                                                                    Zk4_SetLineSts, 1) NONE(Zk4_RwReset, 0)  \
                                                                    TRUE(RwIF_RwRunChk, 0)                   \
                                                                        TRUE(Zk4_RwRunChk, 0)                \
                                                                            ZERO(Sp_Crypto, 6)               \
                                                                                ZERO(Sp_DesCbcIni, 1)

// Parameter lists by argument count.
#define QUORIL_STUB_ARGS_0 ()
// Parameters are unnamed, so a stub reads none of them. std::uintptr_t is an unsigned integer wide
// enough to hold any object pointer, so a caller's pointer or integer argument up to that width
// fits each slot.
#define QUORIL_STUB_ARGS_1 (std::uintptr_t)
#define QUORIL_STUB_ARGS_2 (std::uintptr_t, std::uintptr_t)
#define QUORIL_STUB_ARGS_3 (std::uintptr_t, std::uintptr_t, std::uintptr_t)
#define QUORIL_STUB_ARGS_4 (std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t)
#define QUORIL_STUB_ARGS_5 (std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t)
#define QUORIL_STUB_ARGS_6 \
    (std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t)
#define QUORIL_STUB_ARGS_7                                                                           \
    (std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t, \
     std::uintptr_t)
// The count is pasted onto the name, not evaluated, so it must be a plain literal from 0 to 7:
// QUORIL_STUB_ARGS(3) becomes QUORIL_STUB_ARGS_3, while 1 + 2 or 8 names a macro that does not
// exist and the declaration fails to compile.
#define QUORIL_STUB_ARGS(count) QUORIL_STUB_ARGS_##count

// Each declaring macro ends with its own semicolon, which is what lets list entries stand side by
// side; for example OK(Rw_Led, 5) becomes a noexcept function Rw_Led taking five std::uintptr_t
// values and returning std::uint32_t.
#define QUORIL_DECLARE_OK(name, count) QUORIL_API std::uint32_t name QUORIL_STUB_ARGS(count) noexcept;
#define QUORIL_DECLARE_NONE(name, count) QUORIL_API void name QUORIL_STUB_ARGS(count) noexcept;
#define QUORIL_DECLARE_TRUE(name, count) QUORIL_API bool name QUORIL_STUB_ARGS(count) noexcept;
// ZERO stubs share the OK stubs' return type, so the declaration alone does not tell them apart;
// only the value they give differs.
#define QUORIL_DECLARE_ZERO(name, count) QUORIL_API std::uint32_t name QUORIL_STUB_ARGS(count) noexcept;
// Expands to one declaration per entry; the four helper macros are undefined right after, so their
// names are free again for any later expansion of the list.
QUORIL_STUBS(QUORIL_DECLARE_OK, QUORIL_DECLARE_NONE, QUORIL_DECLARE_TRUE, QUORIL_DECLARE_ZERO)
#undef QUORIL_DECLARE_OK
#undef QUORIL_DECLARE_NONE
#undef QUORIL_DECLARE_TRUE
#undef QUORIL_DECLARE_ZERO
