#pragma once
// The preference store: ints and strings by key, kept in one file.
//
// Writes go to memory at once and reach the disk at the end of the frame
// (Flush), at most once per frame, by atomic replacement: the new content is
// written to a temporary file and flushed to disk, the current file becomes
// the backup, the temporary file is renamed over it and the folder is
// flushed. A kill at any moment therefore leaves either the new file or,
// while the new one is not yet in place, the backup of the frame before.
// A damaged file is never overwritten: it is set aside under a new name and
// the backup is used; the log says so once.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace engine {

class Prefs {
public:
    using LogFn = std::function<void(std::string_view)>;
    using WriteFn = std::function<void(const std::string& key, const nlohmann::json& value)>;

    // An empty `dir` keeps the store in memory only.
    Prefs(std::filesystem::path dir, LogFn log, WriteFn onWrite);

    int GetInt(const std::string& key, int defaultValue = 0) const;
    void SetInt(const std::string& key, int value);
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;

    // Writes the file if anything changed since the last flush.
    void Flush();
    bool dirty() const { return dirty_; }
    // Every stored key and value, as a JSON object.
    nlohmann::json Values() const;

    static constexpr const char* kFileName = "prefs.json";
    static constexpr const char* kBackupName = "prefs.json.bak";
    static constexpr const char* kTempName = "prefs.json.tmp";

private:
    using Value = std::variant<int, std::string>;
    void Load();
    // Reads one store file; false when it is unreadable or damaged.
    bool ReadFile(const std::filesystem::path& file, std::map<std::string, Value>& out) const;
    void SetAside(const std::filesystem::path& file);
    bool WriteAtomically(const std::string& content);

    std::filesystem::path dir_;
    LogFn log_;
    WriteFn onWrite_;
    std::map<std::string, Value> values_;
    bool dirty_ = false;
    bool writeFailedLogged_ = false;
};

}  // namespace engine
