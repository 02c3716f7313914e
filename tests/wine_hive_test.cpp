// Reading Wine registry files: the format as Wine writes it, lookup, the enumeration's results,
// and damaged or hostile files.
#include "wine_hive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Found by the assertions through the argument's namespace.
namespace winehive {

bool operator==(const Value& a, const Value& b) {
    return a.name == b.name && a.type == b.type && a.data == b.data;
}

std::ostream& operator<<(std::ostream& out, const Value& v) {
    out << "{\"" << v.name << "\", type " << v.type << ", data";
    for (unsigned char c : v.data) out << ' ' << std::hex << static_cast<int>(c) << std::dec;
    return out << '}';
}

}  // namespace winehive

namespace {

using winehive::EnumResult;
using winehive::KeyValues;
using winehive::Value;

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(ORV_HIVE_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "fixture " << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Text as the narrow interface returns it, with its NUL.
std::string sz(const std::string& text) { return text + '\0'; }

// Every value of the key at `path`, in order; none when the key is not there.
std::vector<Value> valuesOf(const std::string& hive, const std::string& path) {
    std::vector<Value> values;
    const auto found = winehive::KeyIndex(hive).find(path, winehive::KeyIndex::inMemory(hive));
    if (!found) return values;
    KeyValues key(found->text, found->values);
    for (std::uint32_t i = 0; const Value* v = key.at(i); ++i) values.push_back(*v);
    return values;
}

const Value* byName(const std::vector<Value>& values, const std::string& name) {
    for (const Value& v : values)
        if (v.name == name) return &v;
    return nullptr;
}

TEST(HiveHeader, OnlyWinesVersion2HeaderLine) {
    EXPECT_TRUE(winehive::hasHeader("WINE REGISTRY Version 2\n[A] 1\n"));
    EXPECT_TRUE(winehive::hasHeader("WINE REGISTRY Version 2\r\n"));
    EXPECT_TRUE(winehive::hasHeader("WINE REGISTRY Version 2"));
    EXPECT_FALSE(winehive::hasHeader("WINE REGISTRY Version 1\n"));
    EXPECT_FALSE(winehive::hasHeader("WINE REGISTRY Version 23\n"));
    EXPECT_FALSE(winehive::hasHeader(" WINE REGISTRY Version 2\n"));
    EXPECT_FALSE(winehive::hasHeader(""));
}

TEST(HiveFormat, FileAsWineWritesIt) {
    const std::string hive = fixture("wine_written.reg");
    ASSERT_TRUE(winehive::hasHeader(hive));
    EXPECT_EQ(valuesOf(hive, "System\\CurrentControlSet\\Control\\NetworkProvider\\Order"),
              (std::vector<Value>{{"ProviderOrder", winehive::kString, sz("Alpha,Beta, Gamma,")}}));
    EXPECT_EQ(
        valuesOf(hive, "System\\CurrentControlSet\\Services\\Alpha\\NetworkProvider"),
        (std::vector<Value>{
            {"Name", winehive::kString, sz("Alpha Netz \xC3\xA9 \xC3\xBC \xE4\xB8\xAD")},
            {"ProviderPath", winehive::kExpandString, sz("%SystemRoot%\\system32\\alpha.dll")},
            {"Quote", winehive::kString, sz("a\"b\tc")}}));
    const std::string bytes("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16);
    EXPECT_EQ(
        valuesOf(hive, "System\\CurrentControlSet\\Services\\Beta\\NetworkProvider"),
        (std::vector<Value>{{"Bin", winehive::kBinary, bytes + bytes},
                            {"Multi", winehive::kMultiString, std::string("one\0two\0\0", 9)}}));
    EXPECT_EQ(
        valuesOf(hive, "System\\CurrentControlSet\\Services\\Beta [x]\xC3\xA9\\NetworkProvider"),
        (std::vector<Value>{
            {"NAm\xC3\xA9", winehive::kDword, std::string("\x78\x56\x34\x12", 4)}}));
    EXPECT_EQ(valuesOf(hive, "System\\CurrentControlSet\\Services\\BITS"),
              (std::vector<Value>{{"Description", winehive::kString, sz("BITS Service")},
                                  {"", winehive::kString, sz("default")}}));
}

TEST(HiveFormat, DataForms) {
    const std::vector<Value> values = valuesOf(fixture("types.reg"), "Types");
    const std::vector<Value> expected = {
        {"sz", winehive::kString, sz("text")},
        {"sz prefixed", winehive::kString, sz("text")},
        {"expand", winehive::kExpandString, sz("%SystemRoot%\\x.dll")},
        {"multi", winehive::kMultiString, std::string("one\0two\0\0", 9)},
        {"empty", winehive::kString, sz("")},
        {"dword", winehive::kDword, std::string("\x0d\x0c\x0b\x0a", 4)},
        {"short dword", winehive::kDword, std::string("\xff\0\0\0", 4)},
        {"binary", winehive::kBinary, std::string("\x00\xff\x7f", 3)},
        {"empty binary", winehive::kBinary, ""},
        {"continued", winehive::kBinary, std::string("\x01\x02\x03\x04\x05", 5)},
        // String types written as bytes are converted too, and get no NUL added.
        {"expand as bytes", winehive::kExpandString, sz("%A%")},
        {"multi as bytes", winehive::kMultiString, std::string("a\0b\0\0", 5)},
        {"odd text bytes", winehive::kString, "A"},
        {"big type", 0xffff0007u, std::string("\x03\0\0\0", 4)},
        {"none", 0, ""},
        {"", winehive::kString, sz("the default")},
        {"indented", winehive::kString, sz("spaced")},
    };
    EXPECT_EQ(values, expected);
}

TEST(HiveFormat, EscapesAndUtf16) {
    const std::vector<Value> values = valuesOf(fixture("escapes.reg"), "Escapes");
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"plain", sz("\\ \" \n \r \t \a \b \x1b \f \v")},
        {"nul", std::string("a\0b\0", 4)},
        {"octal", sz("AA1\x07")},
        {"hex", sz("\xC3\xA9\xE4\xB8\xAD"
                   "AA00")},
        {"pair", sz("\xF0\x9F\x98\x80")},
        {"lone high", sz(r + "x")},
        {"lone low", sz(r)},
        {"high at end", sz(r)},
        {"x without digits", sz("xg")},
        {"other escape", sz("q[]")},
        {"raw utf8", sz("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80")},
        {"bad utf8", sz("a" + r + "b" + r + "(" + r + r + r + r + r + r)},
        {"n\xC3\xA9\"me", sz("x")},
        {"crlf", sz("y")},
    };
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(values[i].name, expected[i].first);
        EXPECT_EQ(values[i].data, expected[i].second);
    }
}

