/* The anchor of "orvlogon.exe /?" under Wine: a console program that writes one line with one
   WriteFile, built with the command's own cross compiler and flags. */
#include <windows.h>

int main(void) {
    static const char line[] = "Hello, world!\r\n";
    DWORD written = 0;
    return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, sizeof line - 1, &written, NULL) &&
                   written == sizeof line - 1
               ? 0
               : 1;
}
