// Standard streams that a parent left closed (cron, a daemon, `cmd <&- >&-`).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Until then the next file or
// pipe the process opens takes that number: a pipe to GnuPG or git on descriptor 0 or 1 is then
// also the child's standard input or output, which ruins the exchange, and a text meant for
// standard error would go into whatever file took descriptor 2. Cheap when all are open.
inline void openClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number: `fd` itself, since those below it are open by now.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}