TEST(HiveLookup, WholePathWithoutRegardToCase) {
    const std::string hive = fixture("lookup.reg");
    const struct {
        const char* path;
        const char* which;  // nullptr: no such key
    } cases[] = {
        {"Software\\Order", "first"},
        {"software\\ORDER", "first"},
        {"Software\\Order\\Sub", "subkey"},
        {"Software\\Orde", "too short"},
        {"Software\\Ord", nullptr},
        {"Software\\Order\\", nullptr},
        {"Software\\Order2", nullptr},
        {"Software/Order", nullptr},
        {"Software\\Indented", "indented key line"},
        {"Software\\Odd\\\\Path", "empty piece"},
        {"Software\\Odd\\Path", nullptr},
        {"Software\\Non\xC3\xA9"
         "Ascii\\\xF0\x9F\x98\x80",
         "escaped piece"},
        // Letters beyond ASCII fold too: an upper-case E with acute is the same name.
        {"Software\\Non\xC3\x89"
         "Ascii\\\xF0\x9F\x98\x80",
         "escaped piece"},
        {"Software\\Raw\xC3\xA9", "raw bytes in the path"},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::vector<Value> values = valuesOf(hive, c.path);
        const Value* which = byName(values, "which");
        if (c.which == nullptr) {
            EXPECT_FALSE(winehive::KeyIndex(hive)
                             .find(c.path, winehive::KeyIndex::inMemory(hive))
                             .has_value());
        } else {
            ASSERT_NE(which, nullptr);
            EXPECT_EQ(which->data, sz(c.which));
        }
    }
    // Comments, options and blank lines between values are passed over, not ends of the key.
    const std::vector<Value> first = valuesOf(hive, "Software\\Order");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].name, "second");
}

