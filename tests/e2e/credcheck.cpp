// Test tool for the Windows end-to-end tests, not shipped: reads and writes generic credentials
// of the Credential Manager with the calls the command's vault does not share, so the tests
// check what the command stored through a second pair of eyes.
//
//   credcheck get TARGET             prints "user=USER" and "blob=HEX"; exit 1 when absent
//   credcheck put TARGET USER BLOB   stores a generic credential (BLOB as text)
//   credcheck count FILTER           prints how many credentials CredEnumerateA gives for FILTER
//
// Exit code 2 means a call failed; its error is printed on standard error.
#include <windows.h>
#include <wincred.h>

#include <cstdio>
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

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && std::strcmp(argv[1], "get") == 0) return get(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "put") == 0) return put(argv[2], argv[3], argv[4]);
    if (argc == 3 && std::strcmp(argv[1], "count") == 0) return count(argv[2]);
    std::fprintf(stderr, "usage: credcheck get TARGET | put TARGET USER BLOB | count FILTER\n");
    return 2;
}
