// An argument vector as a process gets it: mutable copies ended by a null pointer, with the
// command's own name first. The command may overwrite a password argument in place.
#pragma once

#include <string>
#include <vector>

class ProcessArgs {
public:
    explicit ProcessArgs(const std::vector<std::string>& args) {
        storage_.push_back(toChars("orvlogon"));
        for (const std::string& arg : args) storage_.push_back(toChars(arg));
        for (auto& arg : storage_) argv_.push_back(arg.data());
        argv_.push_back(nullptr);
    }

    int argc() const { return static_cast<int>(storage_.size()); }
    char** argv() { return argv_.data(); }
    // Argument `i` (from 1) as the run left it.
    std::string after(std::size_t i) const {
        return std::string(storage_[i].data(), storage_[i].size() - 1);
    }

private:
    static std::vector<char> toChars(const std::string& text) {
        std::vector<char> chars(text.begin(), text.end());
        chars.push_back('\0');
        return chars;
    }
    std::vector<std::vector<char>> storage_;
    std::vector<char*> argv_;
};