// Key names compare as Wine's registry compares them, one UTF-16 unit at a time through its
// lower-case table. Each row was seen under Wine 8: two keys made with regedit in a fresh prefix,
// one of each name, are one key or two.
TEST(HiveLookup, LetterCaseAsWinesRegistryFoldsIt) {
    const struct {
        const char* inFile;  // the key's name as the file holds it
        const char* looked;  // the name looked up, UTF-8
        bool same;
    } cases[] = {
        {"\\x00fcber",
         "\xC3\x9C"
         "ber",
         true},  // über, Über
        {"\xC3\xBC"
         "ber",
         "\xC3\x9C"
         "BER",
         true},                   // raw UTF-8 in the file
        {"\\x0131", "I", false},  // dotless i is no I
        {"\\x0131", "i", false},
        {"\\x0130", "i", false},  // nor is the dotted capital I an i
        {"\\x212a", "K", false},  // the Kelvin sign is no K
        {"\\x212a", "k", false},
        {"\\x2126", "\xCF\x89", false},                 // the Ohm sign is no omega
        {"\\x1e9e", "\xC3\x9F", false},                 // capital sharp s and sharp s
        {"\\x01c4", "\xC7\x86", true},                  // DZ with caron, dz with caron
        {"\\x01c5", "\xC7\x86", false},                 // the title-case Dz is neither
        {"\\x03a3", "\xCF\x83", true},                  // Sigma, sigma
        {"\\x03c2", "\xCF\x83", false},                 // final sigma stays apart
        {"\\x0414", "\xD0\xB4", true},                  // Cyrillic De, de
        {"\\xff21", "\xEF\xBD\x81", true},              // fullwidth A, a
        {"\\x1fbc", "\xE1\xBE\xB3", true},              // alpha with prosgegrammeni
        {"\\xd801\\xdc00", "\xF0\x90\x90\xA8", false},  // Deseret: beyond U+FFFF, no fold
        {"\\xd801\\xdc00", "\xF0\x90\x90\x80", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.inFile) + " looked up as " + c.looked);
        const std::string hive = std::string("WINE REGISTRY Version 2\n[Software\\\\") + c.inFile +
                                 "] 1\n\"which\"=\"it\"\n";
        const winehive::KeyIndex keys(hive);
        EXPECT_EQ(
            keys.find(std::string("software\\") + c.looked, winehive::KeyIndex::inMemory(hive))
                .has_value(),
            c.same);
    }
}

// A provider whose key differs from its Order entry only in the case of a letter beyond ASCII is
// found, as the registry finds it.
TEST(HiveLookup, ProviderKeyInAnotherCaseBeyondAscii) {
    const std::string hive =
        "WINE REGISTRY Version 2\n"
        "[System\\\\CurrentControlSet\\\\Control\\\\NetworkProvider\\\\Order] 1\n"
        "\"ProviderOrder\"=\"\\x00fcber,\\x00dcber,PLAIN\"\n"
        "[System\\\\CurrentControlSet\\\\Services\\\\\\x00fcber\\\\NetworkProvider] 1\n"
        "\"Name\"=\"lower umlaut key\"\n"
        "[System\\\\CurrentControlSet\\\\Services\\\\plain\\\\NetworkProvider] 1\n"
        "\"Name\"=\"plain\"\n";
    const auto order = valuesOf(hive, "System\\CurrentControlSet\\Control\\NetworkProvider\\Order");
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0].data, sz("\xC3\xBC"
                                "ber,\xC3\x9C"
                                "ber,PLAIN"));
    for (const char* service : {"\xC3\xBC"
                                "ber",
                                "\xC3\x9C"
                                "ber"}) {
        SCOPED_TRACE(service);
        const auto values = valuesOf(hive, std::string("System\\CurrentControlSet\\Services\\") +
                                               service + "\\NetworkProvider");
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0].data, sz("lower umlaut key"));
    }
    EXPECT_EQ(valuesOf(hive, "System\\CurrentControlSet\\Services\\PLAIN\\NetworkProvider").size(),
              1u);
}

TEST(HiveDamage, DamagedValuesPassedOverOthersKept) {
    const std::vector<Value> values = valuesOf(fixture("damaged.reg"), "Damaged");
    std::vector<std::string> names;
    for (const Value& v : values) names.push_back(v.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ok1", "ok2", "ok3", "ok4", "ok5", "ok6", "ok7",
                                               "ok8", "ok9", "ok10"}));
}

// A file cut at any byte still reads: every value wholly before the cut is read as in the whole
// file, and only the last one read may differ (a shorter list or number).
TEST(HiveDamage, FileCutAtEveryByte) {
    const std::pair<const char*, const char*> files[] = {
        {"types.reg", "Types"},
        {"escapes.reg", "Escapes"},
        {"wine_written.reg", "System\\CurrentControlSet\\Services\\Beta\\NetworkProvider"}};
    for (const auto& [name, path] : files) {
        const std::string whole = fixture(name);
        const std::vector<Value> full = valuesOf(whole, path);
        ASSERT_FALSE(full.empty()) << name;
        for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
            // A copy of exactly the cut length, so that reading past its end is reading past the
            // buffer, which a sanitizer build reports.
            const std::string part = whole.substr(0, cut);
            const std::vector<Value> got = valuesOf(part, path);
            ASSERT_LE(got.size(), full.size());
            for (std::size_t i = 0; i + 1 < got.size(); ++i) EXPECT_EQ(got[i], full[i]);
        }
    }
}

