// Writing UTF-16 text to a Windows console, which shows every character whatever the code pages
// are: shared by the console layer and by the command's own lines of text beyond the code page.
#pragma once

#include <windows.h>

#include <cstddef>

// True when `handle` is a console (not a file or a pipe).
inline bool isConsoleHandle(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// Writes `size` units of `text` to the console `handle`, in pieces that every version of Windows
// takes; a piece never ends between the two halves of a surrogate pair.
inline void writeWideToConsole(HANDLE handle, const wchar_t* text, std::size_t size) {
    constexpr DWORD kConsoleChunk = 0x2000;
    while (size > 0) {
        DWORD chunk = size > kConsoleChunk ? kConsoleChunk : static_cast<DWORD>(size);
        if (chunk < size && IS_HIGH_SURROGATE(text[chunk - 1])) --chunk;
        DWORD written = 0;
        if (WriteConsoleW(handle, text, chunk, &written, nullptr) == 0 || written == 0) return;
        text += written;
        size -= written;
    }
}
