#pragma once
// The preference store: ints and strings by key, kept in one file.
//
// Writes go to memory at once and reach the disk at the end of the frame
// (Flush), at most once per frame, by atomic replacement: the new content is
// written to a temporary file and flushed to disk, the current file becomes
// the backup, the temporary file is renamed over it and the folder is
// flushed. A kill at any moment therefore leaves either the new file or,
// while the new one is not yet in place, the backup of the frame before.
// A write that fails is said once and tried again in the next frame; the
// values stay in memory.
//
// Only a regular file of at most kMaxFileBytes is read (a real store holds a
// few kilobytes); a link, a pipe, a device, a folder, a larger file, a file
// that is not the store's JSON or holds a value of a wrong type (anything but
// an int that fits or a string) is damaged. A damaged file is never
// overwritten: it is set aside under a new name (prefs.json.damaged-N, the
// first N not taken, by a rename that never replaces; a link is renamed, not
// what it points to), the backup is used, and one line says so. A file that
// exists but cannot be read (an I/O error), or a damaged one that cannot be
// set aside, is left as it is: the store plays on with the backup or empty,
// and writes nothing until the next start, so that the file is found again.
//
// Where the files are copied to lasting storage after they are written (a
// Durability other than the store's own file calls, engine/prefs/Durability.h),
// a flush is complete when that copy says so; a copy that fails has the
// values written and copied again at the next flush.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/prefs/Durability.h"
#include "engine/prefs/FileOps.h"
#include "engine/prefs/StoreFiles.h"

namespace engine {

class Prefs {
public:
    using LogFn = std::function<void(std::string_view)>;
    using WriteFn = std::function<void(const std::string& key, const nlohmann::json& value)>;

    // An empty `dir` keeps the store in memory only. `log` hears of files
    // that cannot be read or written, `onDamage` of a damaged file set aside
    // (without it, `log` does). The file operations are FileOps::Current()
    // at each call. `durability` (not null) makes each write last after the
    // store's file calls; it must outlive the store's last Flush, and may
    // answer after the store is gone.
    Prefs(std::filesystem::path dir, LogFn log, WriteFn onWrite, LogFn onDamage = nullptr,
          Durability* durability = nullptr);

    int GetInt(const std::string& key, int defaultValue = 0) const;
    void SetInt(const std::string& key, int value);
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;

    // Writes the file if anything changed since the last flush.
    void Flush();
    bool dirty() const { return dirty_; }
    // Flushes whose copy to lasting storage has not said it is done.
    int copiesPending() const { return *pending_; }
    // Everything written so far lasts: nothing waits for a flush or a copy.
    bool durable() const { return !dirty_ && !persistDue_ && *pending_ == 0; }
    // Every stored key and value, as a JSON object.
    nlohmann::json Values() const;

    static constexpr const char* kFileName = "prefs.json";
    static constexpr const char* kBackupName = "prefs.json.bak";
    static constexpr const char* kTempName = "prefs.json.tmp";
    // The largest store file read or written (16 MiB).
    static constexpr size_t kMaxFileBytes = size_t{16} << 20;

private:
    using Value = std::variant<int, std::string>;
    using Read = store_files::Read;
    void Load();
    // Reads one store file into `out`; `why` says what is wrong otherwise.
    Read ReadFile(const std::filesystem::path& file, std::map<std::string, Value>& out, std::string& why) const;
    // Asks the durability to make the folder as it is now last.
    void Persist();

    std::filesystem::path dir_;
    LogFn log_;
    WriteFn onWrite_;
    LogFn onDamage_;
    std::map<std::string, Value> values_;
    bool dirty_ = false;
    // Set when a file that is there could not be read or set aside.
    bool readOnly_ = false;
    bool writeFailedLogged_ = false;
    Durability* durability_ = nullptr;
    // Copies asked for and not yet done; shared with their answers, which
    // see through it whether the store is still there.
    std::shared_ptr<int> pending_ = std::make_shared<int>(0);
    // A file set aside at the start: the folder changed without a write.
    bool persistDue_ = false;
    bool copyFailedLogged_ = false;
};

}  // namespace engine
