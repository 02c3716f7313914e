#include "report.h"

#include <cstdio>

#include "message_numbers.h"
#include "orvcore/core_string.h"
#include "orvcore/product_message.h"

void reportMessage(int number, int severity, const char* insert) {
    ProductMessage message(msg::kProduct, msg::kComponent, severity);
    message.loadText(&coreMessageSource, number);
    if (insert != nullptr) {
        // Declared in this order so that the placeholder is released first.
        const CoreString value(insert);
        const CoreString placeholder("%1");
        message.replaceInsert(placeholder, value);
    }
    message.display();
}

void showTextLine(const char* line) {
    ProductMessage message(msg::kProduct, msg::kComponent, msg::kInformation);
    message.setText(line);
    message.display();
}

void writeLineEnd() {
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
