/* The anchor of "orvlogon /?": the least a program can do that prints a line, one exec and one
   write. Built with the command's own compiler and flags. */
#include <unistd.h>

int main(void) {
    static const char line[] = "Hello, world!\n";
    return write(1, line, sizeof line - 1) == (ssize_t)(sizeof line - 1) ? 0 : 1;
}
