// The sentence of a clear all that stopped part-way: what it cleared, and who keeps theirs.
#include "vault/clear_all_reason.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The names listed and the count of systems are given apart, so the cases cover a list as long as
// its count, a shorter one, an empty one and a count of 0.
TEST(ClearAllReason, SaysHowManyWereClearedAndNamesAFewOfTheSystemsThatKeepTheirs) {
    struct Case {
        std::size_t cleared;
        std::vector<std::string> kept;
        // May exceed the names in kept: with A and B listed and a count of 4, the sentence ends in
        // 4 - 2 = 2 more.
        std::size_t keptCount;
        std::string said;
    };
    // At most three names are said: of five with a count of 5, A, B and C appear and 5 - 3 = 2
    // become a number. A newline or a 0x7F byte in a name comes out as a question mark.
    const std::vector<Case> cases = {
        {3, {"CC"}, 1, "; 3 default logons were cleared, and the system CC keeps its own"},
        {1,
         {"CC", "DD"},
         2,
         "; 1 default logon was cleared, and the systems CC and DD keep their own"},
        {0,
         {"A", "B", "C"},
         3,
         "; no default logon was cleared, and the systems A, B and C keep their own"},
        {2,
         {"A", "B", "C", "D", "E"},
         5,
         "; 2 default logons were cleared, and the systems A, B, C and 2 more keep their own"},
        {2,
         {"A", "B"},
         4,
         "; 2 default logons were cleared, and the systems A, B and 2 more keep their own"},
        {2, {}, 1, "; 2 default logons were cleared, and 1 system keeps its own"},
        {0, {}, 3, "; no default logon was cleared, and 3 systems keep their own"},
        {4, {}, 0, "; 4 default logons were cleared"},
        {1,
         {"C\nC", "D\x7f"},
         0,
         "; 1 default logon was cleared, and the systems C?C and D? keep their own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        EXPECT_EQ(partialClearAllReason("the folder is read-only", c.cleared, c.kept, c.keptCount),
                  "the folder is read-only" + c.said);
    }
}

}  // namespace
