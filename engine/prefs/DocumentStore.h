#pragma once
// Documents kept in the data folder, one JSON file per name, as lasting as
// the preference store (engine/prefs/Prefs.h): a Put goes to memory at once
// and reaches the disk at the end of the frame (Flush) by atomic replacement
// (NAME.tmp written and flushed, the current file made NAME.bak, the temporary
// file renamed over it, the folder flushed). A kill at any moment leaves the
// new file or, between the two renames, the backup of the frame before.
//
// A file that is not a regular file, larger than kMaxFileBytes, not JSON, not
// an object of this store's format or refused by the reader's check is
// damaged: it is set aside (NAME.damaged-N, never over another), the backup is
// used if it is good, and one line names the file and what is wrong. Only that
// document is touched: every other document and the preference store are left
// as they are. A file that exists but cannot be read is left in place, and
// that document is not written until the next start.
//
// The file operations are FileOps::Current() at each call.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/prefs/StoreFiles.h"

#include "engine/prefs/Durability.h"

namespace engine {

class DocumentStore {
public:
    using LogFn = std::function<void(std::string_view)>;
    // Empty when `content` (the document's "content" member) is good, else
    // what is wrong with it.
    using Check = std::function<std::string(const nlohmann::json& content)>;

    // An empty `dir` keeps the documents in memory only. `log` hears of files
    // that cannot be read or written, `onDamage` of a damaged one set aside
    // (without it, `log` does).
    DocumentStore(std::filesystem::path dir, LogFn log, LogFn onDamage = nullptr, Durability* durability = nullptr);

    // The document NAME (a file name: letters, digits, '-', '_', '.'), read
    // from its file the first time it is asked for; null when there is none.
    // `check` judges the content of a file read.
    const nlohmann::json& Get(const std::string& name, const Check& check);
    // Replaces the document; it reaches the disk at the next Flush.
    void Put(const std::string& name, nlohmann::json content);
    // Writes every document changed since the last flush.
    void Flush();
    bool dirty() const;
    // A name the store takes: a plain file name of at most 100 characters.
    static bool ValidName(const std::string& name);

    static constexpr const char* kFormat = "document";
    static constexpr size_t kMaxFileBytes = size_t{16} << 20;

private:
    struct Doc {
        nlohmann::json content;
        bool loaded = false;
        bool dirty = false;
        bool readOnly = false;
        bool failLogged = false;
    };
    using Read = store_files::Read;
    Read ReadFile(const std::filesystem::path& file, const Check& check, nlohmann::json& out, std::string& why) const;
    void Load(const std::string& name, Doc& doc, const Check& check);

    std::filesystem::path dir_;
    LogFn log_;
    LogFn onDamage_;
    Durability* durability_ = nullptr;
    std::map<std::string, Doc> docs_;
    // Seen by the answers of copies to lasting storage: whether the store is
    // still there.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool copyFailedLogged_ = false;
};

}  // namespace engine
