/*
 * Lists the communication method codes that report destinations may use for each terminal mode and
 * line kind (each 0-3). Each combination has ten slots; -1 marks a slot that is not used. Slot
 * order is the order of that combination's drop-down labels. The lookups turn codes into drop-down
 * slots and back. CheckCommMethods resets any disallowed A-C method to the mode's default.
 */
#include "editor/CommMethodRules.h"

#include "db/tables/CKihonTable.h"

#include <array>

namespace editor {
namespace {

using Row = std::array<int, kCommMethodSlots>;

// Returned for an invalid combination, so every slot reads -1 and no code matches.
constexpr Row kNone{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// CommMethodTable: [mode][line kind]; PB, DP10 and DP20 share a row within each mode.
constexpr std::array<std::array<Row, 4>, 4> kCommMethodTable{{
    {{{0, -1, -1, -1, -1, -1, -1, -1, -1, -1},
      {0, -1, -1, -1, -1, -1, -1, -1, -1, -1},
      {0, -1, -1, -1, -1, -1, -1, -1, -1, -1},
      {0, 1, 2, 3, 0, 0, 0, 0, 0, 0}}},
    {{{0, -1, -1, -1, -1, -1, -1, -1, -1, -1},
      {0, -1, -1, -1, -1, -1, -1, -1, -1, -1},
      {0, -1, -1, -1, -1, -1, -1, -1, -1, -1},
      {0, 1, -1, -1, -1, -1, -1, -1, -1, -1}}},
    {{{0, 9, -1, -1, -1, -1, -1, -1, -1, -1},
      {0, 9, -1, -1, -1, -1, -1, -1, -1, -1},
      {0, 9, -1, -1, -1, -1, -1, -1, -1, -1},
      {0, 1, 2, 3, -1, -1, -1, -1, -1, -1}}},
    {{{5, 4, 9, -1, -1, -1, -1, -1, -1, -1},
      {5, 4, 9, -1, -1, -1, -1, -1, -1, -1},
      {5, 4, 9, -1, -1, -1, -1, -1, -1, -1},
      {5, 6, 7, 8, -1, -1, -1, -1, -1, -1}}},
}};

// CommMethodLabels, indexed by mode * 4 + line kind.
constexpr std::array<std::string_view, 16> kCommMethodLabels{
    "ﾓﾃﾞﾑ",
    "ﾓﾃﾞﾑ",
    "ﾓﾃﾞﾑ",
    "ﾓﾃﾞﾑ\tﾊﾟｹｯﾄ\tﾕｰｻﾞ(送達なし)\tﾕｰｻﾞ(送達あり)",
    "ﾓﾃﾞﾑ",
    "ﾓﾃﾞﾑ",
    "ﾓﾃﾞﾑ",
    "ﾓﾃﾞﾑ\tﾊﾟｹｯﾄ",
    "ﾓﾃﾞﾑ\t音声",
    "ﾓﾃﾞﾑ\t音声",
    "ﾓﾃﾞﾑ\t音声",
    "ﾓﾃﾞﾑ\tﾊﾟｹｯﾄ\tﾕｰｻﾞ(送達なし)\tﾕｰｻﾞ(送達あり)",
    "QN-PB\tZUR-PB\t音声",
    "QN-PB\tZUR-PB\t音声",
    "QN-PB\tZUR-PB\t音声",
    "QN-PB\tZUR-UUI(なし)\tZUR-UUI(あり)\tPD-ﾊﾟｹｯﾄ",
};

bool ValidCombination(int terminalMode, int lineKind) {
    return terminalMode >= 0 && terminalMode <= 3 && lineKind >= 0 && lineKind <= 3;
}

const Row& RowOf(int terminalMode, int lineKind) {
    if (!ValidCombination(terminalMode, lineKind))
        return kNone;
    return kCommMethodTable[static_cast<std::size_t>(terminalMode)][static_cast<std::size_t>(lineKind)];
}

// Stored methods are uint8_t values from 0 to 255, so the -1 slots never match.
bool Allowed(const Row& row, int code) {
    for (const int slot : row)
        if (slot == code)
            return true;
    return false;
}

}  // namespace

std::string_view CommMethodLabelList(int terminalMode, int lineKind) {
    if (!ValidCombination(terminalMode, lineKind))
        return {};
    return kCommMethodLabels[static_cast<std::size_t>(terminalMode * 4 + lineKind)];
}

int IndexOfCommMethod(int terminalMode, int lineKind, int code) {
    const Row& row = RowOf(terminalMode, lineKind);
    for (int slot = 0; slot < kCommMethodSlots; ++slot)
        if (row[static_cast<std::size_t>(slot)] == code && code >= 0)
            return slot;
    return -1;
}

int CommMethodAt(int terminalMode, int lineKind, int slot) {
    if (slot < 0 || slot >= kCommMethodSlots)
        return -1;
    return RowOf(terminalMode, lineKind)[static_cast<std::size_t>(slot)];
}

int DefaultCommMethod(int terminalMode) {
    // Mode 3 rows start with 5, all others with 0; any mode outside 0-3 also gets 0.
    return terminalMode == 3 ? 5 : 0;
}

int CheckCommMethods(KIHON_REC& rec, int terminalMode, int lineKind) {
    if (!ValidCombination(terminalMode, lineKind))
        return 0;
    const Row& row = RowOf(terminalMode, lineKind);
    int allAllowed = 1;
    // E.g. mode 3, line kind 0 allows 5, 4 and 9, so a stored 0 becomes 5 and the result is 0.
    for (std::uint8_t* method :
         {&rec.TUHOSAKI_COMMFORM_A, &rec.TUHOSAKI_COMMFORM_B, &rec.TUHOSAKI_COMMFORM_C}) {
        if (Allowed(row, *method))
            continue;
        *method = static_cast<std::uint8_t>(DefaultCommMethod(terminalMode));
        allAllowed = 0;
    }
    return allAllowed;
}

}  // namespace editor
