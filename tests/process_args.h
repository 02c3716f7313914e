// An argument vector as a process gets it: mutable copies ended by a null pointer, with the
// command's own name first. The command may overwrite a password argument in place.
#pragma once

#include <string>
#include <utility>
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
    // Each argument from 1 with its size, for a double to look at while the run goes on.
    std::vector<std::pair<const char*, std::size_t>> watched() const {
        std::vector<std::pair<const char*, std::size_t>> all;
        for (std::size_t i = 1; i < storage_.size(); ++i)
            all.emplace_back(argv_[i], storage_[i].size() - 1);
        return all;
    }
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
