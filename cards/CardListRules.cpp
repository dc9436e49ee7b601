/*
 * Checks and shapes what is entered on the card pages: typed text is filtered per column, and a
 * reader's record is matched to the column its operation mode fills. ValidateList walks a list's
 * changed rows and returns the first fault with its list, row and column. Serial modes check each
 * serial's presence, length, zeros and duplicates. Card-ID modes check the 18-character ID and its
 * mode's tail, the patrol and maintenance lists' own serials, and the system serials those must
 * avoid.
 */
#include "cards/CardListRules.h"

#include <algorithm>
#include <cctype>

#include "platform/text/Text.h"
#include "regdata/CardHex.h"

namespace cards {

namespace {

const char* kSerialEmpty = "シリアル番号を入力してください。";
const char* kSerialShort = "シリアル番号は8桁入力してください。";
const char* kSerialZero = "シリアル番号が不正です。\nシリアル番号は、0以外を入力してください。";
const char* kMaintSerialZero = "シリアル番号が不正です。\nシリアルＮＯは、0以外を入力してください。";
const char* kGroupEmpty = "グループを入力してください。";
const char* kSerialDuplicate = "シリアル番号が重複しています。";
const char* kIdEmpty = "カードＩＤを入力してください。";
const char* kIdLength = "カードＩＤは１８桁入力してください。";
const char* kOwnSerialShort = "シリアルＮＯは８桁入力してください。";
const char* kFeliCaTail = "フェリカ一般の末尾は30を入力してください。";
const char* kTypeATail = "TypeAの末尾は20を入力してください。";
const char* kIdDuplicate = "カードＩＤが重複しています。";
const char* kCustomerIdDuplicate = "カード桁ＩＤが重複しています。";
const char* kOwnSerialDuplicate = "シリアルＮＯが重複しています。";
const char* kReserved = "入力したシリアル番号は、システム予約番号と重複してます。別のIDに変更して下さい。";

// An empty string is not all zeros, so only a typed serial made of zeros is refused.
bool AllZero(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c == '0'; });
}

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Another row of the same list (not `row`) whose cell holds the same text.
bool DuplicateInList(const CardList& l, std::size_t row, const std::string CardRow::*cell) {
    for (std::size_t i = 0; i < l.rows.size(); ++i)
        if (i != row && l.rows[i].*cell == l.rows[row].*cell)
            return true;
    return false;
}

// A row of any other list whose cell holds the whole text.
bool DuplicateInOthers(const CardLists& lists, int list, const std::string& text,
                       const std::string CardRow::*cell) {
    for (int other = 0; other < kLists; ++other) {
        if (other == list)
            continue;
        for (const CardRow& r : lists[static_cast<std::size_t>(other)].rows)
            if (r.*cell == text)
                return true;
    }
    return false;
}

// A serial is reserved when it equals one of this terminal's system serials. These cover card
// numbers 1 to the customer row count, then 1101 to 1110 for the patrol list, or 1001 to 1000 plus
// PatrolMasterLimit for the other lists; a limit of 20, for example, covers 1001 to 1020.
bool ReservedSerial(const std::string& serial, int list, const CardContext& c) {
    const int customers = ListRows(kCardListKokyaku, c.termMode);
    for (int n = 1; n <= customers; ++n)
        if (SystemSerial(c.termId, n) == serial)
            return true;
    if (list == kCardListJyunkai) {
        for (int n = 1101; n <= 1110; ++n)
            if (SystemSerial(c.termId, n) == serial)
                return true;
        return false;
    }
    for (int n = 1001; n <= 1000 + PatrolMasterLimit(c.termMode); ++n)
        if (SystemSerial(c.termId, n) == serial)
            return true;
    return false;
}

// An empty serial is a fault only when the row holds something else. After that come the checks
// for length under 8, all zeros, and a master card with no group kind, in that order.
std::optional<std::string> SerialRowFault(const CardRow& r, int list) {
    if (r.serial.empty())
        return r.OthersEmpty(list, false) ? std::nullopt : std::optional<std::string>(kSerialEmpty);
    if (r.serial.size() < 8)
        return kSerialShort;
    if (AllZero(r.serial))
        return kSerialZero;
    if (list == kCardListMaster && r.groupKind == 0)
        return kGroupEmpty;
    return std::nullopt;
}

}  // namespace

// Keeps the leading run of allowed characters and drops everything from the first other character
// on: "12a34" with allowed "0123456789" gives "12".
std::string CutToLeading(std::string_view text, std::string_view allowed) {
    std::size_t n = 0;
    while (n < text.size() && allowed.find(text[n]) != std::string_view::npos)
        ++n;
    return std::string(text.substr(0, n));
}

std::string FilterTyped(int column, std::string_view text) {
    // Serials and card IDs are upper-case columns: a letter typed in lower case counts as its capital.
    if (column == kColSerial || column == kColCardId) {
        std::string upper(text);
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return CutToLeading(upper, kHexChars);
    }
    if (column == kColPin || column == kColPersonal)
        return CutToLeading(text, kDigitChars);
    return std::string(text);
}

// The digits are read as a number and padded to three places, so "7" gives "007".
std::string PersonalCodeText(std::string_view text) {
    if (text.empty())
        return {};
    return text::StrPrintf("%03d", text::AtoI(std::string(text)));
}

