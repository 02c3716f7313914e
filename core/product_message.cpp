#include "orvcore/product_message.h"

#include <cstdio>

#include "catalogue/catalogue.h"
#include "console/console.h"
#include "orvcore/component_context.h"

const CoreMessageSource coreMessageSource = {0};

namespace {

// Catalogue texts may end lines with CR LF (a Windows message table does); the console layer
// writes bare line ends, which a Windows console stream turns into CR LF itself.
std::string normalizeLineEnds(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        result += text[i];
    }
    while (!result.empty() && result.back() == '\n') result.pop_back();
    return result;
}

// The stand-in for a text that cannot be shown: it says which message it is and which files were
// looked for, so that a user can tell an incomplete install from a wrong number.
std::string missingTextLine(int number, const std::string& where, CatalogueLookup why) {
    const std::string name = where.empty() ? std::string("(none set)") : where;
    if (why == CatalogueLookup::NumberMissing)
        return "Message " + std::to_string(number) + " is not in the message catalogue " + name +
               ".";
    return "Message " + std::to_string(number) + " cannot be shown: the message catalogue " + name +
           " cannot be read.";
}

}  // namespace

ProductMessage::ProductMessage(const char* product, const char* component, int severity)
    : product_(product != nullptr ? product : ""),
      component_(component != nullptr ? component : ""),
      severity_(severity) {}

ProductMessage::~ProductMessage() = default;

void ProductMessage::loadText(const CoreMessageSource* /*source*/, int number) {
    const ComponentContext* context = ComponentContext::active();
    const std::string catalogue = context != nullptr ? context->catalogFile() : std::string();
    std::string text;
    std::string where;
    CatalogueLookup found = CatalogueLookup::CatalogueUnreadable;
    if (!catalogue.empty()) found = lookUpCatalogueText(catalogue, number, text, where);
    standIn_ = found != CatalogueLookup::Found;
    text_ = standIn_ ? missingTextLine(number, where, found) : normalizeLineEnds(text);
}

// A literal line and an insert come from outside the catalogue (an argument, a vault's reason
// with the names and paths in it, a registry value): their control bytes reach the console
// escaped, so that none of them can drive the terminal or forge a line. The catalogue's own
// texts, line ends included, are shown as they are.
void ProductMessage::setText(const char* line) {
    text_ = visibleText(line != nullptr ? line : "");
    standIn_ = false;
}

void ProductMessage::replaceInsert(const CoreString& placeholder, const CoreString& value) {
    const std::string from = placeholder.c_str();
    if (from.empty()) return;
    const std::string to = visibleText(value.c_str());
    if (standIn_) {
        // A stand-in has no placeholder to fill, but the insert is often what the user needs to
        // see (the argument that was not accepted), so it is shown after the stand-in.
        text_ += " The insert for " + from + " is \"" + to + "\".";
        return;
    }
    std::string result;
    std::size_t start = 0;
    for (std::size_t at; (at = text_.find(from, start)) != std::string::npos;
         start = at + from.size()) {
        result.append(text_, start, at - start);
        result += to;  // the insert is not searched again: an insert holding "%1" stays as it is
    }
    result.append(text_, start, std::string::npos);
    text_.swap(result);
}

void ProductMessage::print() { writeConsoleText(stdout, text_); }

void ProductMessage::display() { writeConsoleText(severity_ >= 2 ? stderr : stdout, text_); }
