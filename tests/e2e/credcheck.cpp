// Test tool for the Windows end-to-end tests, not shipped: reads and writes generic credentials
// of the Credential Manager with the calls the command's vault does not share, so the tests
// check what the command stored through a second pair of eyes.
//
//   credcheck get TARGET             prints "user=USER" and "blob=HEX"; exit 1 when absent
//   credcheck put TARGET USER BLOB   stores a generic credential (BLOB as text)
//   credcheck count FILTER           prints how many credentials CredEnumerateA gives for FILTER
//   credcheck names FILTER           prints the target name of each, from CredEnumerateW, in UTF-8
//   credcheck cmdline IMAGE          prints the command line of each running IMAGE (say
//                                    orvlogon.exe) as another process reads it, from the process
//                                    block, in UTF-8; exit 1 when none runs
//   credcheck hold SECONDS           takes the user's lock on the command's credentials, prints
//                                    "held", keeps it SECONDS, then releases it
//   credcheck abandon COMMAND-LINE   takes the lock in a thread that ends without releasing it,
//                                    keeps the lock alive, runs COMMAND-LINE and gives its exit
//                                    code
//   credcheck fill PREFIX N USER BLOB
//                                    puts N credentials, PREFIX0 to PREFIX(N-1), each as put does
//   credcheck ctrlc MS COMMAND-LINE  runs COMMAND-LINE in a console of this program's own, sends
//                                    Ctrl-C to that console (this program ignoring it) MS
//                                    milliseconds later, and gives its exit code; exit 3 when the
//                                    event could not be sent
// The lock is the one the command takes where the system has no private namespaces (Wine): the
// mutex Local\OrvaneDefaultLogon-SID. Where the command finds private namespaces, "hold" does not
// hold it, and a test that expects it held fails.
//
// Exit code 2 means a call failed; its error is printed on standard error.
#include <windows.h>
#include <sddl.h>
#include <tlhelp32.h>
#include <wincred.h>
#include <winternl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int failed(const char* call) {
    std::fprintf(stderr, "credcheck: %s failed with error %lu\n", call, GetLastError());
    return 2;
}

int get(const char* target) {
    CREDENTIALA* credential = nullptr;
    if (CredReadA(target, CRED_TYPE_GENERIC, 0, &credential) == 0)
        return GetLastError() == ERROR_NOT_FOUND ? 1 : failed("CredReadA");
    std::printf("user=%s\nblob=", credential->UserName != nullptr ? credential->UserName : "");
    for (DWORD i = 0; i < credential->CredentialBlobSize; ++i)
        std::printf("%02x", credential->CredentialBlob[i]);
    std::printf("\npersist=%lu\n", credential->Persist);
    CredFree(credential);
    return 0;
}

int put(const char* target, const char* user, const char* blob) {
    std::string targetName = target, userName = user, bytes = blob;
    CREDENTIALA credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = &targetName[0];
    credential.UserName = &userName[0];
    credential.CredentialBlobSize = static_cast<DWORD>(bytes.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(&bytes[0]);
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    return CredWriteA(&credential, 0) != 0 ? 0 : failed("CredWriteA");
}

// Writes N credentials PREFIX0 to PREFIX(N-1), as put does each.
int fill(const char* prefix, const char* howMany, const char* user, const char* blob) {
    for (int i = 0, n = std::atoi(howMany); i < n; ++i)
        if (const int code = put((std::string(prefix) + std::to_string(i)).c_str(), user, blob))
            return code;
    return 0;
}

int count(const char* filter) {
    DWORD n = 0;
    CREDENTIALA** items = nullptr;
    if (CredEnumerateA(filter, 0, &n, &items) == 0) {
        if (GetLastError() != ERROR_NOT_FOUND) return failed("CredEnumerateA");
        n = 0;
    } else {
        CredFree(items);
    }
    std::printf("%lu\n", n);
    return 0;
}

std::string utf8(const wchar_t* text, int size) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, size, &out[0], n, nullptr, nullptr);
    return out;
}

int names(const char* filter) {
    const std::wstring wideFilter(filter, filter + std::strlen(filter));  // ASCII filters only
    DWORD n = 0;
    CREDENTIALW** items = nullptr;
    if (CredEnumerateW(wideFilter.c_str(), 0, &n, &items) == 0)
        return GetLastError() == ERROR_NOT_FOUND ? 0 : failed("CredEnumerateW");
    for (DWORD i = 0; i < n; ++i) std::printf("%s\n", utf8(items[i]->TargetName, -1).c_str());
    CredFree(items);
    return 0;
}