TEST(HiveHostile, LinesOfMegabytes) {
    const std::size_t kBig = 4 * 1024 * 1024;
    std::string hive = "WINE REGISTRY Version 2\n[" + std::string(kBig, 'K') + "] 1\n";
    hive += "[Big] 1\n";
    hive += "\"string\"=\"" + std::string(kBig, 's') + "\"\n";
    hive += "\"unterminated\"=\"" + std::string(kBig, 'u') + "\n";
    std::string list;
    for (std::size_t i = 0; i < kBig / 3; ++i) list += "ab,";
    hive += "\"bytes\"=hex:" + list + "\n";
    hive += "\"" + std::string(kBig, 'n') + "\"=dword:1\n";
    hive += "\"after\"=dword:2\n";

    const std::vector<Value> values = valuesOf(hive, "Big");
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0].data, sz(std::string(kBig, 's')));
    EXPECT_EQ(values[1].data, std::string(kBig / 3, '\xab'));
    EXPECT_EQ(values[2].name.size(), kBig);
    EXPECT_EQ(values[3].name, "after");
    const winehive::KeyIndex keys(hive);
    const auto read = winehive::KeyIndex::inMemory(hive);
    EXPECT_FALSE(keys.find(std::string(kBig - 1, 'K'), read).has_value());
    EXPECT_TRUE(keys.find(std::string(kBig, 'k'), read).has_value());
}

TEST(HiveHostile, BytesOfEveryKindAroundKeyLines) {
    // NUL bytes, brackets inside values, a key line with no end, stray backslashes and quotes.
    using namespace std::string_literals;
    const std::string hive =
        "WINE REGISTRY Version 2\n"
        "[A\0B] 1\n\"v\"=\"nul in key\"\n"
        "[Key] 1\n\"a\"=\"[Key2] in data\"\n\"b\"=hex:00,\\\n[Key2] 1\n\"c\"=\"in Key2\"\n"
        "[Unended\\\\\n\"d\"=\"x\"\n\\\n\"\n[\n]\n@\n@=\n\"e\"=\"last\""s;
    const winehive::KeyIndex keys(hive);
    const auto read = winehive::KeyIndex::inMemory(hive);
    EXPECT_FALSE(keys.find(std::string("A\0B", 3), read).has_value());
    EXPECT_FALSE(keys.find("A", read).has_value());
    // The continued list runs into a key line: the value is damaged and the key ends there.
    EXPECT_EQ(valuesOf(hive, "Key"),
              (std::vector<Value>{{"a", winehive::kString, sz("[Key2] in data")}}));
    EXPECT_EQ(valuesOf(hive, "Key2").size(), 1u);
    EXPECT_FALSE(keys.find("Unended\\", read).has_value());
    EXPECT_FALSE(keys.find("", read).has_value());
}

TEST(HiveHostile, HundredThousandValuesInOnePass) {
    constexpr std::uint32_t kCount = 100000;
    std::string hive = "WINE REGISTRY Version 2\n[Many] 1\n";
    for (std::uint32_t i = 0; i < kCount; ++i)
        hive += "\"v" + std::to_string(i) + "\"=dword:" + std::to_string(i % 10) + "\n";
    hive += "[After] 1\n\"x\"=\"y\"\n";
    const auto found = winehive::KeyIndex(hive).find("Many", winehive::KeyIndex::inMemory(hive));
    ASSERT_TRUE(found.has_value());
    KeyValues key(found->text, found->values);
    std::uint32_t seen = 0;
    while (const Value* v = key.at(seen)) {
        ASSERT_EQ(v->name, "v" + std::to_string(seen));
        ++seen;
    }
    EXPECT_EQ(seen, kCount);
    EXPECT_EQ(key.at(kCount + 7), nullptr);
    ASSERT_NE(key.at(kCount - 1), nullptr);
    EXPECT_EQ(key.at(kCount - 1)->name, "v99999");
}

// The limits count what Windows counts for the same value in its single-byte code page: a unit
// of UTF-16 is one character, however many bytes of UTF-8 it takes here.
class Enumeration : public testing::Test {
protected:
    static std::string escaped(const char* unit, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += unit;
        return out;
    }

    // "s" holds 255 characters and its NUL once converted, 256 in all, in 257 bytes of UTF-8;
    // "t" one character more.
    const std::string hive_ =
        "WINE REGISTRY Version 2\n[K] 1\n"
        "\"" +
        escaped("\\x00e9", 63) +
        "\"=dword:1\n"
        "\"" +
        escaped("\\x00e9", 64) +
        "\"=dword:2\n"
        "\"s\"=\"\\xe9" +
        std::string(254, 'z') +
        "\"\n"
        "\"t\"=\"\\xe9" +
        std::string(255, 'z') +
        "\"\n"
        "\"d\"=dword:01020304\n"
        "\"pair\"=\"" +
        escaped("\\xd83d\\xde00", 127) +
        "z\"\n"
        "\"pairs\"=\"" +
        escaped("\\xd83d\\xde00", 128) +
        "\"\n"
        "\"bytes\"=hex(1):" +
        escaped("e9,00,", 255) +
        "00,00\n"
        "\"bin\"=hex:" +
        escaped("e9,", 256) + "e9\n";
    const winehive::KeyIndex::Found key_ =
        *winehive::KeyIndex(hive_).find("K", winehive::KeyIndex::inMemory(hive_));
    KeyValues values_{key_.text, key_.values};
    static constexpr std::uint32_t kNameCapacity = 64;
    static constexpr std::uint32_t kDataCapacity = 256;
    char name_[kNameCapacity * winehive::kUtf8BytesPerUnit] = {};
    char data_[kDataCapacity * winehive::kUtf8BytesPerUnit] = {};
    std::uint32_t nameSize_ = 0;
    std::uint32_t dataSize_ = 0;

