// The catalogue file of the Linux build: records found by number, damaged files never over-read.
#include "catalogue/catalogue_format.h"

#include <gtest/gtest.h>

namespace {

std::string sampleCatalogue() {
    std::string file;
    appendCatalogueRecord(file, 87, "The argument \"%1\" is not accepted.");
    appendCatalogueRecord(file, 1441, "");
    appendCatalogueRecord(file, 1444, "line one\nline two");
    return file;
}

TEST(CatalogueFile, FindsEveryRecordByNumber) {
    const std::string file = sampleCatalogue();
    std::string text = "before";
    ASSERT_TRUE(findCatalogueRecord(file, 87, text));
    EXPECT_EQ(text, "The argument \"%1\" is not accepted.");
    ASSERT_TRUE(findCatalogueRecord(file, 1441, text));
    EXPECT_EQ(text, "");
    ASSERT_TRUE(findCatalogueRecord(file, 1444, text));
    EXPECT_EQ(text, "line one\nline two");
    EXPECT_FALSE(findCatalogueRecord(file, 1442, text));
}

TEST(CatalogueFile, DamagedFileGivesNothingRatherThanBytesFromOutsideIt) {
    const std::string file = sampleCatalogue();
    std::string text;
    EXPECT_FALSE(findCatalogueRecord("", 87, text));
    EXPECT_FALSE(findCatalogueRecord("NOTACAT\n" + file.substr(8), 87, text));
    // Every cut of the file: what is found is whole, and nothing past the cut is read.
    for (std::size_t size = 0; size < file.size(); ++size) {
        const std::string cut = file.substr(0, size);
        if (findCatalogueRecord(cut, 1444, text))
            ADD_FAILURE() << "found in a file cut at " << size;
    }
    // A length that points past the end.
    std::string lying = file.substr(0, 8);
    appendCatalogueRecord(lying, 87, "abc");
    lying[12] = '\x7F';
    EXPECT_FALSE(findCatalogueRecord(lying, 87, text));
}

}  // namespace
