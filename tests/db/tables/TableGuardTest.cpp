// The error rule of every table operation: a database error reports the slot's error list; any other failure
// reports itself, never the list an earlier database error left behind.
#include <gtest/gtest.h>

#include <stdexcept>

#include "db/tables/TableBase.h"
#include "tests/db/tables/TermDbFixture.h"

namespace {

class ProbeTable : public TableBase {
  public:
    template <class Body>
    int Run(Body&& body) const {
        return Guard(-1, std::forward<Body>(body));
    }
};

using TableGuardTest = TermDbFixture;

TEST_F(TableGuardTest, DatabaseErrorReportsTheSlotsList) {
    const ProbeTable table;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(table.Run([&] {
        Exec("SELECT * FROM NO_SUCH_TABLE");
        return 1;
    }),
              -1);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("NO_SUCH_TABLE"), std::string::npos) << out;
    EXPECT_EQ(out.rfind("Error #", 0), 0u) << out;
}

TEST_F(TableGuardTest, OtherFailureIsReportedByItselfNotByAStaleList) {
    EXPECT_THROW(Exec("SELECT * FROM NO_SUCH_TABLE"), sql::Error);
    ASSERT_FALSE(Db().Errors().empty()) << "an earlier error is left in the list";
    const ProbeTable table;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(table.Run([]() -> int { throw std::length_error("record too long"); }), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Error\n\tCode = 80004005\n\tCode meaning = Unknown error 0x80004005\n\tSource = \n"
              "\tDescription = record too long\n");
}

}  // namespace