    EnumResult enumerate(std::uint32_t index) {
        nameSize_ = kNameCapacity;
        dataSize_ = kDataCapacity;
        return winehive::enumValue(values_, index, name_, nameSize_, data_, dataSize_);
    }
};

TEST_F(Enumeration, LimitsCountCharactersAsWindowsDoes) {
    const std::string e = "\xC3\xA9";
    ASSERT_EQ(enumerate(0), EnumResult::Done);
    std::string name63;
    for (int i = 0; i < 63; ++i) name63 += e;
    EXPECT_EQ(std::string(name_), name63);
    EXPECT_EQ(nameSize_, 126u) << "the name's size is its bytes";
    EXPECT_EQ(dataSize_, 4u);

    // 64 characters leave no room for the NUL.
    EXPECT_EQ(enumerate(1), EnumResult::MoreData);

    ASSERT_EQ(enumerate(2), EnumResult::Done);
    EXPECT_EQ(dataSize_, 257u);
    EXPECT_EQ(data_[256], '\0');
    EXPECT_EQ(std::string(data_, 2), e);

    std::memset(data_, 0x55, sizeof data_);
    EXPECT_EQ(enumerate(3), EnumResult::MoreData);
    EXPECT_EQ(data_[0], 0x55) << "nothing is written when the data does not fit";

    ASSERT_EQ(enumerate(4), EnumResult::Done);
    EXPECT_EQ(std::string(data_, 4), std::string("\x04\x03\x02\x01", 4));

    // A character beyond U+FFFF is two units: 127 of them, a letter and the NUL are 256.
    ASSERT_EQ(enumerate(5), EnumResult::Done);
    EXPECT_EQ(dataSize_, 127u * 4 + 2);
    EXPECT_EQ(enumerate(6), EnumResult::MoreData);

    // Text written as bytes counts its units; other data its bytes.
    ASSERT_EQ(enumerate(7), EnumResult::Done);
    EXPECT_EQ(dataSize_, 255u * 2 + 1);
    EXPECT_EQ(enumerate(8), EnumResult::MoreData);

    EXPECT_EQ(enumerate(9), EnumResult::NoMoreItems);
    EXPECT_EQ(enumerate(500), EnumResult::NoMoreItems);
}

TEST_F(Enumeration, RetryAndIndexesInAnyOrder) {
    const std::uint32_t order[] = {3, 3, 0, 4, 2, 2, 0, 8};
    const EnumResult results[] = {EnumResult::MoreData, EnumResult::MoreData, EnumResult::Done,
                                  EnumResult::Done,     EnumResult::Done,     EnumResult::Done,
                                  EnumResult::Done,     EnumResult::MoreData};
    const char* names[] = {nullptr, nullptr, nullptr, "d", "s", "s", nullptr, nullptr};
    for (std::size_t i = 0; i < std::size(order); ++i) {
        SCOPED_TRACE(order[i]);
        ASSERT_EQ(enumerate(order[i]), results[i]);
        if (names[i] != nullptr) {
            EXPECT_EQ(std::string(name_), names[i]);
        }
        if (order[i] == 0) {
            EXPECT_EQ(nameSize_, 126u);
        }
    }
}

