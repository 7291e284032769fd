#include "engine/prefs/Prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace engine {

namespace fs = std::filesystem;

// ------------------------------------------------------------ file operations

namespace {
FileOps g_posix;
FileOps* g_current = nullptr;
}  // namespace

FileOps& FileOps::Current() { return g_current != nullptr ? *g_current : g_posix; }

void FileOps::SetCurrent(FileOps* ops) { g_current = ops; }

#define NEKONAZO_BEFORE(op, size)            \
    if (const int e = Before(op, size); e) { \
        errno = e;                           \
        return -1;                           \
    }

int FileOps::MakeDir(const char* path, mode_t mode) {
    size_t none = 0;
    NEKONAZO_BEFORE(Op::MakeDir, none);
    return ::mkdir(path, mode);
}

int FileOps::Open(const char* path, int flags, mode_t mode) {
    size_t none = 0;
    NEKONAZO_BEFORE(Op::Open, none);
    return ::open(path, flags, mode);
}

int FileOps::Stat(int fd, struct stat& st) {
    size_t none = 0;
    NEKONAZO_BEFORE(Op::Stat, none);
    return ::fstat(fd, &st);
}

ssize_t FileOps::Read(int fd, void* buffer, size_t size) {
    NEKONAZO_BEFORE(Op::Read, size);
    return size == 0 ? 0 : ::read(fd, buffer, size);
}

ssize_t FileOps::Write(int fd, const void* data, size_t size) {
    NEKONAZO_BEFORE(Op::Write, size);
    return size == 0 ? 0 : ::write(fd, data, size);
}

int FileOps::Sync(int fd) {
    size_t none = 0;
    NEKONAZO_BEFORE(Op::Sync, none);
    return ::fsync(fd);
}

int FileOps::Close(int fd) {
    size_t none = 0;
    if (const int e = Before(Op::Close, none); e) {
        ::close(fd);
        errno = e;
        return -1;
    }
    return ::close(fd);
}

int FileOps::Rename(const char* from, const char* to) {
    size_t none = 0;
    NEKONAZO_BEFORE(Op::Rename, none);
    return ::rename(from, to);
}

int FileOps::RenameNoReplace(const char* from, const char* to) {
    size_t none = 0;
    NEKONAZO_BEFORE(Op::Rename, none);
#ifdef __EMSCRIPTEN__
    // emscripten's file systems have neither this rename nor hard links. The
    // program is alone in its folder there: a name free now is free at the
    // rename.
    struct stat st {};
    if (::lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT) return -1;
    return ::rename(from, to);
#else
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
    // A file system without the no-replace rename: a new link fails where
    // `to` is taken, then the old name goes.
    if (::link(from, to) != 0) return -1;
    if (::unlink(from) != 0) {
        const int e = errno;
        ::unlink(to);
        errno = e;
        return -1;
    }
    return 0;
#endif
}

#undef NEKONAZO_BEFORE

// ------------------------------------------------------------ the store

namespace {
constexpr const char* kFormat = "prefs";
constexpr int kVersion = 1;

std::string Name(const fs::path& file) { return file.filename().string(); }

// A key as a message quotes it: its first bytes, cut where a character
// starts.
std::string Quote(const std::string& key) {
    constexpr size_t kMax = 40;
    if (key.size() <= kMax) return "\"" + key + "\"";
    size_t cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(key[cut]) & 0xC0) == 0x80) --cut;
    return "\"" + key.substr(0, cut) + "...\"";
}

}  // namespace

Prefs::Prefs(fs::path dir, LogFn log, WriteFn onWrite, LogFn onDamage, Durability* durability)
    : dir_(std::move(dir)),
      log_(std::move(log)),
      onWrite_(std::move(onWrite)),
      onDamage_(onDamage ? std::move(onDamage) : log_),
      durability_(durability) {
    if (!dir_.empty()) Load();
}

int Prefs::GetInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (const int* v = std::get_if<int>(&it->second)) return *v;
    return defaultValue;
}

void Prefs::SetInt(const std::string& key, int value) {
    values_[key] = value;
    dirty_ = true;
    if (onWrite_) onWrite_(key, value);
}

std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
    return defaultValue;
}

void Prefs::SetString(const std::string& key, const std::string& value) {
    values_[key] = value;
    dirty_ = true;
    if (onWrite_) onWrite_(key, value);
}

bool Prefs::HasKey(const std::string& key) const { return values_.count(key) != 0; }

nlohmann::json Prefs::Values() const {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [k, v] : values_) {
        if (const int* i = std::get_if<int>(&v)) {
            out[k] = *i;
        } else {
            out[k] = std::get<std::string>(v);
        }
    }
    return out;
}

