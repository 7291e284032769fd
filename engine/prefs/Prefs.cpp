#include "engine/prefs/Prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;

namespace {
constexpr const char* kFormat = "prefs";
constexpr int kVersion = 1;

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool SyncDir(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
}  // namespace

Prefs::Prefs(fs::path dir, LogFn log, WriteFn onWrite)
    : dir_(std::move(dir)), log_(std::move(log)), onWrite_(std::move(onWrite)) {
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

bool Prefs::ReadFile(const fs::path& file, std::map<std::string, Value>& out) const {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    // The store always writes valid UTF-8 (see Flush), so a file that does not
    // parse was damaged outside the game.
    nlohmann::json j = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    if (j.value("format", "") != kFormat || !j.contains("values") || !j["values"].is_object()) return false;
    std::map<std::string, Value> values;
    for (auto it = j["values"].begin(); it != j["values"].end(); ++it) {
        const nlohmann::json& v = it.value();
        if (v.is_number_integer()) {
            const auto n = v.get<int64_t>();
            if (n < INT32_MIN || n > INT32_MAX) return false;
            values[it.key()] = static_cast<int>(n);
        } else if (v.is_string()) {
            values[it.key()] = v.get<std::string>();
        } else {
            return false;
        }
    }
    out = std::move(values);
    return true;
}

void Prefs::SetAside(const fs::path& file) {
    std::error_code ec;
    fs::path target;
    for (int n = 1; n < 1000; ++n) {
        target = file;
        target += ".damaged-" + std::to_string(n);
        if (!fs::exists(target, ec)) break;
    }
    fs::rename(file, target, ec);
    if (log_) {
        log_("Preference store " + file.filename().string() + " is damaged; set aside as " +
             target.filename().string() + (ec ? " failed: " + ec.message() : std::string()));
    }
}

void Prefs::Load() {
    const fs::path main = dir_ / kFileName;
    const fs::path backup = dir_ / kBackupName;
    std::error_code ec;
    if (fs::exists(main, ec)) {
        if (ReadFile(main, values_)) return;
        SetAside(main);
        if (fs::exists(backup, ec)) {
            if (ReadFile(backup, values_)) {
                if (log_) log_("Preference store: using the last good copy " + std::string(kBackupName));
                // Put the good copy back in place so that the next start finds it.
                dirty_ = true;
                return;
            }
            SetAside(backup);
        }
        if (log_) log_("Preference store: no good copy left, starting empty");
        return;
    }
    // No main file: either a first start, or a kill between the two renames
    // of a write, when the backup holds the last completed state.
    if (fs::exists(backup, ec)) {
        if (ReadFile(backup, values_)) {
            dirty_ = true;
            return;
        }
        SetAside(backup);
        if (log_) log_("Preference store: no good copy left, starting empty");
    }
}

bool Prefs::WriteAtomically(const std::string& content) {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    const fs::path main = dir_ / kFileName;
    const fs::path backup = dir_ / kBackupName;
    const fs::path temp = dir_ / kTempName;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, content) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) return false;
    // The current file becomes the backup; a failure here (no file yet) is fine.
    if (fs::exists(main, ec) && ::rename(main.c_str(), backup.c_str()) != 0) return false;
    if (::rename(temp.c_str(), main.c_str()) != 0) return false;
    return SyncDir(dir_);
}

void Prefs::Flush() {
    if (!dirty_ || dir_.empty()) return;
    nlohmann::json j;
    j["format"] = kFormat;
    j["version"] = kVersion;
    j["values"] = Values();
    const std::string content = j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (WriteAtomically(content)) {
        dirty_ = false;
        writeFailedLogged_ = false;
        return;
    }
    // Keep the values in memory and try again next frame; say it once.
    if (!writeFailedLogged_ && log_) {
        log_("Preference store: cannot write " + (dir_ / kFileName).string() + ": " + std::strerror(errno));
        writeFailedLogged_ = true;
    }
}

}  // namespace engine