// The index reads each key line once, when it is made; a lookup reads only the line of the key it
// finds, and one that finds nothing reads none. So a listing's cost grows with the hive and the
// lines it shows, not their product.
TEST(HiveIndex, KeysFoundWithoutReadingTheHiveAgain) {
    constexpr int kKeys = 3000;
    std::string hive = "WINE REGISTRY Version 2\n";
    for (int k = 0; k < kKeys; ++k)
        hive += "[Services\\\\S" + std::to_string(k) + "\\\\NetworkProvider] 1\n\"Name\"=\"" +
                std::to_string(k) + "\"\n";
    const winehive::KeyIndex keys(hive);
    // Every key a lookup reads again comes through its Read.
    std::size_t keysReadAgain = 0;
    const auto inMemory = winehive::KeyIndex::inMemory(hive);
    const winehive::KeyIndex::Read read = [&](std::size_t begin, std::size_t end) {
        ++keysReadAgain;
        return inMemory(begin, end);
    };
    EXPECT_EQ(keys.keyLinesRead(), static_cast<std::size_t>(kKeys));
    std::size_t found = 0;
    for (int round = 0; round < 10; ++round) {
        for (int k = 0; k < kKeys; k += 7) {
            const auto key =
                keys.find("services\\S" + std::to_string(k) + "\\networkprovider", read);
            ASSERT_TRUE(key.has_value()) << k;
            ++found;
            KeyValues values(key->text, key->values);
            ASSERT_NE(values.at(0), nullptr);
            EXPECT_EQ(values.at(0)->data, sz(std::to_string(k)));
        }
        EXPECT_FALSE(keys.find("Services\\Missing" + std::to_string(round), read).has_value());
        EXPECT_FALSE(keys.find("Services\\S" + std::to_string(round), read).has_value());
    }
    EXPECT_EQ(keys.keyLinesRead() + keysReadAgain, kKeys + found);
    EXPECT_EQ(keys.keyLinesRead(), static_cast<std::size_t>(kKeys)) << "a lookup changes nothing";
}

// Two key lines of one path: the first is the key, as Wine loads it.
TEST(HiveIndex, FirstKeyOfAPathWins) {
    const std::string hive =
        "WINE REGISTRY Version 2\n[A\\\\B] 1\n\"which\"=\"first\"\n"
        "[a\\\\b] 2\n\"which\"=\"second\"\n";
    const std::vector<Value> values = valuesOf(hive, "A\\B");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].data, sz("first"));
}

// The index is made from the hive as it is read, in pieces of any size: a key line split between
// two pieces is found as in the whole file.
TEST(HiveIndex, SameIndexFromPiecesOfAnySize) {
    const std::pair<const char*, const char*> files[] = {
        {"wine_written.reg", "System\\CurrentControlSet\\Services\\Alpha\\NetworkProvider"},
        {"wine_written.reg",
         "System\\CurrentControlSet\\Services\\Beta [x]\xC3\xA9\\NetworkProvider"},
        {"lookup.reg", "Software\\Indented"},
        {"lookup.reg",
         "Software\\Non\xC3\xA9"
         "Ascii\\\xF0\x9F\x98\x80"},
        {"damaged.reg", "Damaged"}};
    for (const auto& [name, path] : files) {
        const std::string hive = fixture(name);
        const auto read = winehive::KeyIndex::inMemory(hive);
        const auto whole = winehive::KeyIndex(hive).find(path, read);
        ASSERT_TRUE(whole.has_value()) << name << " " << path;
        for (const std::size_t pieceSize : {1, 2, 3, 7, 64, 4096}) {
            SCOPED_TRACE(std::string(name) + " in pieces of " + std::to_string(pieceSize));
            winehive::KeyIndex keys;
            for (std::size_t at = 0; at < hive.size(); at += pieceSize)
                keys.add(std::string_view(hive).substr(at, pieceSize));
            keys.finish();
            const auto found = keys.find(path, read);
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->text, whole->text);
            EXPECT_EQ(found->values, whole->values);
        }
    }
}

struct KeptCase {
    const char* keyLine;  // as the file holds it, between the brackets
    const char* path;     // the path looked up
    bool kept;
};

// A hive of the cases' key lines, indexed for `subtrees` in pieces of several sizes: each case's
// key is kept or not as it says, and a key kept is found as the index of every key finds it.
template <std::size_t N>
void expectKeptAsEveryKeyIndexFinds(const std::vector<std::string_view>& subtrees,
                                    const KeptCase (&cases)[N]) {
    std::string hive = "WINE REGISTRY Version 2\n";
    for (std::size_t i = 0; i < N; ++i)
        hive += std::string("[") + cases[i].keyLine + "] 1\n\"which\"=dword:" + std::to_string(i) +
                "\n";
    const winehive::KeyIndex every(hive);
    const auto read = winehive::KeyIndex::inMemory(hive);
    for (const std::size_t pieceSize :
         {std::size_t{1}, std::size_t{5}, std::size_t{64}, hive.size()}) {
        winehive::KeyIndex some(subtrees);
        for (std::size_t at = 0; at < hive.size(); at += pieceSize)
            some.add(std::string_view(hive).substr(at, pieceSize));
        some.finish();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.keyLine) + " in pieces of " + std::to_string(pieceSize));
            const auto all = every.find(c.path, read);
            ASSERT_TRUE(all.has_value()) << "the index of every key finds it";
            EXPECT_EQ(some.covers(c.path), c.kept);
            const auto found = some.find(c.path, read);
            ASSERT_EQ(found.has_value(), c.kept);
            if (found) {
                EXPECT_EQ(found->text, all->text);
                EXPECT_EQ(found->values, all->values);
            }
        }
    }
}

