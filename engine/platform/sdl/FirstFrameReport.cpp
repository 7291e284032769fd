/*
 * Reads the clock before the environment lookup and the file work, so neither adds to the reported
 * time.
 */
#include "engine/platform/sdl/FirstFrameReport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace engine {

void ReportFirstFramePresented() {
    static bool reported = false;
    if (reported) return;
    // Set before anything can fail, so a failed open is not retried on later frames.
    reported = true;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* path = std::getenv(kFirstFrameFileVariable);
    if (path == nullptr || *path == '\0') return;
    const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    char line[64] = {};
    // Prefix 22, number at most 20, newline 1: 43 characters fit, so n is the whole line's length.
    const int n = std::snprintf(line, sizeof line, "%s%lld\n", kFirstFramePrefix, ns);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // One short write; a benchmark that finds no whole line says so.
    [[maybe_unused]] const ssize_t written = ::write(fd, line, static_cast<size_t>(n));
    ::close(fd);
}

}  // namespace engine
