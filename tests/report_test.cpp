// Showing a catalogue message with its severity and insert, and showing a literal line.
#include "report.h"

#include <gtest/gtest.h>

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

}  // namespace
