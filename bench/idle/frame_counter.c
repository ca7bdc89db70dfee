// Preloaded into the launcher by bench/idle_cpu.sh: counts the frames it shows (its buffer
// swaps) and keeps "seconds count" of the latest one in the file $QLM_FRAME_COUNT, rewritten
// at most ten times a second, so that a phase's frame rate is two readings apart.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

void SDL_GL_SwapWindow(void* window) {
    static void (*real)(void*);
    static long frames;
    static double written = -1;
    static int out = -2;
    if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    real(window);
    ++frames;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    double seconds = (double)now.tv_sec + (double)now.tv_nsec / 1e9;
    if (seconds - written < 0.1) return;
    written = seconds;
    if (out == -2) {
        const char* path = getenv("QLM_FRAME_COUNT");
        out = path ? open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644) : -1;
    }
    if (out < 0) return;
    char line[64];
    int n = snprintf(line, sizeof line, "%.6f %ld\n", seconds, frames);
    if (n <= 0 || pwrite(out, line, (size_t)n, 0) != n || ftruncate(out, n) != 0) out = -1;
}
