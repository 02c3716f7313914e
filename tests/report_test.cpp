// Showing a catalogue message with its severity and insert, and showing a literal line.
#include "report.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "core_double/recording_core.h"
#include "orvcore/component_context.h"

namespace {

class Reporting : public testing::Test {
protected:
    void SetUp() override {
        resetCore();
        context_.activate();
        core().calls.clear();
        testing::internal::CaptureStdout();
    }
    void TearDown() override { testing::internal::GetCapturedStdout(); }

    ComponentContext context_{"Security"};
};

TEST_F(Reporting, InsertIsMadeIntoStringsThatLiveOnlyForTheReplacement) {
    reportMessage(87, 2, "Ab\xE9 %1");
    EXPECT_EQ(core().calls,
              (std::vector<std::string>{
                  "message(Orvane,Security,2)", "loadText(87)", "string(Ab\xE9 %1)", "string(%1)",
                  "replaceInsert(%1,Ab\xE9 %1)", "~string(%1)", "~string(Ab\xE9 %1)",
                  "display <87> insert=Ab\xE9 %1", "~message"}));
}

TEST_F(Reporting, EmptyInsertIsStillAnInsert) {
    reportMessage(87, 2, "");
    EXPECT_EQ(core().events(),
              (std::vector<std::string>{"message(Orvane,Security,2)", "loadText(87)",
                                        "replaceInsert(%1,)", "display <87> insert=", "~message"}));
}

TEST_F(Reporting, NoInsertShowsTheTextAsLoaded) {
    reportMessage(1441, 0, nullptr);
    EXPECT_EQ(core().calls,
              (std::vector<std::string>{"message(Orvane,Security,0)", "loadText(1441)",
                                        "display <1441>", "~message"}));
}

TEST_F(Reporting, NothingCarriesOverToTheNextReport) {
    reportMessage(87, 2, "x");
    core().calls.clear();
    reportMessage(1463, 0, nullptr);
    EXPECT_EQ(core().calls,
              (std::vector<std::string>{"message(Orvane,Security,0)", "loadText(1463)",
                                        "display <1463>", "~message"}));
}

TEST_F(Reporting, LiteralLineIsShownUnchangedAsInformation) {
    showTextLine("  Name: 100%1 %s %%");
    EXPECT_EQ(core().calls, (std::vector<std::string>{"message(Orvane,Security,0)",
                                                      "setText(  Name: 100%1 %s %%)",
                                                      "display   Name: 100%1 %s %%", "~message"}));
}

#ifdef _WIN32
// A line comes as UTF-8. One that the code page holds goes out in it; a file or pipe gets one
// that it does not hold in the code page with "?" for each character it lacks, no look-alike, and
// its controls escaped as on Linux, the C1 ones too. A byte of no UTF-8 character is the code
// page's. (Standard output is no console here.)
TEST_F(Reporting, LineGoesOutInTheCodePageWithQuestionMarksForWhatItLacks) {
    if (GetACP() != 1252) GTEST_SKIP() << "the cases are written for code page 1252";
    const struct {
        const char* line;
        const char* shown;
    } cases[] = {
        {"  Name: \xC3\xA9\xE2\x82\xAC \xE9", "  Name: \xE9\x80 \xE9"},
        {"  Name: \xC3\xA9\x1b[2J", "  Name: \xE9\x1b[2J"},
        {"  Name: \xCE\xA9 \xC2\xB5\xCE\xBC \xC5\xBF\x7f", "  Name: ? \xB5? ?\\x7f"},
        {"  Name: \xCE\xA9\xC2\x9B", "  Name: ?\\xc2\\x9b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        core().calls.clear();
        showTextLine(c.line);
        EXPECT_EQ(core().calls,
                  (std::vector<std::string>{"message(Orvane,Security,0)",
                                            std::string("setText(") + c.shown + ")",
                                            std::string("display ") + c.shown, "~message"}));
    }
}
#endif

}  // namespace
