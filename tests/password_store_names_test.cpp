// How the password store names the folders and files of system names and user IDs.
#include <gtest/gtest.h>

#include <string>

#include "vault/password-store/names.h"

namespace {

using password_store::decodeName;
using password_store::encodeName;

// One row serves both directions: name must encode to encoded, and encoded must decode to exactly
// name.
struct NameCase {
    std::string name;
    std::string encoded;
};

// An escape is a percent sign and two upper-case hex digits for one byte. Only a leading dot is
// escaped, so ".." becomes "%2E." while "A.B." stays. The empty name becomes a lone "%", which
// can't clash with a real percent sign because that is written "%25".
TEST(PasswordStoreNames, OrdinaryNamesStayReadableOthersAreEscapedAndComeBackUnchanged) {
    // The literals with ü are split before the D because a \x escape takes in every hex digit that
    // follows it.
    const std::vector<NameCase> cases = {
        {"SYS1", "SYS1"},
        {"", "%"},
        {".", "%2E"},
        {"..", "%2E."},
        {".HIDDEN", "%2EHIDDEN"},
        {"A.B.", "A.B."},
        {"A/B", "A%2FB"},
        {"/", "%2F"},
        {"100%", "100%25"},
        {"%", "%25"},
        {"MY SERVER", "MY SERVER"},
        {"-V *?[X]~", "-V *?[X]~"},
        {"S\xC3\xBC"
         "D",
         "S\xC3\xBC"
         "D"},                                     // ü stays
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},          // €
        {"\xF0\x9F\x94\x91", "\xF0\x9F\x94\x91"},  // a character past U+FFFF
        {"\xEF\xBC\x8F", "\xEF\xBC\x8F"},          // fullwidth solidus: no separator
        {"CAF\xE9", "CAF%E9"},                     // Latin-1, not UTF-8
        {"\xC3", "%C3"},                           // cut short
        {"\xC0\xAF", "%C0%AF"},                    // overlong "/"
        {"\xED\xA0\x80", "%ED%A0%80"},             // a UTF-16 surrogate
        {"\xC2\x85", "%C2%85"},                    // a C1 control
        {"TAB\tLF\nDEL\x7F", "TAB%09LF%0ADEL%7F"},
        {".gpg-id", "%2Egpg-id"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(encodeName(c.name), c.encoded);
        EXPECT_EQ(decodeName(c.encoded), c.name);
    }
}

TEST(PasswordStoreNames, EveryByteComesBackAndNoEncodingIsSpecialToTheFileSystem) {
    for (int byte = 1; byte < 256; ++byte) {
        // Each byte is tried as the whole name and again between "X" and a dot, since position
        // matters: 0x2E alone must be escaped, but inside a name it may stay.
        for (const std::string& name : {std::string(1, static_cast<char>(byte)),
                                        "X" + std::string(1, static_cast<char>(byte)) + "."}) {
            SCOPED_TRACE(byte);
            const std::string encoded = encodeName(name);
            EXPECT_FALSE(encoded.empty());
            EXPECT_EQ(encoded.find('/'), std::string::npos);
            EXPECT_NE(encoded.front(), '.');
            EXPECT_EQ(decodeName(encoded), name);
        }
    }
}

TEST(PasswordStoreNames, NamesNotOfTheCommandsMakingAreNotDecoded) {
    // Decoding accepts only what encoding produces, so no two file names stand for one name. "%41"
    // is refused because A is never escaped, "%e9" because its hex digit is lower case, and ""
    // because the empty name is "%".
    for (const char* foreign : {"", ".gpg-id", ".git", "%4", "%zz", "%41", "%e9", "A/B", "%%"}) {
        SCOPED_TRACE(foreign);
        EXPECT_EQ(decodeName(foreign), std::nullopt);
    }
}

}  // namespace
