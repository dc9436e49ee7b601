#pragma once
// The line and basic-data page's rules, apart from its controls: what the controls hold (LinePageInput), how
// it becomes the page's columns of M_KIHON with the first input fault found, how the page shows a stored
// row, and when the page counts as changed.

#include <array>
#include <string>

struct KIHON_REC;

namespace editor {

// Input fault codes; 0 none. 408 (no own number) only asks whether to save anyway.
enum LineInputCode : int {
    kLineInputOk = 0,
    kBadOwnNumber = 401,
    kBadSubaddress = 402,
    kNoRingsWhileUnset = 403,
    kNoRingsWhileSet = 404,
    kBadAnswerNumber = 405,
    kNoLineChangePin = 406,
    kNoTenant = 407,
    kNoOwnNumber = 408,
    kBadFirstReportTime = 409,
    kBadBatteryTestTime = 410,
    kNoCardMode = 411,
};

// The box text of a fault code; nullptr for a code without a box.
const char* LineInputErrorText(int code);

constexpr int kAnswerNumbers = 6;

// The controls' contents. Numbers read from number edits are -1 when the field is empty; day fields are two
// characters with '_' for an untyped position, time fields four.
struct LinePageInput {
    int lineKind = 0;
    std::string telno;
    std::string subaddress;
    int packetDbit = 0;
    int packetCharge = 0;
    int ringsWhileUnset = -1;
    int ringsWhileSet = -1;
    int numberDisplay = 0;
    int callPriority = 0;
    int dialAutoChange = 0;
    std::array<std::string, kAnswerNumbers> answers;
    std::string firstReportDay = "__";
    std::string firstReportTime = "____";
    int reportPerDestination = 0;
    int lineChange = 0;
    std::string lineChangePin;
    int keyboxKind = 0;
    int keyboxTenant = -1;
    int lpSet = 0;
    int mkSet = 0;
    int setMiss24h = 0;
    int batteryCheck = 0;
    std::string batteryDay = "__";
    std::string batteryTime = "____";
    int lineCutSetLimit = 0;
    int cardModeSelection = 0;  // 0 the blank item (not set), s > 0 card mode s - 1
    int autoUpload = 0;
};

// Fills the page's columns of `current` from the input and returns the fault code: the last fault in the
// order the fields are collected, except that an unselected card mode is always 411 and a line-change PIN
// that is not all digits stops the collection at once with 406. Other columns of `current` are untouched.
int CollectLineData(const LinePageInput& input, KIHON_REC& current);

// The controls' contents for a stored row (underscores and blanks of empty values removed).
LinePageInput ShowLineData(const KIHON_REC& stored);

// 0 when the page's columns agree; otherwise the number of the first item that differs.
int CompareLineData(const KIHON_REC& loaded, const KIHON_REC& current);

// Copies the page's columns from one record to another; the rest of `to` stays.
void CopyLineColumns(const KIHON_REC& from, KIHON_REC& to);

// The characters a telephone number may hold.
inline constexpr std::string_view kPhoneChars = "01234567890#*-()P";

// The leading run of `text` made of characters of `allowed`.
std::string LeadingRun(std::string_view text, std::string_view allowed);

}  // namespace editor
