/* Times a command against its anchor in adjacent pairs, with as little of its own work inside the
   timed span as a program can have: posix_spawn, then waitpid, standard input and output on
   /dev/null, standard error on /dev/null too. The order is swapped from one pair to the next, so
   that a machine that gets busier or quieter weighs on both alike.

     bench_timer OUT RUNS WARMUP COMMAND... -- ANCHOR...

   OUT gets one line per pair: the command's seconds and the anchor's. A run that does not end
   with exit code 0 ends the timer with exit code 1 and says which one. Both run with the
   timer's environment and CPU affinity (pin the timer to pin them). */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static posix_spawn_file_actions_t actions;

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* The seconds one run of ARGV took, or a negative number when it failed. */
static double run(char** argv) {
    pid_t pid;
    int status;
    double start = now();
    if (posix_spawnp(&pid, argv[0], &actions, NULL, argv, environ) != 0) return -1;
    while (waitpid(pid, &status, 0) < 0)
        ;
    double took = now() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

int main(int argc, char* argv[]) {
    if (argc < 7) {
        fputs("usage: bench_timer OUT RUNS WARMUP COMMAND... -- ANCHOR...\n", stderr);
        return 2;
    }
    long runs = strtol(argv[2], NULL, 10), warmup = strtol(argv[3], NULL, 10);
    char** sides[2] = {argv + 4, NULL};
    for (int i = 4; i < argc; ++i)
        if (strcmp(argv[i], "--") == 0) {
            argv[i] = NULL;
            sides[1] = argv + i + 1;
            break;
        }
    if (sides[1] == NULL || sides[0][0] == NULL || sides[1][0] == NULL) {
        fputs("bench_timer: a command and an anchor, parted by --\n", stderr);
        return 2;
    }
    FILE* out = fopen(argv[1], "w");
    if (out == NULL) {
        perror(argv[1]);
        return 2;
    }
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    for (long i = -warmup; i < runs; ++i) {
        int first = (int)(i & 1);
        double took[2];
        took[first] = run(sides[first]);
        took[1 - first] = run(sides[1 - first]);
        for (int s = 0; s < 2; ++s)
            if (took[s] < 0) {
                fprintf(stderr, "bench_timer: %s did not end with exit code 0\n", sides[s][0]);
                return 1;
            }
        if (i >= 0) fprintf(out, "%.9f %.9f\n", took[0], took[1]);
    }
    return fclose(out) == 0 ? 0 : 1;
}
