// The usage text: sixteen texts in six groups, each group followed by an empty line.
#include <gtest/gtest.h>

#include "run_command.h"

namespace {

TEST(Usage, SixteenTextsInSixGroupsEachFollowedByAnEmptyLine) {
    const std::string expected =
        "<1444>\n\n"
        "<1445>\n\n"
        "<1446>\n<1447>\n<1448>\n<1449>\n<1450>\n<1451>\n<1452>\n\n"
        "<1453>\n\n"
        "<1454>\n<1455>\n<1456>\n\n"
        "<1457>\n<1458>\n<1459>\n\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"?"}, {"/?"}, {"?", "/d"}, {"/?", "/c"}}) {
        SCOPED_TRACE(args.empty() ? std::string("(no argument)") : args[0]);
        const CommandRun run = runCommand(args);
        EXPECT_EQ(run.out, expected);
        EXPECT_EQ(run.exitCode, 0);
    }
}

}  // namespace
