// The command's entry on Windows: the arguments as Windows holds them, in UTF-16, each handed to
// the command in the system's code page only when the code page holds it exactly.
//
// The C runtime's narrow arguments are converted with best fit: a character that the code page
// lacks becomes "?" or a look-alike, so "／ｃ" (fullwidth) would act as "/c" and two different
// system names would name one credential. The command's texts, its limits and the suite's
// credentials are all in bytes of the code page, so an argument that it cannot hold is handed
// over as a null pointer, which the command refuses (message 1467) where it reads it.
//
// The process keeps its command line in several places, each of which holds the password:
// the process block (GetCommandLineW, which task managers and WMI read), the ANSI copy
// (GetCommandLineA), the C runtime's copies of the line and its argument arrays. Once the
// arguments are converted, all of them are overwritten but for the program's name, so that
// from then on only the command's own narrow copy holds the password, and the command wipes
// that as soon as it has read it.
#include <windows.h>
#include <corecrt_startup.h>
#include <winternl.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "orvcore/secret.h"
#include "orvcore/signals.h"
#include "orvlogon.h"
#include "orvshared/code_page_win32.h"

namespace {

// Where the program's name ends in a command line: after its closing quote, or at the first
// blank, as Windows splits the first word.
template <typename Char>
std::size_t programNameEnd(const Char* line, std::size_t size) {
    std::size_t i = 0;
    if (size > 0 && line[0] == Char('"')) {
        for (i = 1; i < size && line[i] != Char('"') && line[i] != Char(0); ++i) {
        }
        return i < size ? i + 1 : size;
    }
    while (i < size && line[i] != Char(' ') && line[i] != Char('\t') && line[i] != Char(0)) ++i;
    return i;
}

template <typename Char>
void keepProgramNameOnly(Char* line) {
    if (line == nullptr) return;
    std::size_t size = 0;
    while (line[size] != Char(0)) ++size;
    const std::size_t end = programNameEnd(line, size);
    orvcore::wipeSecret(line + end, (size - end) * sizeof(Char));
}

template <typename Char>
void wipeArguments(Char** argv, int argc) {
    if (argv == nullptr) return;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        std::size_t size = 0;
        while (argv[i][size] != Char(0)) ++size;
        orvcore::wipeSecret(argv[i], size * sizeof(Char));
    }
}

// Every copy of the command line that the process keeps, but for the program's name.
void wipeProcessCommandLine(wchar_t** wideArgv, int argc) {
    wipeArguments(wideArgv, argc);
    if (__wargv != wideArgv) wipeArguments(__wargv, argc);
    wipeArguments(__argv, argc);
    keepProgramNameOnly(_wcmdln);
    keepProgramNameOnly(_acmdln);
    keepProgramNameOnly(GetCommandLineA());

    // The process block's line is a counted string: its length shrinks to the name as well.
    PROCESS_BASIC_INFORMATION info{};
    if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &info, sizeof info,
                                  nullptr) != 0 ||
        info.PebBaseAddress == nullptr)
        return;
    UNICODE_STRING& line = info.PebBaseAddress->ProcessParameters->CommandLine;
    const std::size_t size = line.Length / sizeof(wchar_t);
    const std::size_t end = programNameEnd(line.Buffer, size);
    orvcore::wipeSecret(line.Buffer + end, (size - end) * sizeof(wchar_t));
    line.Length = static_cast<USHORT>(end * sizeof(wchar_t));
    keepProgramNameOnly(GetCommandLineW());  // the same buffer; cheap to be sure
}

}  // namespace

int wmain(int argc, wchar_t* wideArgv[]) {
    // Ctrl-C and Ctrl-Break during a change of the vault wait until its outcome is shown.
    orvcore::holdSignalsDuringChanges();
    std::vector<std::vector<char>> texts(static_cast<std::size_t>(argc));
    std::vector<char*> argv(static_cast<std::size_t>(argc) + 1, nullptr);
    for (int i = 0; i < argc; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        if (codepage::toCodePage(wideArgv[i], texts[at]))
            argv[at] = texts[at].data();
        else
            orvcore::wipeSecret(texts[at].data(), texts[at].size());
    }
    wipeProcessCommandLine(wideArgv, argc);

    const int exitCode = orvlogonMain(argc, argv.data());
    for (std::vector<char>& text : texts) orvcore::wipeSecret(text.data(), text.size());
    return exitCode;
}