// An index told which subtrees it serves keeps every key under them, however its key line spells
// the path: escapes, bytes beyond ASCII, another letter case. A key it keeps is found exactly as
// the index of every key finds it; a key it does not keep is one that no lookup of a path in the
// subtrees could find.
TEST(HiveIndex, SubtreesKeepEveryKeyUnderThemHoweverItIsWritten) {
    const std::vector<std::string_view> subtrees = {
        "System\\CurrentControlSet\\Control\\NetworkProvider\\Order",
        "System\\CurrentControlSet\\Services", "Software\\\xC3\x9Cml\xC3\xA4ut"};
    const KeptCase cases[] = {
        {"System\\\\CurrentControlSet\\\\Services\\\\A\\\\NetworkProvider",
         "System\\CurrentControlSet\\Services\\A\\NetworkProvider", true},
        {"SYSTEM\\\\currentcontrolset\\\\SERVICES\\\\B", "System\\CurrentControlSet\\Services\\b",
         true},
        {"System\\\\CurrentControlSet\\\\Servic\\x65s\\\\C",
         "System\\CurrentControlSet\\Services\\C", true},
        {"\\x0053ystem\\\\CurrentControlSet\\\\Services\\\\D",
         "System\\CurrentControlSet\\Services\\D", true},
        // An escaped backslash joins pieces as a doubled one does.
        {"System\\x005cCurrentControlSet\\\\Services\\x5c\\E",
         "System\\CurrentControlSet\\Services\\E", true},
        {"System\\\\CurrentControlSet\\\\Services\\\\\\x00fcber",
         "System\\CurrentControlSet\\Services\\\xC3\x9C"
         "ber",
         true},
        {"System\\\\CurrentControlSet\\\\Services", "System\\CurrentControlSet\\Services", true},
        {"System\\\\CurrentControlSet\\\\Control\\\\NetworkProvider\\\\order",
         "System\\CurrentControlSet\\Control\\NetworkProvider\\Order", true},
        {"System\\\\CurrentControlSet\\\\Control\\\\NetworkProvider\\\\Order\\\\Sub",
         "System\\CurrentControlSet\\Control\\NetworkProvider\\Order\\Sub", true},
        {"software\\\\\\x00fcml\\x00e4ut\\\\x", "Software\\\xC3\x9Cml\xC3\xA4ut\\X", true},
        {"Software\\\\\xC3\xBCml\xC3\xA4UT", "Software\\\xC3\x9Cml\xC3\xA4ut", true},
        // Not under them: a longer or shorter piece, a letter that only looks the same, a
        // neighbour.
        {"System\\\\CurrentControlSet\\\\ServicesX\\\\F", "System\\CurrentControlSet\\ServicesX\\F",
         false},
        {"System\\\\CurrentControlSet\\\\Service", "System\\CurrentControlSet\\Service", false},
        {"System\\\\CurrentControlSet\\\\Serv\xC4\xB1"
         "ces\\\\G",
         "System\\CurrentControlSet\\Serv\xC4\xB1"
         "ces\\G",
         false},
        {"System\\\\CurrentControlSet\\\\Control\\\\NetworkProvider\\\\OrderX",
         "System\\CurrentControlSet\\Control\\NetworkProvider\\OrderX", false},
        {"System\\\\CurrentControlSet\\\\Control\\\\NetworkProvider",
         "System\\CurrentControlSet\\Control\\NetworkProvider", false},
        {"Software\\\\Classes\\\\CLSID\\\\H", "Software\\Classes\\CLSID\\H", false},
        {"Software\\\\\\x00fcml\\x00e4utx", "Software\\\xC3\x9Cml\xC3\xA4utx", false},
    };
    expectKeptAsEveryKeyIndexFinds(subtrees, cases);
}

