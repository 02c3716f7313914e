// Wiping secrets: every buffer that held a password is overwritten once the password is handed on.
// Part of the library's interface: a DefaultLogon read from the store holds its password in a
// SecretString, and a program copies it out only into buffers it wipes with orvcore::wipeSecret.
#pragma once

#include <cstddef>
#include <string>

#include "orvcore/export.h"

namespace orvcore {

// Overwrites `size` bytes at `data` with zeros. The writes go through a volatile pointer so that
// the compiler cannot drop them as stores to memory that is about to die.
inline void wipeSecret(void* data, std::size_t size) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size-- != 0) *p++ = 0;
}

}  // namespace orvcore

// The name of library versions before 1.1, for programs built with it: a template, so that it
// collides neither with orvcore::wipeSecret nor with a program's own (see ascii.h).
template <typename = void>
ORVCORE_DEPRECATED("use orvcore::wipeSecret")
inline void wipeSecret(void* data, std::size_t size) {
    orvcore::wipeSecret(data, size);
}

// A password held by the library: wiped when it is destroyed or assigned over.
class SecretString {
public:
    SecretString() = default;
    SecretString(const char* data, std::size_t size) : value_(data, size) {}
    SecretString(const SecretString&) = delete;
    SecretString& operator=(const SecretString&) = delete;
    SecretString(SecretString&& other) noexcept { swap(other); }
    SecretString& operator=(SecretString&& other) noexcept {
        clear();
        swap(other);
        return *this;
    }
    ~SecretString() { clear(); }

    void assign(const char* data, std::size_t size) {
        clear();
        value_.reserve(size);  // one allocation, so no copy is left behind in a freed block
        value_.assign(data, size);
    }
    void clear() {
        orvcore::wipeSecret(&value_[0], value_.capacity());
        value_.clear();
    }
    const char* data() const { return value_.data(); }
    std::size_t size() const { return value_.size(); }
    bool operator==(const std::string& other) const { return value_ == other; }

private:
    void swap(SecretString& other) noexcept { value_.swap(other.value_); }
    std::string value_;
};
