// Access controllers (keys k, l and m, three records each), display devices (n, two records each, sent
// only) and cameras (o000).
#include <string>

#include "platform/text/Text.h"
#include "regdata/CRegDataConv.h"

using regrec::Empty;
using regrec::Pad;
using regrec::RecordIn;
using regrec::RecordOut;

namespace {

// Each layout is a template shared by build and parse: Io is RecordOut over a const record or
// RecordIn over a writable one, so every byte position is listed once for both directions.
template <class Io, class Rec>
void AccessCtrlK(Io& io, Rec& r) {
    // MYERIA_NO is byte 4 and the kEria area numbers follow from byte 5, one byte each.
    io.Byte(4, r.MYERIA_NO);
    for (std::size_t i = 0; i < CARDDEV_REC::kEria; ++i) {
        io.Byte(5 + i, r.TAIO_ERIANO[i]);
    }
    // The three button names take six bytes each, at 69, 75 and 81.
    io.Text(69, 6, r.START_BTN_NAME, Empty::FillIfUnset);
    io.Text(75, 6, r.STOP_BTN_NAME, Empty::FillIfUnset);
    io.Text(81, 6, r.RETURN_BTN_NAME, Empty::FillIfUnset);
}

template <class Io, class Rec>
void AccessCtrlL(Io& io, Rec& r) {
    io.Text(4, 24, r.IDLE_NAME, Empty::FillIfUnset);
    io.Text(28, 24, r.TEXT1_NAME, Empty::FillIfUnset);
    io.Text(52, 24, r.TEXT2_NAME, Empty::FillIfUnset);
    io.Digit(76, r.IDLE_DSPMODE);
    io.Digit(77, r.ERIA_DSP_SETTING);
    io.Digit(78, r.GRAPH_DSP_SETTING);
    io.Digit(79, r.TAG_SETTING);
    io.Digit(80, r.OUTPUT_MKBRK);
    io.Digit(81, r.INPUT_MKBRK);
    io.Digit(82, r.MODE_SETTING);
    io.Digit(83, r.KAIJO_OPE_MODE);
    io.Digit(84, r.KAIJO_KEY_MKBRK);
    io.Digit(85, r.KEY_OFF_MODE);
    io.Digit(86, r.KEY_OFF_OUTPUT);
    io.Digit(87, r.KEY_OFF_SEND);
    // HOLDUP_NUMBER takes the eight bytes 88-95.
    io.Text(88, 8, r.HOLDUP_NUMBER);
    io.Byte(96, r.SETMISS_MEIDO);
    io.Put(97, " ");
    io.Digit(98, r.CARDERR_TUHO_UMU);
    io.Byte(99, r.TAIO_LEVEL);
}

template <class Io, class Rec>
void AccessCtrlM(Io& io, Rec& r) {
    // One flag digit per area from byte 4.
    for (std::size_t i = 0; i < CARDDEV_REC::kEria; ++i) {
        io.Digit(4 + i, r.WAITDSP_UMU[i]);
    }
}

template <class Io, class Rec>
void Cameras(Io& io, Rec& r) {
    for (std::size_t d = 0; d < CAMERA_DEVINFO_REC::kDevices; ++d) {
        for (std::size_t c = 0; c < CAMERA_DEVINFO_REC::kCameras; ++c) {
            // Each device takes a stride of four bytes from byte 4, so camera c of device d sits
            // at 4 + 4d + c; device 1, camera 2 is byte 10.
            io.DecTextByte(4 + 4 * d + c, r.CAM[d].CH[c]);
        }
        if constexpr (!Io::kBuilding) {
            // Only parsing sets CAMNO, to d + 1.
            r.CAM[d].CAMNO = static_cast<std::uint16_t>(d + 1);  // the numbers are not sent
        }
    }
}

void BuildDisplayDev(std::string_view key, std::size_t first, const DSPDEV_REC& row, std::uint8_t* record) {
    RecordOut io(record);
    io.Start(key);
    // Ten entries of seven bytes from byte 4: output factor, five area bytes, display method;
    // entry 9 takes bytes 67-73.
    for (std::size_t i = 0; i < 10; ++i) {
        const DSPDEV_REC::Entry& e = row.ENTRY[first + i];
        io.Byte(4 + 7 * i, e.OUTPUT_FACTOR);
        io.Text(5 + 7 * i, 5, e.TAIO_ERIA, Empty::Fill, Pad::Keep);
        io.Byte(10 + 7 * i, e.DSP_METHOD);
    }
}

}  // namespace

// Each use defines BuildX and ParseX over the same template; Parse does not call Start, so the key
// bytes are neither checked nor read.
#define REGDATA_CONTROLLER(Name)                                                                         \
    void CRegDataConv::Build##Name(std::string_view key, const CARDDEV_REC& row, std::uint8_t* record) { \
        RecordOut io(record);                                                                            \
        io.Start(key);                                                                                   \
        Name(io, row);                                                                                   \
    }                                                                                                    \
    void CRegDataConv::Parse##Name(CARDDEV_REC& row, const std::uint8_t* record) {                       \
        RecordIn io(record);                                                                             \
        Name(io, row);                                                                                   \
    }

REGDATA_CONTROLLER(AccessCtrlK)
REGDATA_CONTROLLER(AccessCtrlL)
REGDATA_CONTROLLER(AccessCtrlM)

#undef REGDATA_CONTROLLER

void CRegDataConv::BuildDisplayDevLow(std::string_view key, const DSPDEV_REC& row, std::uint8_t* record) {
    // Low sends ENTRY 0-9 and High sends ENTRY 10-19, each under its own key; display devices are
    // only ever built.
    BuildDisplayDev(key, 0, row, record);
}

void CRegDataConv::BuildDisplayDevHigh(std::string_view key, const DSPDEV_REC& row, std::uint8_t* record) {
    BuildDisplayDev(key, 10, row, record);
}

void CRegDataConv::BuildCameras(const CAMERA_DEVINFO_REC& row, std::uint8_t* record) {
    RecordOut io(record);
    io.Start("o000");
    Cameras(io, row);
}

void CRegDataConv::ParseCameras(CAMERA_DEVINFO_REC& row, const std::uint8_t* record) {
    RecordIn io(record);
    Cameras(io, row);
}
