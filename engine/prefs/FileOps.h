#pragma once
// The file operations of the preference store, in one place: every call the
// store makes on its data folder goes through here. By default they are the
// POSIX calls. A test puts in a subclass whose Before makes the Nth call
// fail, and the headless runner's kill test one that stops the process at the
// Nth call (see docs/automation.md).

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace engine {

class FileOps {
public:
    enum class Op { MakeDir, Open, Stat, Read, Write, Sync, Close, Rename };

    virtual ~FileOps() = default;

    // Runs before every operation. Returns 0 to let it run, or an errno value
    // for it to fail with at once. For a Read or a Write it may lower `size`:
    // the call then moves at most that many bytes (0: none).
    virtual int Before(Op op, size_t& size) {
        (void)op;
        (void)size;
        return 0;
    }

    // Each returns what its POSIX call returns, with errno set on failure.
    int MakeDir(const char* path, mode_t mode);
    int Open(const char* path, int flags, mode_t mode = 0);
    int Stat(int fd, struct stat& st);
    ssize_t Read(int fd, void* buffer, size_t size);
    ssize_t Write(int fd, const void* data, size_t size);
    int Sync(int fd);
    // The descriptor is closed even when this reports an error.
    int Close(int fd);
    int Rename(const char* from, const char* to);
    // A rename that never replaces: fails with EEXIST when `to` is there
    // (renameat2 with RENAME_NOREPLACE, or link and unlink where the file
    // system has no such rename; under emscripten, a look at `to` first).
    int RenameNoReplace(const char* from, const char* to);

    // The operations new stores use: these unless `ops` (not null) is put in.
    static FileOps& Current();
    static void SetCurrent(FileOps* ops);
};

}  // namespace engine
