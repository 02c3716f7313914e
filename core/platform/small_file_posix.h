// Reading the small files the command takes its settings and data from (configuration files,
// the password store's .gpg-id and entries, the message catalogue): never a wait, whatever is at
// the path, and never more than a limit.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include "orvshared/handles_posix.h"

enum class SmallFile {
    Absent,      // nothing at the path (a link to nothing is something: Unopenable)
    Read,        // `text` holds the file
    Unopenable,  // there, but cannot be opened; `error` says why
    NotRegular,  // a FIFO, a folder, a device: never read
    TooLarge,    // more than the limit
    Unreadable,  // a read failed; `error` says why
};

struct SmallFileRead {
    SmallFile result = SmallFile::Absent;
    std::string text;
    int error = 0;
};

// Reads what the open file `fd` holds, to its end and never more than `limit` bytes; a FIFO, a
// folder or a device is never read (NotRegular).
inline SmallFileRead readOpenSmallFile(int fd, std::size_t limit) {
    SmallFileRead read;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        read.error = errno;
        read.result = SmallFile::Unreadable;
        return read;
    }
    if (!S_ISREG(info.st_mode)) {
        read.result = SmallFile::NotRegular;
        return read;
    }
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            read.error = errno;
            read.result = SmallFile::Unreadable;
            read.text.clear();
            return read;
        }
        if (got == 0) break;
        if (read.text.size() + static_cast<std::size_t>(got) > limit) {
            read.result = SmallFile::TooLarge;
            read.text.clear();
            return read;
        }
        read.text.append(chunk, static_cast<std::size_t>(got));
    }
    read.result = SmallFile::Read;
    return read;
}

// Without blocking: a FIFO or a device at the path must not hold up the command, and O_NOCTTY
// keeps a terminal there from becoming the process's own. With `followLink` false a link at the
// path is Unopenable (ELOOP).
inline SmallFileRead readSmallFile(const std::string& path, std::size_t limit,
                                   bool followLink = true) {
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW);
    const UniqueFd fd(::open(path.c_str(), flags));
    if (fd) return readOpenSmallFile(fd.get(), limit);
    SmallFileRead read;
    read.error = errno;
    struct stat info;
    read.result =
        (read.error == ENOENT || read.error == ENOTDIR) && ::lstat(path.c_str(), &info) != 0
            ? SmallFile::Absent
            : SmallFile::Unopenable;
    return read;
}

// What is wrong, after the file's path: "is not a regular file", "cannot be opened (...)".
inline std::string smallFileFault(const SmallFileRead& read, std::size_t limit) {
    switch (read.result) {
        case SmallFile::Unopenable:
            return std::string("cannot be opened (") + std::strerror(read.error) + ")";
        case SmallFile::NotRegular:
            return "is not a regular file";
        case SmallFile::TooLarge:
            return "is larger than " + std::to_string(limit) + " bytes";
        case SmallFile::Unreadable:
            return std::string("cannot be read (") + std::strerror(read.error) + ")";
        case SmallFile::Absent:
        case SmallFile::Read:
            break;
    }
    return std::string();
}
