#include "orvcore/core_string.h"

CoreString::CoreString(const char* text) : text_(text != nullptr ? text : "") {}

CoreString::CoreString(const CoreString& other) = default;

CoreString& CoreString::operator=(const CoreString& other) {
    text_ = other.text_;
    first_ = other.first_;
    return *this;
}

CoreString::~CoreString() = default;
