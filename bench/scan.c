/* Not an anchor: one pass over a machine hive as the listing reads it, mapped whole and walked
   from one '[' to the next, which is the least a reader of the mapped file does to find a key.
   Beside the command it shows how many passes the listing makes.
     bench_scan FILE */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char* argv[]) {
    struct stat st;
    const char *start, *at, *end;
    long brackets = 0;
    int fd;
    if (argc != 2) {
        fputs("usage: bench_scan FILE\n", stderr);
        return 2;
    }
    fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) return 1;
    start = mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (start == MAP_FAILED) return 1;
    end = start + st.st_size;
    for (at = start; (at = memchr(at, '[', (size_t)(end - at))) != NULL; ++at) ++brackets;
    printf("%ld\n", brackets);
    return 0;
}