// Each mode accepts only its own reader kind, with a full-length field that IsHexCardText passes.
// FeliCa standard fills the serial column, FeliCa general and TypeA fill the card-ID column, and
// any other read is ignored.
std::optional<CardReadTarget> TargetOfRead(int cardOpMode, const CardReadRecord& read) {
    if (cardOpMode == kOpeFeliCaStandard && read.kind == CardReadRecord::kFeliCa &&
        read.serialNo.size() == CardReadRecord::kSerialLen && IsHexCardText(read.serialNo, 8))
        return CardReadTarget{kColSerial, read.serialNo};
    if (cardOpMode == kOpeFeliCaGeneral && read.kind == CardReadRecord::kFeliCa &&
        read.feliCaId.size() == CardReadRecord::kIdLen && IsHexCardText(read.feliCaId, 18))
        return CardReadTarget{kColCardId, read.feliCaId};
    if (cardOpMode == kOpeTypeA && read.kind == CardReadRecord::kTypeA &&
        read.typeAId.size() == CardReadRecord::kIdLen && IsHexCardText(read.typeAId, 18))
        return CardReadTarget{kColCardId, read.typeAId};
    return std::nullopt;
}

std::optional<CardFault> ValidateList(const CardLists& lists, int list, const CardContext& c) {
    const CardList& l = lists[static_cast<std::size_t>(list)];
    const bool ownSerial = list == kCardListJyunkai || list == kCardListHosyu;
    for (std::size_t i = 0; i < l.rows.size(); ++i) {
        // Only changed rows are checked; a duplicate in an unchanged row is found when its changed
        // partner is checked.
        if (!l.rowChanged[i])
            continue;
        const CardRow& r = l.rows[i];
        const int row = static_cast<int>(i) + 1;
        const auto fault = [&](const char* message, int column) {
            return std::optional<CardFault>(CardFault{message, list, row, column});
        };
        if (!KeyIsCardId(c.cardOpMode)) {
            if (const auto m = SerialRowFault(r, list))
                return CardFault{*m, list, row, kColSerial};
            // A blank row has passed SerialRowFault and is skipped here, before the duplicate
            // checks, which would match it against other blank rows.
            if (r.serial.empty())
                continue;
            if (DuplicateInList(l, i, &CardRow::serial))
                return fault(kSerialDuplicate, kColSerial);
            if (DuplicateInOthers(lists, list, r.serial, &CardRow::serial))
                return fault(kSerialDuplicate, kColSerial);
            continue;
        }
        // The card-ID modes.
        if (r.cardId.empty()) {
            if (r.OthersEmpty(list, true))
                continue;
            return fault(kIdEmpty, kColCardId);
        }
        if (r.cardId.size() != 18)
            return fault(kIdLength, kColCardId);
        // Patrol and maintenance cards may leave their own serial empty in these modes; once
        // typed, it must reach 8 characters and, at 8, must not be all zeros.
        if (ownSerial && !r.serial.empty() && r.serial.size() < 8)
            return fault(kOwnSerialShort, kColSerial);
        if (ownSerial && r.serial.size() == 8 && AllZero(r.serial))
            return fault(list == kCardListHosyu ? kMaintSerialZero : kSerialZero, kColSerial);
        // The 18-character ID must end in "30" in FeliCa general mode and in "20" in TypeA mode,
        // so an ID ending in "31" is refused in FeliCa general mode.
        if (c.cardOpMode == kOpeFeliCaGeneral && r.cardId.substr(16) != "30")
            return fault(kFeliCaTail, kColCardId);
        if (c.cardOpMode == kOpeTypeA && r.cardId.substr(16) != "20")
            return fault(kTypeATail, kColCardId);
        if (list == kCardListMaster && r.groupKind == 0)
            return fault(kGroupEmpty, kColCardId);
        // In the maintenance list the own-serial duplicate is reported ahead of the ID duplicate;
        // in the other lists the ID duplicate comes first.
        const bool idDuplicate = DuplicateInList(l, i, &CardRow::cardId);
        if (list != kCardListHosyu && idDuplicate)
            return fault(kIdDuplicate, kColCardId);
        if (ownSerial && !r.serial.empty() && DuplicateInList(l, i, &CardRow::serial))
            return fault(kOwnSerialDuplicate, kColSerial);
        if (list == kCardListHosyu && idDuplicate)
            return fault(kIdDuplicate, kColCardId);
        if (ownSerial && !r.serial.empty()) {
            if (ReservedSerial(r.serial, list, c))
                return fault(kReserved, kColSerial);
            if (DuplicateInOthers(lists, list, r.serial, &CardRow::serial))
                return fault(kSerialDuplicate, kColSerial);
        }
        // The ID is trimmed of spaces only for the search through the other lists, and a customer
        // card's match there gets its own message.
        const std::string id = Trimmed(r.cardId);
        if (!id.empty() && DuplicateInOthers(lists, list, id, &CardRow::cardId))
            return fault(list == kCardListKokyaku ? kCustomerIdDuplicate : kIdDuplicate, kColCardId);
    }
    return std::nullopt;
}

int CountPatrolMasterCards(const CardLists& lists, int cardOpMode) {
    // The master and patrol lists are counted together by their key: the card ID in card-ID modes,
    // the serial otherwise.
    const auto key = KeyIsCardId(cardOpMode) ? &CardRow::cardId : &CardRow::serial;
    int count = 0;
    for (const int list : {kCardListMaster, kCardListJyunkai})
        for (const CardRow& r : lists[static_cast<std::size_t>(list)].rows)
            if (!(r.*key).empty())
                ++count;
    return count;
}

std::string SystemSerial(const std::string& termId, int cardNumber) {
    std::string out;
    FormatCardSerial(0, cardNumber, termId, out);
    return out;
}

}  // namespace cards
