// The core services library's string: narrow text and two integers.
#pragma once

#include <string>

#include "orvcore/export.h"

class ORVCORE_API CoreString {
public:
    // Makes a string of `text`; a null pointer counts as empty. The integers start as 0 and 1.
    explicit CoreString(const char* text);
    CoreString(const CoreString& other);
    // Copies the text and the first integer; the second integer stays as it was.
    CoreString& operator=(const CoreString& other);
    ~CoreString();

    const char* c_str() const { return text_.c_str(); }
    std::size_t size() const { return text_.size(); }
    int first() const { return first_; }
    int second() const { return second_; }

private:
    std::string text_;
    int first_ = 0;
    int second_ = 1;
};
