// Test tool for the Windows end-to-end tests, not shipped: starts a program with no standard
// handles at all, as a service or a scheduled task may start it, waits for it and ends with its
// exit code.
//
//   nohandles.exe PROGRAM [ARGUMENT...]
//
// The command line after the tool's own name is handed on as it stands. Exit code 255 when the
// program cannot be started.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** /*argv*/) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: nohandles.exe PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    // The rest of the command line after the first word, which is this tool's name.
    wchar_t* line = GetCommandLineW();
    bool quoted = false;
    for (; *line != L'\0' && (quoted || (*line != L' ' && *line != L'\t')); ++line)
        if (*line == L'"') quoted = !quoted;
    while (*line == L' ' || *line == L'\t') ++line;

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = nullptr;
    startup.hStdError = nullptr;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                       &startup, &process) == 0) {
        std::fprintf(stderr, "nohandles: CreateProcessW failed (%lu)\n", GetLastError());
        return 255;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 255;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