// The line as task managers read it: the process block's counted string, read from outside.
bool readCommandLine(DWORD pid, std::string& line) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (process == nullptr) return false;
    // Found at run time, so that the tool builds with the Credential Manager's library alone.
    using Query = NTSTATUS(WINAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
    PROCESS_BASIC_INFORMATION info{};
    PEB peb{};
    RTL_USER_PROCESS_PARAMETERS parameters{};
    bool ok =
        query != nullptr &&
        query(process, ProcessBasicInformation, &info, sizeof info, nullptr) == 0 &&
        ReadProcessMemory(process, info.PebBaseAddress, &peb, sizeof peb, nullptr) &&
        ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof parameters, nullptr);
    if (ok) {
        std::wstring text(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
        ok = text.empty() || ReadProcessMemory(process, parameters.CommandLine.Buffer, &text[0],
                                               parameters.CommandLine.Length, nullptr);
        if (ok) line = utf8(text.data(), static_cast<int>(text.size()));
    }
    CloseHandle(process);
    return ok;
}

int cmdline(const char* image) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return failed("CreateToolhelp32Snapshot");
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int found = 0;
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        if (_stricmp(entry.szExeFile, image) != 0) continue;
        std::string line;
        if (!readCommandLine(entry.th32ProcessID, line)) {
            CloseHandle(snapshot);
            return failed("reading the command line");
        }
        std::printf("%s\n", line.c_str());
        ++found;
    }
    CloseHandle(snapshot);
    return found > 0 ? 0 : 1;
}

HANDLE openLock() {
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) == 0) return nullptr;
    alignas(TOKEN_USER) unsigned char buffer[256];
    DWORD size = 0;
    const BOOL read = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    CloseHandle(token);
    char* sid = nullptr;
    if (read == 0 ||
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid) == 0)
        return nullptr;
    const std::string name = std::string("Local\\OrvaneDefaultLogon-") + sid;
    LocalFree(sid);
    return CreateMutexA(nullptr, FALSE, name.c_str());
}

int hold(const char* seconds) {
    HANDLE lock = openLock();
    if (lock == nullptr) return failed("opening the lock");
    if (WaitForSingleObject(lock, INFINITE) != WAIT_OBJECT_0) return failed("taking the lock");
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::atoi(seconds)) * 1000);
    ReleaseMutex(lock);
    CloseHandle(lock);
    return 0;
}

DWORD WINAPI takeAndEnd(void* lock) {
    WaitForSingleObject(static_cast<HANDLE>(lock), INFINITE);
    return 0;  // ends holding it: the lock is abandoned
}

int abandon(const char* commandLine) {
    HANDLE lock = openLock();
    if (lock == nullptr) return failed("opening the lock");
    HANDLE thread = CreateThread(nullptr, 0, takeAndEnd, lock, 0, nullptr);
    if (thread == nullptr) return failed("CreateThread");
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    std::string line = commandLine;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process) == 0)
        return failed("CreateProcessA");
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 2;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(lock);
    return static_cast<int>(code);
}

BOOL WINAPI ignoreControl(DWORD) { return TRUE; }

int ctrlC(const char* delayMs, const char* commandLine) {
    std::string line = commandLine;
    // A console event needs a console, which a program that Wine starts without a terminal has
    // not (only a mark that stands for none): it makes one, which the command shares, and the
    // command still writes where this program's output goes.
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    if (GetConsoleWindow() == nullptr) {
        FreeConsole();
        if (!AllocConsole()) return failed("AllocConsole");
    }
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process) == 0)
        return failed("CreateProcessA");
    SetConsoleCtrlHandler(ignoreControl, TRUE);
    Sleep(static_cast<DWORD>(std::atoi(delayMs)));
    // To every process of the console, as at the keyboard.
    const bool sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
    if (!sent)
        std::fprintf(stderr, "credcheck: GenerateConsoleCtrlEvent failed with error %lu\n",
                     GetLastError());
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 2;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return sent ? static_cast<int>(code) : 3;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && std::strcmp(argv[1], "get") == 0) return get(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "put") == 0) return put(argv[2], argv[3], argv[4]);
    if (argc == 3 && std::strcmp(argv[1], "count") == 0) return count(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "names") == 0) return names(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "cmdline") == 0) return cmdline(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "hold") == 0) return hold(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "abandon") == 0) return abandon(argv[2]);
    if (argc == 6 && std::strcmp(argv[1], "fill") == 0)
        return fill(argv[2], argv[3], argv[4], argv[5]);
    if (argc == 4 && std::strcmp(argv[1], "ctrlc") == 0) return ctrlC(argv[2], argv[3]);
    std::fprintf(
        stderr,
        "usage: credcheck get TARGET | put TARGET USER BLOB | count FILTER | names FILTER | "
        "cmdline IMAGE | hold SECONDS | abandon COMMAND-LINE | fill PREFIX N USER BLOB | ctrlc "
        "MS COMMAND-LINE\n");
    return 2;
}
