/* Not an anchor: the C hello world that writes as the usage text does, sixteen lines and six empty
   ones, each with a call of its own (the command flushes after each text and each line end). It
   shows how much of the command's run those writes are. */
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

static int put(const char* text, unsigned long size) {
#ifdef _WIN32
    DWORD written = 0;
    return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, size, &written, NULL) &&
           written == size;
#else
    return write(1, text, size) == (ssize_t)size;
#endif
}

int main(void) {
#ifdef _WIN32
    static const char line[] =
        "Hello, world: a line about as long as a line of the usage text.\r\n";
    static const char empty[] = "\r\n";
#else
    static const char line[] = "Hello, world: a line about as long as a line of the usage text.\n";
    static const char empty[] = "\n";
#endif
    /* The last line of each of the six groups is followed by an empty line. */
    static const int groupEnds[] = {0, 1, 8, 9, 12, 15};
    int ok = 1, group = 0;
    for (int i = 0; i < 16; ++i) {
        ok &= put(line, sizeof line - 1);
        if (group < 6 && groupEnds[group] == i) {
            ok &= put(empty, sizeof empty - 1);
            ++group;
        }
    }
    return ok ? 0 : 1;
}
