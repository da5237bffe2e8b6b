// --help and -h of each program: usage and the table of inputs on standard
// output, status 0, and no window - they work where there is no display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CorvaneState.h"
#include "harness.h"

namespace {

struct HelpCase {
    const char* program;                // below the build folder
    std::string usage;                  // the first line
    std::vector<std::string> mentions;  // inputs the table must name
};

const HelpCase kPrograms[] = {
    // corvane's rows of keys come whole from its key table, below.
    {"corvane/corvane",
     "usage: corvane [--gl-rules] [mesh.obj [texture]]\n",
     {"PNG", "JPEG", "-display", "left drag", "wheel", "right click", "--gl-rules", "no effect under OpenGL's rules"}},
    {"kelvara/kelvara",
     "usage: kelvara <image1> <image2> <image3> ...\n",
     {"1 ... 8", "  r ", "  R ", "Shift + left drag", "Ctrl + left drag", "Transform parameters", "PNG", "JPEG"}},
    {"zentrill/zentrill", "usage: zentrill\n", {"left click", "right click", "space", "r / R", "c / C"}},
};

TEST(Help, EveryProgramPrintsUsageAndInputsWithoutADisplay) {
    for (const HelpCase& c : kPrograms) {
        for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-h"}, {"x", "--help"}}) {
            SCOPED_TRACE(std::string(c.program) + " " + args.back());
            std::string command = "env -u DISPLAY " + e2e::builtPath(c.program);
            for (const std::string& a : args) command += " " + a;
            int status = -1;
            const std::string out = e2e::run(command + " 2>&1", &status);
            EXPECT_EQ(status, 0) << out;
            EXPECT_EQ(out.rfind(c.usage, 0), 0u) << out;
            for (const std::string& m : c.mentions) EXPECT_NE(out.find(m), std::string::npos) << m << "\n" << out;
        }
    }
}

// Every row of corvane's key table, as the table words it, so a key added
// to the table is listed or this fails.
TEST(Help, CorvaneListsEveryKeyOfItsTable) {
    int status = -1;
    const std::string out = e2e::run("env -u DISPLAY " + e2e::builtPath("corvane/corvane") + " --help 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find(keysHelp()), std::string::npos) << "want the rows\n" << keysHelp() << "in\n" << out;
}

// Without arguments kelvara prints its usage line and nothing else.
TEST(Help, KelvaraWithoutArgumentsKeepsItsUsageLine) {
    int status = -1;
    const std::string out = e2e::run("env -u DISPLAY " + e2e::builtPath("kelvara/kelvara") + " 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "usage: kelvara <image1> <image2> <image3> ...\n");
}

}  // namespace
