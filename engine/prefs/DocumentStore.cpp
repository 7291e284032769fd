#include "engine/prefs/DocumentStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/prefs/FileOps.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
constexpr int kMaxStalls = 16;

FileOps& ops() { return FileOps::Current(); }

std::string Failed(const char* what, const fs::path& file, int error) {
    return std::string(what) + " " + file.filename().string() + ": " + std::strerror(error);
}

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

int MakeDirs(const fs::path& dir) {
    if (ops().MakeDir(dir.c_str(), 0755) == 0 || errno == EEXIST) return 0;
    if (errno != ENOENT || !dir.has_parent_path() || dir.parent_path() == dir) return -1;
    if (MakeDirs(dir.parent_path()) != 0) return -1;
    if (ops().MakeDir(dir.c_str(), 0755) == 0 || errno == EEXIST) return 0;
    return -1;
}

const nlohmann::json kNone;
}  // namespace

DocumentStore::DocumentStore(fs::path dir, LogFn log, LogFn onDamage, Durability* durability)
    : dir_(std::move(dir)), log_(std::move(log)), onDamage_(onDamage ? std::move(onDamage) : log_), durability_(durability) {}

bool DocumentStore::ValidName(const std::string& name) {
    if (name.empty() || name.size() > 100 || name[0] == '.') return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

bool DocumentStore::dirty() const {
    for (const auto& [name, doc] : docs_) {
        if (doc.dirty) return true;
    }
    return false;
}

DocumentStore::Read DocumentStore::ReadFile(const fs::path& file, const Check& check, nlohmann::json& out,
                                            std::string& why) const {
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
    const std::string tooLarge = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
    if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
        why = S_ISREG(st.st_mode) ? tooLarge : "not a regular file";
        ops().Close(fd);
        return Read::kDamaged;
    }
    std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
    size_t done = 0;
    int stalls = 0;
    while (true) {
        if (done == text.size()) text.resize(std::min(text.size() * 2, kMaxFileBytes + 1));
        if (done > kMaxFileBytes) {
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
    ops().Close(fd);
    text.resize(done);
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        why = "not JSON";
    } else if (!j.is_object()) {
        why = "not a JSON object";
    } else if (!j.contains("format") || j["format"] != kFormat) {
        why = "\"format\" is not \"" + std::string(kFormat) + "\"";
    } else if (!j.contains("content")) {
        why = "no \"content\"";
    } else if (check) {
        why = check(j["content"]);
    }
    if (!why.empty()) return Read::kDamaged;
    out = j["content"];
    return Read::kGood;
}

bool DocumentStore::SetAside(const fs::path& file, std::string& said) const {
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

void DocumentStore::Load(const std::string& name, Doc& doc, const Check& check) {
    doc.loaded = true;
    if (dir_.empty()) return;
    const fs::path main = dir_ / (name + ".json");
    const fs::path backup = dir_ / (name + ".json.bak");
    std::vector<std::string> said;
    bool damaged = false;
    const auto setAside = [&](const fs::path& file, const std::string& why) {
        damaged = true;
        std::string where;
        if (!SetAside(file, where)) doc.readOnly = true;
        said.push_back(file.filename().string() + " is damaged (" + why + "); " + where);
    };
    std::string why;
    switch (ReadFile(main, check, doc.content, why)) {
        case Read::kGood: return;
        case Read::kAbsent: break;
        case Read::kDamaged: setAside(main, why); break;
        case Read::kUnreadable:
            said.push_back(why);
            doc.readOnly = true;
            break;
    }
    why.clear();
    switch (ReadFile(backup, check, doc.content, why)) {
        case Read::kGood:
            // The good copy goes back in place at the next flush.
            doc.dirty = true;
            if (!said.empty()) said.push_back("using the last good copy " + backup.filename().string());
            break;
        case Read::kAbsent:
            if (!said.empty()) said.push_back("no good copy left, starting empty");
            break;
        case Read::kDamaged:
            setAside(backup, why);
            said.push_back("no good copy left, starting empty");
            break;
        case Read::kUnreadable:
            said.push_back(why);
            doc.readOnly = true;
            break;
    }
    const LogFn& to = damaged ? onDamage_ : log_;
    if (said.empty() || !to) return;
    if (doc.readOnly) said.push_back("it is not saved until the next start");
    std::string line = "Saved document " + (dir_ / (name + ".json")).string() + ": ";
    for (size_t i = 0; i < said.size(); ++i) line += (i == 0 ? "" : "; ") + said[i];
    to(line);
}

const nlohmann::json& DocumentStore::Get(const std::string& name, const Check& check) {
    if (!ValidName(name)) return kNone;
    Doc& doc = docs_[name];
    if (!doc.loaded) Load(name, doc, check);
    return doc.content;
}

void DocumentStore::Put(const std::string& name, nlohmann::json content) {
    if (!ValidName(name)) return;
    Doc& doc = docs_[name];
    // A document put before it was read replaces what the file held.
    doc.loaded = true;
    doc.content = std::move(content);
    doc.dirty = true;
}

std::string DocumentStore::WriteAtomically(const std::string& name, const std::string& text) const {
    const fs::path main = dir_ / (name + ".json");
    const fs::path backup = dir_ / (name + ".json.bak");
    const fs::path temp = dir_ / (name + ".json.tmp");
    if (MakeDirs(dir_) != 0) return Failed("cannot make the folder", dir_, errno);
    const int fd = ops().Open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return Failed("cannot create", temp, errno);
    std::string failed = WriteAll(fd, text, temp);
    if (failed.empty() && SyncRetrying(fd) != 0) failed = Failed("flushing", temp, errno);
    if (ops().Close(fd) != 0 && failed.empty()) failed = Failed("closing", temp, errno);
    if (!failed.empty()) return failed;
    if (ops().Rename(main.c_str(), backup.c_str()) != 0 && errno != ENOENT) return Failed("renaming", main, errno);
    if (ops().Rename(temp.c_str(), main.c_str()) != 0) return Failed("renaming", temp, errno);
    const int dirFd = ops().Open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return Failed("cannot open the folder", dir_, errno);
    const bool synced = SyncRetrying(dirFd) == 0;
    const int syncError = errno;
    ops().Close(dirFd);
    if (!synced) return Failed("flushing the folder", dir_, syncError);
    return {};
}

void DocumentStore::Flush() {
    if (dir_.empty()) {
        for (auto& [name, doc] : docs_) doc.dirty = false;
        return;
    }
    std::vector<std::string> written;
    for (auto& [name, doc] : docs_) {
        if (!doc.dirty || doc.readOnly) continue;
        nlohmann::json j;
        j["format"] = kFormat;
        j["content"] = doc.content;
        const std::string text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        const std::string failed = text.size() > kMaxFileBytes ? "larger than 16 MiB" : WriteAtomically(name, text);
        if (failed.empty()) {
            doc.dirty = false;
            doc.failLogged = false;
            written.push_back(name);
            continue;
        }
        if (!doc.failLogged && log_) {
            log_("Saved document: cannot write " + (dir_ / (name + ".json")).string() + ": " + failed);
            doc.failLogged = true;
        }
    }
    if (written.empty() || durability_ == nullptr) return;
    durability_->Persist([this, written, alive = std::weak_ptr<bool>(alive_)](bool ok) {
        if (ok || alive.expired()) return;
        // Not known to last: written and copied again at the next flush.
        for (const std::string& name : written) docs_[name].dirty = true;
        if (!copyFailedLogged_ && log_) {
            log_("Saved document: what was written to " + dir_.string() + " could not be made to last; trying again");
            copyFailedLogged_ = true;
        }
    });
}

}  // namespace engine
