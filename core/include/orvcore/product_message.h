// A message of the suite: a text loaded from the catalogue or set literally, shown on the console.
#pragma once

#include <string>

#include "orvcore/core_string.h"
#include "orvcore/export.h"

// The source that loadText reads catalogue texts from; only its address is used.
struct ORVCORE_API CoreMessageSource {
    int reserved;
};
extern ORVCORE_API const CoreMessageSource coreMessageSource;

class ORVCORE_API ProductMessage {
public:
    // Severity 0 is information (shown on standard output), 2 an error (standard error).
    ProductMessage(const char* product, const char* component, int severity);
    ~ProductMessage();
    ProductMessage(const ProductMessage&) = delete;
    ProductMessage& operator=(const ProductMessage&) = delete;

    // Replaces the text by catalogue message `number` of the active context's catalogue. A number
    // the catalogue lacks, or a catalogue that cannot be read, gives a stand-in line that names
    // the number and the catalogue file (by its full path where the platform gives one).
    void loadText(const CoreMessageSource* source, int number);
    // Replaces the text by `line`, unchanged but for its control bytes, which are shown as \xNN
    // (on Linux also the C1 controls; a backslash stays as it is).
    void setText(const char* line);
    // Replaces every occurrence of `placeholder` in the text by `value`, its control bytes shown
    // as setText shows them, at once. On a stand-in line, adds the placeholder and its value at
    // the end instead.
    void replaceInsert(const CoreString& placeholder, const CoreString& value);
    // Both write the whole text, ended by one line end, and flush before they return.
    void print();
    void display();

    const std::string& text() const { return text_; }
    int severity() const { return severity_; }

private:
    std::string product_;
    std::string component_;
    int severity_;
    std::string text_;
    bool standIn_ = false;
};
