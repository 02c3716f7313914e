// The "/d" listing against an in-memory registry: what it shows, what it opens, and that every
// key it opened is closed once.
#include "network_providers.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <string>
#include <utility>
#include <vector>

#include "core_double/recording_core.h"
#include "registry_double.h"

namespace {

using registry_double::Entry;
using registry_double::Key;

const std::string kOrder = "System\\CurrentControlSet\\Control\\NetworkProvider\\Order";

std::string provider(const std::string& service) {
    return "System\\CurrentControlSet\\Services\\" + service + "\\NetworkProvider";
}

// Text as the registry stores it, with its NUL.
std::string sz(const std::string& text) { return text + '\0'; }

Entry value(std::string name, std::string data) {
    return Entry{std::move(name), std::move(data), {}};
}

Key order(std::vector<std::string> lists) {
    Key key;
    for (auto& list : lists) key.entries.push_back(value("ProviderOrder", sz(list)));
    return key;
}

Key namedProvider(const std::string& name, const std::string& path) {
    return Key{{value("Name", sz(name)), value("ProviderPath", sz(path))}};
}

std::string block(const std::string& name, const std::string& path) {
    return "  Name: " + name + "\n  ProviderPath: " + path + "\n\n";
}

struct Listing {
    int result;
    std::string output;
    registry_double::Journal journal;
};

Listing list(std::map<std::string, Key> registry,
             registry_double::Text text = registry_double::Text::SingleByte) {
    resetCore();
    registry_double::reset(std::move(registry), text);
    testing::internal::CaptureStdout();
    const int result = displayNetworkProviders();
    std::string output = testing::internal::GetCapturedStdout();
    return Listing{result, std::move(output), registry_double::journal()};
}

void expectEveryKeyClosedOnce(const registry_double::Journal& journal) {
    EXPECT_EQ(journal.misuses, std::vector<std::string>{});
    EXPECT_EQ(journal.stillOpen, 0);
    EXPECT_EQ(journal.closes, static_cast<int>(journal.openedPaths.size()));
}

struct ListingCase {
    const char* name;
    std::map<std::string, Key> registry;
    int result;
    std::string output;
};

// Names the case in test listings, rather than the bytes of the whole object.
void PrintTo(const ListingCase& c, std::ostream* out) { *out << c.name; }

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

std::vector<ListingCase> listingCases() {
    const std::string item63 = repeat('s', 63);
    const std::string item64 = repeat('t', 64);
    const std::string data247 = repeat('n', 247);
    const std::string data300 = repeat('p', 300);
    return {
        {"OrderKeyMissing", {{provider("A"), namedProvider("a", "a.dll")}}, 20, ""},
        {"OrderKeyWithoutValues",
         {{kOrder, Key{}}, {provider("A"), namedProvider("a", "a")}},
         0,
         ""},
        {"TwoProvidersInListOrder",
         {{kOrder, order({"B,A"})},
          {provider("A"), namedProvider("Alpha", "%SystemRoot%\\a.dll")},
          {provider("B"), namedProvider("Beta", "b.dll")}},
         0,
         block("Beta", "b.dll") + block("Alpha", "%SystemRoot%\\a.dll")},
        {"OtherValuesNotShownAndRegistryOrderKept",
         {{kOrder, order({"A"})},
          {provider("A"), Key{{value("Class", sz("2")), value("ProviderPath", sz("a.dll")),
                               value("DeviceName", sz("\\Device\\A")), value("Name", sz("Alpha")),
                               value("Names", sz("x")), value("Nam", sz("x"))}}}},
         0,
         "  ProviderPath: a.dll\n  Name: Alpha\n\n"},
        {"NamesInAnyCaseShownAsStored",
         {{kOrder, order({"A"})},
          {provider("A"), Key{{value("NAME", sz("Alpha")), value("providerPATH", sz("a.dll"))}}}},
         0,
         "  NAME: Alpha\n  providerPATH: a.dll\n\n"},
        {"EmptyItemsKeptAndOpenedWithTwoBackslashes",
         {{kOrder, order({",A,,B,"})},
          {provider("A"), namedProvider("Alpha", "a")},
          {provider("B"), namedProvider("Beta", "b")}},
         0,
         block("Alpha", "a") + block("Beta", "b")},
        {"EmptyItemFindsKeyAtDoubleBackslashPath",
         {{kOrder, order({""})}, {provider(""), namedProvider("Empty", "e")}},
         0,
         block("Empty", "e")},
        {"BlankAfterCommaBelongsToName",
         {{kOrder, order({"A, B, C"})},
          {provider("A"), namedProvider("Alpha", "a")},
          {provider("B"), namedProvider("Beta", "b")},
          {provider(" C"), namedProvider("Gamma", "c")}},
         0,
         block("Alpha", "a") + block("Gamma", "c")},
        {"TwoOrderValuesSecondLonger",
         {{kOrder, order({"A", "Longer,B"})},
          {provider("A"), namedProvider("Alpha", "a")},
          {provider("B"), namedProvider("Beta", "b")},
          {provider("Longer"), namedProvider("Long", "l")}},
         0,
         block("Alpha", "a") + block("Long", "l") + block("Beta", "b")},
        {"ServiceListedTwiceShownTwice",
         {{kOrder, order({"A,A"})}, {provider("A"), namedProvider("Alpha", "a")}},
         0,
         block("Alpha", "a") + block("Alpha", "a")},
        {"ProviderKeyWithNeitherValueGivesEmptyLine",
         {{kOrder, order({"A,B"})},
          {provider("A"), Key{{value("Class", sz("2"))}}},
          {provider("B"), Key{}}},
         0,
         "\n\n"},
        {"MissingProviderKeyGivesNothing",
         {{kOrder, order({"Missing,A"})}, {provider("A"), namedProvider("Alpha", "a")}},
         0,
         block("Alpha", "a")},
        {"NoProviderKeyOpensStillSucceeds", {{kOrder, order({"X,Y"})}}, 0, ""},
        {"EmptyDataEndsWithColonAndBlank",
         {{kOrder, order({"A"})},
          {provider("A"), Key{{value("Name", sz("")), value("ProviderPath", "")}}}},
         0,
         "  Name: \n  ProviderPath: \n\n"},
        {"DataLongerThanBufferLeftOut",
         {{kOrder, order({"A"})},
          {provider("A"), Key{{value("Name", sz(data300)), value("ProviderPath", sz("a.dll"))}}}},
         0,
         "  ProviderPath: a.dll\n\n"},
        {"LongValueNameLeftOutLaterValuesShown",
         {{kOrder, order({"A"})},
          {provider("A"), Key{{value(repeat('v', 64), sz("x")), value("Name", sz("Alpha"))}}}},
         0,
         "  Name: Alpha\n\n"},
        {"LineLongerThan255Cut",
         {{kOrder, order({"A"})},
          {provider("A"), Key{{value("Name", sz(data247)), value("ProviderPath", sz(data247))}}}},
         0,
         "  Name: " + data247 + "\n  ProviderPath: " + data247.substr(0, 239) + "\n\n"},
        {"ItemOf63CharactersOpened",
         {{kOrder, order({item63})}, {provider(item63), namedProvider("S", "s")}},
         0,
         block("S", "s")},
        {"ItemOver63CharactersPassedOverWhole",
         {{kOrder, order({"A," + item64 + ",B"})},
          {provider("A"), namedProvider("Alpha", "a")},
          {provider(item64.substr(0, 63)), namedProvider("Cut", "c")},
          {provider("B"), namedProvider("Beta", "b")}},
         0,
         block("Alpha", "a") + block("Beta", "b")},
        {"ProviderDataWithoutNulShowsOnlyItsBytes",
         {{kOrder, order({"A"})},
          {provider("A"), Key{{value("ProviderPath", sz("STALE-BYTES")), value("Name", "ab")}}}},
         0,
         "  ProviderPath: STALE-BYTES\n  Name: ab\n\n"},
        {"ListWithoutNulUsesOnlyItsBytes",
         {{kOrder, Key{{value("1", sz("C,DDDDDDDD")), value("2", "A")}}},
          {provider("A"), namedProvider("Alpha", "a")},
          {provider("C"), namedProvider("Gamma", "c")},
          {provider("DDDDDDDD"), namedProvider("Delta", "d")}},
         0,
         block("Gamma", "c") + block("Delta", "d") + block("Alpha", "a")},
        {"OrderValuesReadWhateverTheirNamesAndFailuresSkipped",
         {{kOrder,
           Key{{value("", sz("A")), value(repeat('o', 64), sz("X")), value("Other", sz(data300)),
                registry_double::failing(registry::EnumStatus::OtherError),
                value(repeat('o', 63), sz("B"))}}},
          {provider("A"), namedProvider("Alpha", "a")},
          {provider("B"), namedProvider("Beta", "b")},
          {provider("X"), namedProvider("Chi", "x")}},
         0,
         block("Alpha", "a") + block("Beta", "b")},
        {"BinaryOrderValueSplitAtItsFirstNul",
         {{kOrder, Key{{value("Bin", std::string("A\0B", 3))}}},
          {provider("A"), namedProvider("Alpha", "a")},
          {provider("B"), namedProvider("Beta", "b")}},
         0,
         block("Alpha", "a")},
    };
}

class ListingTest : public testing::TestWithParam<ListingCase> {};

TEST_P(ListingTest, ShowsExactlyTheLinesAndClosesEveryKey) {
    const ListingCase& c = GetParam();
    const Listing listing = list(c.registry);
    EXPECT_EQ(listing.result, c.result);
    EXPECT_EQ(listing.output, c.output);
    expectEveryKeyClosedOnce(listing.journal);
}

INSTANTIATE_TEST_SUITE_P(Providers, ListingTest, testing::ValuesIn(listingCases()),
                         [](const testing::TestParamInfo<ListingCase>& row) {
                             return std::string(row.param.name);
                         });

// Text beyond ASCII: every limit counts characters as the registry counts them, whatever bytes
// the build's text takes for them, and a cut line never ends inside a character.
struct TextCase {
    const char* name;
    registry_double::Text text;
    std::map<std::string, Key> registry;
    std::string output;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

std::vector<TextCase> textCases() {
    using registry_double::Text;
    const std::string e = "\xC3\xA9";              // é in UTF-8: two bytes, one character
    const std::string e1252 = "\xE9";              // é in the Windows code page
    const std::string smile = "\xF0\x9F\x98\x80";  // beyond U+FFFF: counts two
    const std::string a246 = repeat('a', 246);
    const std::string a238 = repeat('a', 238);
    return {
        {"Utf8NamesAndDataAtTheirLimits",
         Text::Utf8,
         {{kOrder, Key{{value(repeat(e, 32), sz(repeat(e, 63) + "," + repeat(e, 64) + ",L")),
                        value(repeat(e, 63), sz("L")), value(repeat(e, 64), sz("L"))}}},
          {provider(repeat(e, 63)), namedProvider(repeat(e, 130), "x" + repeat(e, 130))},
          {provider(repeat(e, 64)), namedProvider("too long", "a service name of 64")},
          {provider("L"),
           Key{{value(repeat(e, 64), sz("a value name of 64")), value("Name", sz(repeat(e, 255))),
                value("ProviderPath", sz(repeat(e, 256)))}}}},
         block(repeat(e, 130), "x" + repeat(e, 130)) + "  Name: " + repeat(e, 247) + "\n\n" +
             "  Name: " + repeat(e, 247) + "\n\n"},
        {"Utf8LineCutBetweenCharacters",
         Text::Utf8,
         {{kOrder, order({"C"})}, {provider("C"), namedProvider(a246 + e + "b", a238 + smile)}},
         block(a246 + e, a238)},
        {"Utf8CharacterBeyondFFFFCountsTwo",
         Text::Utf8,
         {{kOrder, order({repeat(smile, 31) + "x," + repeat(smile, 32)})},
          {provider(repeat(smile, 31) + "x"), namedProvider("63", "fits")},
          {provider(repeat(smile, 32)), namedProvider("64", "too long")}},
         block("63", "fits")},
        {"CodePageBytesCountOneEach",
         Text::SingleByte,
         {{kOrder, Key{{value(repeat(e1252, 63), sz(repeat(e1252, 63) + "," + repeat(e1252, 64))),
                        value(repeat(e1252, 64), sz(repeat(e1252, 63)))}}},
          {provider(repeat(e1252, 63)),
           namedProvider(repeat(e1252, 255), "x" + repeat(e1252, 130))},
          {provider(repeat(e1252, 64)), namedProvider("too long", "")}},
         "  Name: " + repeat(e1252, 247) + "\n  ProviderPath: x" + repeat(e1252, 130) + "\n\n"},
        {"SingleByteCountsEveryByteOfUtf8",
         Text::SingleByte,
         {{kOrder, order({repeat(e, 32) + "," + repeat(e, 31) + "x"})},
          {provider(repeat(e, 32)), namedProvider("64 bytes", "too long")},
          {provider(repeat(e, 31) + "x"), namedProvider(a246 + e, "p")}},
         block(a246 + "\xC3", "p")},
    };
}

class TextLimitsTest : public testing::TestWithParam<TextCase> {};

// UTF-8 output as it reaches a file: on Windows in the code page, which holds every character of
// these cases.
std::string asWritten(const std::string& utf8) {
#ifdef _WIN32
    const int units =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], units);
    const int bytes =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), units, &out[0], bytes, nullptr, nullptr);
    return out;
