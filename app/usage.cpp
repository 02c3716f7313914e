#include <algorithm>
#include <iterator>

#include "message_numbers.h"
#include "orvcore/product_message.h"
#include "orvlogon.h"
#include "report.h"

namespace {

// The last message of each of the six groups of the usage text; an empty line follows each.
constexpr int kGroupEnds[] = {ORV_MSG_USAGE_TITLE,    ORV_MSG_USAGE_SYNOPSIS,
                              ORV_MSG_USAGE_CLEAR,    ORV_MSG_USAGE_ORDER,
                              ORV_MSG_USAGE_PASSWORD, ORV_MSG_USAGE_EXIT_FAILURE};

bool endsGroup(int number) {
    return std::find(std::begin(kGroupEnds), std::end(kGroupEnds), number) != std::end(kGroupEnds);
}

}  // namespace

void showUsage() {
    // One object serves all sixteen texts: loadText replaces the text it held before.
    ProductMessage usage(msg::kProduct, msg::kComponent, msg::kInformation);
    for (int number = msg::kUsageFirst; number <= msg::kUsageLast; ++number) {
        usage.loadText(&coreMessageSource, number);
        usage.print();
        if (endsGroup(number)) writeLineEnd();
    }
}
