// kelvara's --help against its own key table: every row of the table, as the
// table words it, so a key added to the table is listed or this fails. (Its
// own target: corvane's key table has the same names.)
#include <gtest/gtest.h>

#include <string>

#include "Keys.h"
#include "harness.h"

namespace {

TEST(Help, KelvaraListsEveryKeyOfItsTable) {
    int status = -1;
    const std::string out = e2e::run("env -u DISPLAY " + e2e::builtPath("kelvara/kelvara") + " --help 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find(keysHelp()), std::string::npos) << "want the rows\n" << keysHelp() << "in\n" << out;
}

}  // namespace
