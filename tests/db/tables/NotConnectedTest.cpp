// With no terminal database connected every operation reports and returns its failure value.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "db/CDbAccess.h"
#include "db/tables/CCardTable.h"
#include "db/tables/CGroupListTable.h"
#include "db/tables/CGroupTable.h"
#include "db/tables/CKaijyoAnshoTable.h"
#include "db/tables/CKeibisakiTable.h"
#include "db/tables/CKihonTable.h"

namespace {

// Runs each operation once with no terminal database. The records are default-built, since nothing
// depends on their contents. Failure values differ by call: getters of counts and kinds and the
// card and Keibisaki list reads return -1, as do Keibisaki's ReadRecord and WriteJyunkaiCard.
// Other single-record reads, writes and deletes return 0, and so do the Ansho and group list
// reads.
TEST(NotConnectedTest, EveryOperationReturnsItsFailureValue) {
    // Called first so the result does not depend on a connection left open by an earlier test.
    CDbAccess::DisconnectTermDb();
    const std::string term = "AB123456";
    const CKihonTable kihon;
    const CKeibisakiTable keibisaki;
    const CCardTable cards;
    const CKaijyoAnshoTable ansho;
    const CGroupTable groups;
    const CGroupListTable lists;

    KIHON_REC kihonRec;
    KEIBISAKI_REC keibisakiRec;
    CARDCOUNT_REC countRec;
    KOKYAKU_CARD_REC customer;
    JYUNKAI_CARD_REC patrol;
    KAIJYOANSHO_REC anshoRec;
    GRP_REC group;
    std::vector<KEIBISAKI_REC> destinations(1);
    std::vector<KOKYAKU_CARD_REC> customers(1);
    std::vector<JYUNKAI_CARD_REC> patrols(1);
    std::vector<KAIJYOANSHO_REC> anshos(1);
    std::vector<GRP_REC> groupList(1);

    // Each case pairs a call with the value it must return. std::function lets calls of different
    // signatures share one table, and the lambdas capture the records by reference.
    const struct {
        const char* name;
        std::function<int()> call;
        int failure;
    } cases[] = {
        {"ReadRecord", [&] { return kihon.ReadRecord(&kihonRec); }, 0},
        {"WriteRecord", [&] { return kihon.WriteRecord(&kihonRec); }, 0},
        {"Rename", [&] { return kihon.Rename(term, "x"); }, 0},
        {"GetCardOpeMode", [&] { return kihon.GetCardOpeMode(term); }, -1},
        {"GetLineKind", [&] { return kihon.GetLineKind(term); }, -1},
        {"GetColumnCount", [&] { return kihon.GetColumnCount(term); }, -1},
        {"Keibisaki ReadAll", [&] { return keibisaki.ReadAllRecords(destinations); }, -1},
        {"Keibisaki Read", [&] { return keibisaki.ReadRecord(&keibisakiRec); }, -1},
        {"Keibisaki Write", [&] { return keibisaki.WriteRecord(&keibisakiRec); }, 0},
        {"Keibisaki Insert", [&] { return keibisaki.InsertRecord(&keibisakiRec); }, 0},
        {"Keibisaki Delete", [&] { return keibisaki.DeleteRecord(&keibisakiRec); }, 0},
        {"Keibisaki DeleteAll", [&] { return keibisaki.DeleteAll(); }, 0},
        {"TenantIdExists", [&] { return keibisaki.TenantIdExists(&keibisakiRec); }, 0},
        {"InsertCardCount", [&] { return cards.InsertCardCount(&countRec); }, 0},
        {"WriteCardCount", [&] { return cards.WriteCardCount(&countRec); }, 0},
        {"ReadCardCount", [&] { return cards.ReadCardCount(&countRec); }, 0},
        {"AdjustCardCount", [&] { return cards.AdjustCardCount(term, 0, 1); }, 0},
        {"GetCardCount", [&] { return cards.GetCardCount(term, 0); }, -1},
        {"ReadAllKokyakuCards", [&] { return cards.ReadAllKokyakuCards(customers, 0); }, -1},
        {"WriteKokyakuCard", [&] { return cards.WriteKokyakuCard(&customer); }, 0},
        {"DeleteKokyakuCard", [&] { return cards.DeleteKokyakuCard(&customer); }, 0},
        {"DeleteAllKokyakuCards", [&] { return cards.DeleteAllKokyakuCards(term); }, 0},
        {"ReadAllJyunkaiCards", [&] { return cards.ReadAllJyunkaiCards(9, patrols); }, -1},
        {"WriteJyunkaiCard", [&] { return cards.WriteJyunkaiCard(&patrol); }, -1},
        {"DeleteJyunkaiCard", [&] { return cards.DeleteJyunkaiCard(&patrol); }, 0},
        {"DeleteAllJyunkaiCards", [&] { return cards.DeleteAllJyunkaiCards(term); }, 0},
        {"ReadAllHosyuCards", [&] { return cards.ReadAllHosyuCards(patrols); }, -1},
        {"WriteHosyuCard", [&] { return cards.WriteHosyuCard(&patrol); }, 0},
        {"DeleteHosyuCard", [&] { return cards.DeleteHosyuCard(&patrol); }, 0},
        {"DeleteAllHosyuCards", [&] { return cards.DeleteAllHosyuCards(term); }, 0},
        {"ClearAllCards", [&] { return cards.ClearAllCards(term); }, 0},
        {"Ansho Insert", [&] { return ansho.InsertRecord(&anshoRec); }, 0},
        {"Ansho Update", [&] { return ansho.UpdateRecord(&anshoRec); }, 0},
        {"Ansho ReadAll", [&] { return ansho.ReadAllRecords(anshos); }, 0},
        {"Group Write", [&] { return groups.WriteRecord(0, &group); }, 0},
        {"Group ReadAll", [&] { return groups.ReadAllRecords(1, groupList); }, 0},
        {"ReadAllTenantoGroups", [&] { return lists.ReadAllTenantoGroups(groupList); }, 0},
        {"ReadAllJyunkaiGroups", [&] { return lists.ReadAllJyunkaiGroups(groupList); }, 0},
    };
    // EXPECT rather than ASSERT, so every failing call is reported by name, not just the first
    // one.
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), c.failure) << c.name;
    }
}

}  // namespace
