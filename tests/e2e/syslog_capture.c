/* Loaded with LD_PRELOAD into a run of the command: every message the process gives to syslog(3)
 * is appended to the file named by ORV_SYSLOG_CAPTURE as one line "FACILITY.LEVEL TEXT" (as
 * "auth.err", or numbers for the others), instead of reaching the machine's log. The fortified
 * entry points are caught too. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <syslog.h>
#include <unistd.h>

static void name(char* out, size_t size, int priority) {
    const int facility = priority & LOG_FACMASK, level = LOG_PRI(priority);
    char fac[16], lev[16];
    if (facility == LOG_AUTH)
        snprintf(fac, sizeof fac, "auth");
    else
        snprintf(fac, sizeof fac, "%d", facility >> 3);
    if (level == LOG_ERR)
        snprintf(lev, sizeof lev, "err");
    else
        snprintf(lev, sizeof lev, "%d", level);
    snprintf(out, size, "%s.%s", fac, lev);
}

static void capture(int priority, const char* format, va_list args) {
    const char* path = getenv("ORV_SYSLOG_CAPTURE");
    if (path == NULL) return;
    char text[2048];
    vsnprintf(text, sizeof text, format, args);
    char line[2200];
    char where[40];
    name(where, sizeof where, priority);
    int n = snprintf(line, sizeof line, "%s %s\n", where, text);
    if (n < 0) return;
    if ((size_t)n >= sizeof line) n = (int)sizeof line - 1;
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (write(fd, line, (size_t)n) < 0) { /* nothing more to do in a test shim */
    }
    close(fd);
}

void vsyslog(int priority, const char* format, va_list args) { capture(priority, format, args); }

void syslog(int priority, const char* format, ...) {
    va_list args;
    va_start(args, format);
    capture(priority, format, args);
    va_end(args);
}

void __vsyslog_chk(int priority, int flag, const char* format, va_list args) {
    (void)flag;
    capture(priority, format, args);
}

void __syslog_chk(int priority, int flag, const char* format, ...) {
    (void)flag;
    va_list args;
    va_start(args, format);
    capture(priority, format, args);
    va_end(args);
}
