/* The anchor of "orvlogon.exe SYSTEM /u USERID /p PASSWORD" under Wine: the one CredWriteA call
   the command makes to set a default logon, with the same credential, and nothing else.
     bench_credwrite SYSTEM USERID PASSWORD
   SYSTEM is used as given (the command upper-cases it; the bench gives it in upper case). */
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <wincred.h>

int main(int argc, char* argv[]) {
    char target[512];
    CREDENTIALA credential;
    if (argc != 4) {
        fputs("usage: bench_credwrite SYSTEM USERID PASSWORD\n", stderr);
        return 2;
    }
    if (snprintf(target, sizeof target, "Orvane/Security/%s", argv[1]) >= (int)sizeof target)
        return 2;
    memset(&credential, 0, sizeof credential);
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target;
    credential.UserName = argv[2];
    credential.CredentialBlobSize = (DWORD)strlen(argv[3]);
    credential.CredentialBlob = (LPBYTE)argv[3];
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!CredWriteA(&credential, 0)) {
        fprintf(stderr, "bench_credwrite: CredWriteA failed with error %lu\n", GetLastError());
        return 1;
    }
    return 0;
}
