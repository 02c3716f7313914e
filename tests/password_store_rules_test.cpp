// The password store's decisions: .gpg-id keys, git's status lines, entry names, an entry's
// password, the entry a read uses, and the shell word of a path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vault/password-store/store_rules.h"

namespace {

using namespace password_store;
using namespace std::string_literals;

// The text is split at white space and each word is judged alone: a word that is not 40 digits
// from 0-9 and A-F is dropped without spoiling its neighbours.
TEST(PasswordStoreRules, SigningKeysAreFullUpperCaseFingerprints) {
    const std::string a = "0123456789ABCDEF0123456789ABCDEF01234567";
    const std::string b = "FEDCBA9876543210FEDCBA9876543210FEDCBA98";
    struct Case {
        std::string variable;
        std::vector<std::string> keys;
    };
    // The lengths sit on both sides of the limit: a + "8" has 41 characters and a.substr(1) has
    // 39. "0x" + a.substr(2) has exactly 40, so only its x rules it out.
    const std::vector<Case> cases = {
        {"", {}},
        {"   ", {}},
        {a, {a}},
        {" " + a + "\t" + b + "\n", {a, b}},
        // Lower case, short IDs, a digit too many or too few, and other letters are no keys.
        {"0123456789abcdef0123456789abcdef01234567", {}},
        {"89ABCDEF01234567 " + b, {b}},
        {a + "8", {}},
        {a.substr(1), {}},
        {"G123456789ABCDEF0123456789ABCDEF01234567 " + a, {a}},
        {"0x" + a.substr(2), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.keys, signingKeys(c.variable)) << "<" << c.variable << ">";
}

// One match between the two lists is enough, whichever of the signature's keys it is. An empty
// list on either side matches nothing, so no listed keys means no signature counts.
TEST(PasswordStoreRules, ASignatureCountsWhenItsKeyOrItsPrimaryKeyIsListed) {
    const std::string primary = "0123456789ABCDEF0123456789ABCDEF01234567";
    const std::string subkey = "FEDCBA9876543210FEDCBA9876543210FEDCBA98";
    const std::string other = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    struct Case {
        std::vector<std::string> signers;
        std::vector<std::string> listed;
        bool counts;
    };
    const std::vector<Case> cases = {
        {{subkey, primary}, {primary}, true},
        {{subkey, primary}, {subkey}, true},
        {{subkey, primary}, {other, primary}, true},
        {{subkey, primary}, {other}, false},
        {{}, {primary}, false},
        {{primary}, {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.counts, signedByListed(c.signers, c.listed))
            << c.signers.size() << " signers, " << c.listed.size() << " listed";
}

// Each line loses what follows "#" and the blanks around it, and is skipped if nothing is left. A
// line that then starts with a dash goes to badLine and voids the whole result: in the "--armor"
// case even ABCD, read before it, is not returned.
TEST(PasswordStoreRules, GpgIdGivesOneKeyPerLineWithoutCommentsOrBlanks) {
    struct Case {
        std::string text;
        std::vector<std::string> keys;
        std::string badLine;
    };
    const std::vector<Case> cases = {
        {"ABCD\n", {"ABCD"}, ""},
        {"ABCD", {"ABCD"}, ""},
        {"ABCD\r\n EF01 \t\n\n", {"ABCD", "EF01"}, ""},
        {"# the team\nABCD # mine\n#EF01\n", {"ABCD"}, ""},
        {"alice@example.org\n", {"alice@example.org"}, ""},
        {"", {}, ""},
        {"\n  \n# only a comment\n", {}, ""},
        {"ABCD\n --armor\nEF01\n", {}, "--armor"},
        {"-\n", {}, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const GpgIdKeys parsed = parseGpgId(c.text);
        EXPECT_EQ(parsed.keys, c.keys);
        EXPECT_EQ(parsed.badLine, c.badLine);
    }
}

TEST(PasswordStoreRules, GitStatusLinesKeepTheirLettersAndNamesAsWritten) {
    // The s suffix keeps the NUL bytes inside the literal; a plain C string would end at the first
    // one. Each record is two status letters, a space and the path up to the NUL, so spaces and
    // quotes in a path need no unescaping.
    const std::string output =
        "?? orvane/A/U.gpg\0 D orvane/B/U.gpg\0M  notes.txt\0AD orvane/C/\"q\" x.gpg\0"
        "M \0\0"s;  // a record too short to name a path
    const std::vector<StatusLine> lines = parseStatus(output);
    // This stops the test on a wrong count, because the loop below indexes expected by the
    // position in lines.
    ASSERT_EQ(lines.size(), 4u);
    const std::vector<std::string> expected = {"??orvane/A/U.gpg", " Dorvane/B/U.gpg",
                                               "M notes.txt", "ADorvane/C/\"q\" x.gpg"};
    // Starting from a std::string makes the status letters append as characters. The separating
    // space is not put back, so "M  notes.txt" is compared as "M notes.txt", whose one space is
    // the unstaged letter.
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(std::string(1, lines[i].staged) + lines[i].unstaged + lines[i].path, expected[i]);
    EXPECT_EQ(nulSeparated("a\0\0b c\0"s), (std::vector<std::string>{"a", "b c"}));
}

// A staged path is ours if it lies under one of the scopes and, with the prefix put in front, has
// the form of an entry. Anything else only sets othersStaged.
TEST(PasswordStoreRules, ACommitTakesTheWholeIndexOnlyWhenNothingButOurEntriesIsStaged) {
    struct Case {
        std::vector<std::string> staged;
        std::vector<std::string> scopes;
        std::string prefix;
        std::vector<std::string> ours;
        bool othersStaged;
    };
    // With prefix "orvane/A/" and scope ".", "U.gpg" is judged as "orvane/A/U.gpg" but returned as
    // given. A scope ends at a folder boundary, so "orvane/A" does not cover "orvane/AB/U.gpg".
    // The order of the staged list is kept.
    const std::vector<Case> cases = {
        {{"orvane/A/U.gpg"}, {"orvane/A"}, "", {"orvane/A/U.gpg"}, false},
        {{"orvane/A/U.gpg", "orvane/A/V.gpg"},
         {"orvane/A"},
         "",
         {"orvane/A/U.gpg", "orvane/A/V.gpg"},
         false},
        {{"notes.txt", "orvane/A/U.gpg"}, {"orvane/A"}, "", {"orvane/A/U.gpg"}, true},
        {{"orvane/A/notes.txt", "orvane/A/U.gpg"}, {"orvane/A"}, "", {"orvane/A/U.gpg"}, true},
        {{"orvane/AB/U.gpg", "orvane/A/U.gpg"}, {"orvane/A"}, "", {"orvane/A/U.gpg"}, true},
        {{"orvane/B/U.gpg", "orvane/A/U.gpg"},
         {"orvane"},
         "",
         {"orvane/B/U.gpg", "orvane/A/U.gpg"},
         false},
        {{"U.gpg"}, {"."}, "orvane/A/", {"U.gpg"}, false},
        {{"A/U.gpg", ".gpg-id"}, {"."}, "orvane/", {"A/U.gpg"}, true},
        {{".gpg-id"}, {"orvane/A"}, "", {}, true},
        {{}, {"orvane/A"}, "", {}, false},
    };
    for (const Case& c : cases) {
        // Calling front() on an empty vector is undefined, and one case has nothing staged.
        SCOPED_TRACE(c.staged.empty() ? "nothing staged" : c.staged.front());
        const StagedChanges split = splitStaged(c.staged, c.scopes, c.prefix);
        EXPECT_EQ(split.ours, c.ours);
        EXPECT_EQ(split.othersStaged, c.othersStaged);
    }
}

// An entry is exactly orvane, one folder and one file ending in ".gpg", with neither the folder
// nor the name before the ending empty. Deeper folders and backup files such as "USER.gpg~"
// therefore don't count.
TEST(PasswordStoreRules, OnlyFilesOfASystemsFolderAreEntries) {
    struct Case {
        const char* path;
        bool entry;
    };
    const std::vector<Case> cases = {
        {"orvane/SYS/USER.gpg", true},
        {"orvane/%2E/%2EU.gpg", true},
        {"orvane/SYS/.gpg", false},
        {"orvane/USER.gpg", false},
        {"orvane//USER.gpg", false},
        {"orvane/SYS/SUB/USER.gpg", false},
        {"orvane/SYS/USER.gpg~", false},
        {"orvane/SYS/.gpg-id", false},
        {"other/SYS/USER.gpg", false},
        {"orvanex/SYS/USER.gpg", false},
        {"orvane", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isEntryPath(c.path), c.entry);
    }
    EXPECT_EQ(entryName("USER.gpg"), "USER");
    // Both functions take the file name with its ending; entryPath drops ".gpg" and entryFile
    // keeps it.
    EXPECT_EQ(entryPath("SYS", "USER.gpg"), "orvane/SYS/USER");
    EXPECT_EQ(entryFile("SYS", "USER.gpg"), "orvane/SYS/USER.gpg");
}

// Only a line feed ends the password. A carriage return before it stays part of the password, and
// so does a NUL byte, which is why the length is passed along with the pointer. Without a line
// feed the whole content counts.
TEST(PasswordStoreRules, ThePasswordIsWhatComesBeforeTheFirstLineEnd) {
    struct Case {
        std::string content;
        std::string password;
    };
    const std::vector<Case> cases = {
        {"pw", "pw"},
        {"pw\n", "pw"},
        {"pw\nlogin: u\n", "pw"},
        {"pw\r\n", "pw\r"},
        {"\n", ""},
        {"\nsecond line\n", ""},
        {"", ""},
        {"p w\t*\xff\n\n", "p w\t*\xff"},
        {"a\0b\nc"s, "a\0b"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(c.content.substr(0, passwordLength(c.content.data(), c.content.size())),
                  c.password);
    }
}

// The result is an index into the list as given, not into a sorted copy. For U2, U10, U1 the byte
// order is U1, U10, U2, so the answer is 2, where U1 stands. Bytes must compare as unsigned, or ä
// would come before Z.
TEST(PasswordStoreRules, AReadUsesTheFirstUserIdInByteOrderWhateverTheListingOrder) {
    struct Case {
        std::vector<std::string> users;
        std::size_t chosen;
    };
    const std::vector<Case> cases = {
        {{"ALICE"}, 0},           {{"BOB", "ALICE"}, 1},  {{"ALICE", "BOB"}, 0},
        {{"U2", "U10", "U1"}, 2}, {{"\xc3\xa4", "Z"}, 1},  // bytes above 127 sort after ASCII
        {{"AB", "A"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.users.front());
        EXPECT_EQ(chosenEntry(c.users), c.chosen);
    }
}

TEST(PasswordStoreRules, AShellWordHoldsAnyPathAsOneArgument) {
    EXPECT_EQ(shellWord("/home/u/.password-store"), "'/home/u/.password-store'");
    // Nothing can be escaped inside single quotes, so a quote in the path closes the word, adds \'
    // and opens it again. $HOME stays literal because the shell expands nothing between single
    // quotes.
    EXPECT_EQ(shellWord("/tmp/it's mine $HOME"), "'/tmp/it'\\''s mine $HOME'");
    // Without the quotes an empty path would vanish from the command line and shift the arguments
    // after it.
    EXPECT_EQ(shellWord(""), "''");
}

}  // namespace
