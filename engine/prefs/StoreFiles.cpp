#include "engine/prefs/StoreFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "engine/prefs/FileOps.h"

namespace engine::store_files {

namespace fs = std::filesystem;

namespace {

// A read or write that moves nothing this many times in a row has failed.
constexpr int kMaxStalls = 16;

FileOps& ops() { return FileOps::Current(); }

// Empty when all of `data` is written, else what failed.
std::string WriteAll(int fd, const std::string& data, const fs::path& file) {
    size_t done = 0;
    int stalls = 0;
    while (done < data.size()) {
        const ssize_t n = ops().Write(fd, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            stalls = 0;
            continue;
        }
        if (n < 0 && errno != EINTR && errno != EAGAIN) return Failed("writing", file, errno);
        if (++stalls == kMaxStalls) return "writing " + file.filename().string() + ": no progress";
    }
    return {};
}

int SyncRetrying(int fd) {
    int r = 0;
    for (int i = 0; i < kMaxStalls; ++i) {
        r = ops().Sync(fd);
        if (r == 0 || errno != EINTR) return r;
    }
    return r;
}

// Makes `dir` and what is missing above it.
int MakeDirs(const fs::path& dir) {
    if (ops().MakeDir(dir.c_str(), 0755) == 0 || errno == EEXIST) return 0;
    if (errno != ENOENT || !dir.has_parent_path() || dir.parent_path() == dir) return -1;
    if (MakeDirs(dir.parent_path()) != 0) return -1;
    if (ops().MakeDir(dir.c_str(), 0755) == 0 || errno == EEXIST) return 0;
    return -1;
}

}  // namespace

std::string Failed(const char* what, const fs::path& file, int error) {
    return std::string(what) + " " + file.filename().string() + ": " + std::strerror(error);
}

Read ReadObject(const fs::path& file, size_t maxBytes, nlohmann::json& out, std::string& why) {
    why.clear();
    // Without following a link, and without waiting for a writer of a pipe.
    const int fd = ops().Open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return Read::kAbsent;
        if (errno == ELOOP || errno == ENXIO || errno == ENODEV) {
            why = "not a regular file";
            return Read::kDamaged;
        }
        why = Failed("cannot read", file, errno);
        return Read::kUnreadable;
    }
    struct stat st {};
    if (ops().Stat(fd, st) != 0) {
        why = Failed("cannot read", file, errno);
        ops().Close(fd);
        return Read::kUnreadable;
    }
    const std::string tooLarge = "larger than " + std::to_string(maxBytes >> 20) + " MiB";
    if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > maxBytes) {
        why = S_ISREG(st.st_mode) ? tooLarge : "not a regular file";
        ops().Close(fd);
        return Read::kDamaged;
    }
    std::string text;
    text.resize(static_cast<size_t>(st.st_size) + 1);
    size_t done = 0;
    int stalls = 0;
    while (true) {
        // Room for one more byte than the limit, to see a file that grew.
        if (done == text.size()) text.resize(std::min(text.size() * 2, maxBytes + 1));
        if (done > maxBytes) {
            why = tooLarge;
            ops().Close(fd);
            return Read::kDamaged;
        }
        const ssize_t n = ops().Read(fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            stalls = 0;
            continue;
        }
        if (n == 0) break;
        if ((errno != EINTR && errno != EAGAIN) || ++stalls == kMaxStalls) {
            why = Failed("cannot read", file, errno);
            ops().Close(fd);
            return Read::kUnreadable;
        }
    }
    // What was read is all there is: an error closing a file only read from
    // loses nothing.
    ops().Close(fd);
    text.resize(done);

    // The stores always write valid UTF-8, so a file that does not parse was
    // damaged outside the game. The parser's message is not quoted: it may
    // hold much of the file.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        why = "not JSON";
        return Read::kDamaged;
    }
    if (!j.is_object()) {
        why = "not a JSON object";
        return Read::kDamaged;
    }
    out = std::move(j);
    return Read::kGood;
}

std::string WriteAtomically(const fs::path& dir, const fs::path& main, const fs::path& backup, const fs::path& temp,
                            const std::string& content) {
    if (MakeDirs(dir) != 0) return Failed("cannot make the folder", dir, errno);
    // Never through a link that someone put there.
    const int fd = ops().Open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return Failed("cannot create", temp, errno);
    std::string failed = WriteAll(fd, content, temp);
    if (failed.empty() && SyncRetrying(fd) != 0) failed = Failed("flushing", temp, errno);
    // Closing may report a write that did not reach the disk.
    if (ops().Close(fd) != 0 && failed.empty()) failed = Failed("closing", temp, errno);
    if (!failed.empty()) return failed;
    // The current file becomes the backup; there is none after a first start
    // or a kill between these two renames.
    if (ops().Rename(main.c_str(), backup.c_str()) != 0 && errno != ENOENT) return Failed("renaming", main, errno);
    if (ops().Rename(temp.c_str(), main.c_str()) != 0) return Failed("renaming", temp, errno);
    const int dirFd = ops().Open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return Failed("cannot open the folder", dir, errno);
    const bool synced = SyncRetrying(dirFd) == 0;
    const int syncError = errno;
    ops().Close(dirFd);
    if (!synced) return Failed("flushing the folder", dir, syncError);
    return {};
}

bool SetAside(const fs::path& file, std::string& said) {
    for (unsigned n = 1; n <= 1000000; ++n) {
        const fs::path target = fs::path(file) += ".damaged-" + std::to_string(n);
        if (ops().RenameNoReplace(file.c_str(), target.c_str()) == 0) {
            said = "set aside as " + target.filename().string();
            return true;
        }
        if (errno != EEXIST) {
            said = "cannot set it aside: " + std::string(std::strerror(errno));
            return false;
        }
    }
    said = "cannot set it aside: every name is taken";
    return false;
}

}  // namespace engine::store_files