#else
    return utf8;
#endif
}

TEST_P(TextLimitsTest, CountCharactersAsTheRegistryDoes) {
    const TextCase& c = GetParam();
    const Listing listing = list(c.registry, c.text);
    EXPECT_EQ(listing.result, 0);
    EXPECT_EQ(listing.output,
              c.text == registry_double::Text::Utf8 ? asWritten(c.output) : c.output);
    expectEveryKeyClosedOnce(listing.journal);
}

INSTANTIATE_TEST_SUITE_P(Providers, TextLimitsTest, testing::ValuesIn(textCases()),
                         [](const testing::TestParamInfo<TextCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(ListingOpens, EachItemAtItsOwnPathAndNothingForTooLongItems) {
    const Listing listing =
        list({{kOrder, order({",A, a" + repeat('x', 64)})}, {provider("A"), Key{}}});
    EXPECT_EQ(listing.journal.openedPaths, (std::vector<std::string>{kOrder, provider("A")}));
    // The empty item is looked up with two backslashes in a row; the over-long one not at all.
    EXPECT_EQ(listing.journal.missedPaths, std::vector<std::string>{provider("")});
}

// An item that holds a backslash opens the key its pieces name, one level deeper than a service's
// provider key, and is listed like any other.
TEST(ListingOpens, AnItemWithABackslashOpensTheKeyOfItsPieces) {
    const Listing listing = list({{kOrder, order({"A\\B,C\\"})},
                                  {provider("A\\B"), namedProvider("Deeper", "d")},
                                  {provider("C\\"), namedProvider("Empty piece", "e")}});
    EXPECT_EQ(listing.result, 0);
    EXPECT_EQ(listing.output, block("Deeper", "d") + block("Empty piece", "e"));
    expectEveryKeyClosedOnce(listing.journal);
}

TEST(ListingOpens, NothingButTheOrderKeyWhenItIsMissing) {
    const Listing listing = list({});
    EXPECT_EQ(listing.result, 20);
    EXPECT_EQ(listing.journal.missedPaths, std::vector<std::string>{kOrder});
    EXPECT_EQ(listing.journal.closes, 0);
}

// A key removed while it is listed fails at every index and never ends on its own.
TEST(NeverEndingEnumeration, OrderKeyTreatedAsEndedAfterRunOfFailures) {
    Key orderKey = order({"A"});
    orderKey.afterLast = registry::EnumStatus::MoreData;
    const Listing listing =
        list({{kOrder, orderKey}, {provider("A"), namedProvider("Alpha", "a")}});
    EXPECT_EQ(listing.result, 0);
    EXPECT_EQ(listing.output, block("Alpha", "a"));
    expectEveryKeyClosedOnce(listing.journal);
}

TEST(NeverEndingEnumeration, ProviderKeyEndsWithItsEmptyLine) {
    Key providerKey = namedProvider("Alpha", "a");
    providerKey.afterLast = registry::EnumStatus::OtherError;  // the key was marked for deletion
    const Listing listing = list({{kOrder, order({"A,B"})},
                                  {provider("A"), providerKey},
                                  {provider("B"), namedProvider("Beta", "b")}});
    EXPECT_EQ(listing.output, block("Alpha", "a") + block("Beta", "b"));
    expectEveryKeyClosedOnce(listing.journal);
}

TEST(NeverEndingEnumeration, OnlyFailuresInARowEndTheKey) {
    // 65,535 failures, a value, 65,535 failures, a value: nothing ends the key early.
    Key providerKey;
    for (int run = 0; run < 2; ++run) {
        providerKey.entries.insert(providerKey.entries.end(), 65535,
                                   registry_double::failing(registry::EnumStatus::MoreData));
        providerKey.entries.push_back(value(run == 0 ? "Name" : "ProviderPath", sz("v")));
    }
    Key cutKey;
    cutKey.entries.assign(65536, registry_double::failing(registry::EnumStatus::MoreData));
    cutKey.entries.push_back(value("Name", sz("unreached")));
    const Listing listing =
        list({{kOrder, order({"A,B"})}, {provider("A"), providerKey}, {provider("B"), cutKey}});
    EXPECT_EQ(listing.output, block("v", "v") + "\n");
    expectEveryKeyClosedOnce(listing.journal);
}

}  // namespace