// A piece "*" of a subtree stands for any one piece, an empty one too, however the file spells
// it; the pieces after it are judged as any other, and a key with more pieces in its place, or
// fewer after it, is not kept.
TEST(HiveIndex, AnyPieceOfASubtreeStandsForOnePiece) {
    const std::vector<std::string_view> subtrees = {
        "System\\CurrentControlSet\\Control\\NetworkProvider\\Order",
        "System\\CurrentControlSet\\Services\\*\\NetworkProvider", "Software\\*\\\xC3\x9C",
        "Hardware\\*"};
    const KeptCase cases[] = {
        {"System\\\\CurrentControlSet\\\\Services\\\\A\\\\NetworkProvider",
         "System\\CurrentControlSet\\Services\\A\\NetworkProvider", true},
        {"SYSTEM\\\\currentcontrolset\\\\services\\\\b\\\\NETWORKPROVIDER",
         "System\\CurrentControlSet\\Services\\B\\NetworkProvider", true},
        {"System\\\\CurrentControlSet\\\\Services\\\\\\\\NetworkProvider",
         "System\\CurrentControlSet\\Services\\\\NetworkProvider", true},
        {"System\\\\CurrentControlSet\\\\Services\\\\B\\x41R\\\\NetworkProvider",
         "System\\CurrentControlSet\\Services\\BAR\\NetworkProvider", true},
        {"System\\\\CurrentControlSet\\\\Services\\\\\xC3\xBC\\\\NetworkProvider",
         "System\\CurrentControlSet\\Services\\\xC3\x9C\\NetworkProvider", true},
        {"System\\\\CurrentControlSet\\\\Services\\\\C\\\\Network\\x50rovider",
         "System\\CurrentControlSet\\Services\\C\\NetworkProvider", true},
        {"System\\\\CurrentControlSet\\\\Services\\\\D\\x5cNetworkProvider",
         "System\\CurrentControlSet\\Services\\D\\NetworkProvider", true},
        {"System\\\\CurrentControlSet\\\\Services\\\\E\\\\NetworkProvider\\\\Sub",
         "System\\CurrentControlSet\\Services\\E\\NetworkProvider\\Sub", true},
        {"software\\\\Vendor\\\\\\x00dc", "Software\\VENDOR\\\xC3\xBC", true},
        {"Software\\\\\\x00dcber\\\\\xC3\xBC\\\\x",
         "Software\\\xC3\x9C"
         "ber\\\xC3\x9C\\X",
         true},
        {"Hardware\\\\Any", "Hardware\\any", true},
        {"hardware\\\\\\\\Sub", "Hardware\\\\Sub", true},
        {"Hardware\\\\\xC3\xBC", "Hardware\\\xC3\x9C", true},
        // Not under them: the service's own key, its other keys, a longer piece, two pieces where
        // "*" stands for one.
        {"System\\\\CurrentControlSet\\\\Services\\\\A", "System\\CurrentControlSet\\Services\\A",
         false},
        {"System\\\\CurrentControlSet\\\\Services", "System\\CurrentControlSet\\Services", false},
        {"System\\\\CurrentControlSet\\\\Services\\\\A\\\\Parameters",
         "System\\CurrentControlSet\\Services\\A\\Parameters", false},
        {"System\\\\CurrentControlSet\\\\Services\\\\A\\\\NetworkProviderX",
         "System\\CurrentControlSet\\Services\\A\\NetworkProviderX", false},
        {"System\\\\CurrentControlSet\\\\Services\\\\A\\\\B\\\\NetworkProvider",
         "System\\CurrentControlSet\\Services\\A\\B\\NetworkProvider", false},
        {"System\\\\CurrentControlSet\\\\Services\\\\G\\\\Network\\x50rovidex",
         "System\\CurrentControlSet\\Services\\G\\NetworkProvidex", false},
        {"System\\\\CurrentControlSet\\\\Services\\\\\xC3\xBC\\\\Enum",
         "System\\CurrentControlSet\\Services\\\xC3\x9C\\Enum", false},
        {"System\\\\CurrentControlSet\\\\Services\\\\H\\x5c\\x5cNetworkProvider",
         "System\\CurrentControlSet\\Services\\H\\\\NetworkProvider", false},
        {"Software\\\\X\\\\Y\\\\\\x00dc", "Software\\X\\Y\\\xC3\x9C", false},
        {"Software\\\\\\x00dc", "Software\\\xC3\x9C", false},
        {"Hardware", "Hardware", false},
    };
    expectKeptAsEveryKeyIndexFinds(subtrees, cases);
}

TEST(Utf16, ToUtf8) {
    const std::string r = "\xEF\xBF\xBD";
    EXPECT_EQ(winehive::utf16ToUtf8(std::string("A\0\xe9\0\x2d\x4e", 6)), "A\xC3\xA9\xE4\xB8\xAD");
    EXPECT_EQ(winehive::utf16ToUtf8(std::string("\x3d\xd8\x00\xde", 4)), "\xF0\x9F\x98\x80");
    EXPECT_EQ(winehive::utf16ToUtf8(std::string("\x00\xde\x3d\xd8", 4)), r + r);
    EXPECT_EQ(winehive::utf16ToUtf8(std::string("\x3d\xd8"
                                                "A\0",
                                                4)),
              r + "A");
    EXPECT_EQ(winehive::utf16ToUtf8(std::string("\0\0A", 3)), std::string("\0", 1));
    EXPECT_EQ(winehive::utf16ToUtf8(""), "");
}

}  // namespace
