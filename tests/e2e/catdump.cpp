// Test tool for the Windows end-to-end tests, not shipped: prints catalogue messages as the core
// library loads them, so that every text of orvcomsg.dll can be compared with orvcomsg.mc.
//
//   catdump NUMBER...   prints, for each number, a line with the number and then its text
#include <cstdio>
#include <cstdlib>

#include "orvcore/component_context.h"
#include "orvcore/core_string.h"
#include "orvcore/product_message.h"

int main(int argc, char* argv[]) {
    ComponentContext context("Security");
    context.setMessageCatalog(1440, CoreString("orvcomsg.dll"));
    context.activate();
    ProductMessage message("Orvane", "Security", 0);
    for (int i = 1; i < argc; ++i) {
        message.loadText(&coreMessageSource, std::atoi(argv[i]));
        std::printf("%s\n%s\n", argv[i], message.text().c_str());
    }
    return 0;
}
