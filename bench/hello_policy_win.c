/* Not an anchor: the mingw-w64 hello world that first opens the key an administrator turns the
   command off under, as the command must before it shows anything. It shows how much of the
   command's start under Wine is loading the registry's DLLs. */
#include <windows.h>

int main(void) {
    static const char line[] = "Hello, world!\r\n";
    DWORD written = 0;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Policies\\Orvane\\Security\\Functions", 0,
                      KEY_READ, &key) == ERROR_SUCCESS)
        RegCloseKey(key);
    return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, sizeof line - 1, &written, NULL) &&
                   written == sizeof line - 1
               ? 0
               : 1;
}
