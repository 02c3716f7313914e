/* A shared library that holds one function and nothing else: the floor program linked to it shows
   what loading any second library costs at start, whatever is in it. */
int bench_empty_library(void);

int bench_empty_library(void) { return 0; }