Prefs::Read Prefs::ReadFile(const fs::path& file, std::map<std::string, Value>& out, std::string& why) const {
    nlohmann::json j;
    const Read read = store_files::ReadObject(file, kMaxFileBytes, j, why);
    if (read != Read::kGood) return read;
    if (!j.contains("format") || !j["format"].is_string() || j["format"].get_ref<const std::string&>() != kFormat) {
        why = "\"format\" is not \"prefs\"";
    } else if (j.contains("version") && !j["version"].is_number_integer()) {
        why = "\"version\" is not a whole number";
    } else if (!j.contains("values") || !j["values"].is_object()) {
        why = "\"values\" is not an object";
    }
    if (!why.empty()) return Read::kDamaged;
    std::map<std::string, Value> values;
    for (auto it = j["values"].begin(); it != j["values"].end(); ++it) {
        const nlohmann::json& v = it.value();
        if (v.is_string()) {
            values[it.key()] = v.get<std::string>();
            continue;
        }
        // Whole numbers above INT64_MAX are kept unsigned, and must not be
        // read as signed; a number with a point or an exponent is not an int.
        bool fits = false;
        if (v.is_number_unsigned()) {
            fits = v.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX);
        } else if (v.is_number_integer()) {
            const auto n = v.get<int64_t>();
            fits = n >= INT32_MIN && n <= INT32_MAX;
        } else {
            why = "the value of " + Quote(it.key()) + " is not an int or a string";
            return Read::kDamaged;
        }
        if (!fits) {
            why = "the value of " + Quote(it.key()) + " does not fit an int";
            return Read::kDamaged;
        }
        values[it.key()] = static_cast<int>(v.get<int64_t>());
    }
    out = std::move(values);
    return Read::kGood;
}

void Prefs::Load() {
    const fs::path main = dir_ / kFileName;
    const fs::path backup = dir_ / kBackupName;
    // What happened is said in one line at the end.
    std::vector<std::string> said;
    bool damaged = false;
    bool damageFirst = false;
    const auto setAside = [&](const fs::path& file, const std::string& why) {
        damaged = true;
        damageFirst = damageFirst || said.empty();
        std::string where;
        // A damaged file left in place would be written over: then nothing is
        // written this time.
        if (!store_files::SetAside(file, where)) {
            readOnly_ = true;
        } else {
            persistDue_ = true;
        }
        said.push_back(Name(file) + " is damaged (" + why + "); " + where);
    };

    std::string why;
    switch (ReadFile(main, values_, why)) {
        case Read::kGood:
            return;
        case Read::kAbsent:
            // Either a first start, or a kill between the two renames of a
            // write, when the backup holds the last completed state.
            break;
        case Read::kDamaged:
            setAside(main, why);
            break;
        case Read::kUnreadable:
            // The file may well be good: it must be there at the next start,
            // so nothing is written over it.
            said.push_back(why);
            readOnly_ = true;
            break;
    }
    switch (ReadFile(backup, values_, why)) {
        case Read::kGood:
            // Put the good copy back in place so that the next start finds it.
            dirty_ = true;
            if (!said.empty()) said.push_back("using the last good copy " + std::string(kBackupName));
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
            said.push_back("starting empty");
            readOnly_ = true;
            break;
    }
    if (said.empty()) return;
    if (readOnly_) said.push_back("nothing is saved until the next start");
    std::string line = "Preference store";
    line += damageFirst ? " " : ": ";
    for (size_t i = 0; i < said.size(); ++i) line += (i == 0 ? "" : "; ") + said[i];
    const LogFn& to = damaged ? onDamage_ : log_;
    if (to) to(line);
}

void Prefs::Persist() {
    persistDue_ = false;
    if (durability_ == nullptr) return;
    ++*pending_;
    durability_->Persist([this, alive = std::weak_ptr<int>(pending_)](bool ok) {
        if (alive.expired()) return;
        --*pending_;
        if (ok) {
            copyFailedLogged_ = false;
            return;
        }
        // Not known to last: written and copied again at the next flush.
        dirty_ = true;
        if (!copyFailedLogged_ && log_) {
            log_("Preference store: what was written to " + (dir_ / kFileName).string() +
                 " could not be made to last; trying again");
            copyFailedLogged_ = true;
        }
    });
}

void Prefs::Flush() {
    if (dir_.empty() || readOnly_) return;
    if (!dirty_) {
        // A damaged file set aside at the start is copied as set aside.
        if (persistDue_) Persist();
        return;
    }
    nlohmann::json j;
    j["format"] = kFormat;
    j["version"] = kVersion;
    j["values"] = Values();
    const std::string content = j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // What is written must load again.
    std::string failed = content.size() > kMaxFileBytes
                             ? "the store would be larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB"
                             : store_files::WriteAtomically(dir_, dir_ / kFileName, dir_ / kBackupName,
                                                                            dir_ / kTempName, content);
    if (failed.empty()) {
        dirty_ = false;
        writeFailedLogged_ = false;
        Persist();
        return;
    }
    // Keep the values in memory and try again next frame; say it once.
    if (!writeFailedLogged_ && log_) {
        log_("Preference store: cannot write " + (dir_ / kFileName).string() + ": " + failed);
        writeFailedLogged_ = true;
    }
}

}  // namespace engine
