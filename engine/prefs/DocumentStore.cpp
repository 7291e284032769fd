/*
 * Keeps named JSON documents in a map, each read from disk on its first Get and written back by
 * Flush. Load tries the main file, then the backup, and leaves its outcome in two flags: dirty
 * asks Flush for a write, readOnly forbids one for as long as the store lives. Names written in
 * one flush share a single Persist call, whose failure marks them dirty again.
 */
#include "engine/prefs/DocumentStore.h"

#include <vector>

namespace engine {

namespace fs = std::filesystem;

namespace {
// Static, so the reference Get returns for a refused name stays valid.
const nlohmann::json kNone;
}  // namespace

// log_ is declared before onDamage_, so it is already filled when onDamage_ copies it.
DocumentStore::DocumentStore(fs::path dir, LogFn log, LogFn onDamage, Durability* durability)
    : dir_(std::move(dir)), log_(std::move(log)), onDamage_(onDamage ? std::move(onDamage) : log_), durability_(durability) {}

// With no slash and no leading dot, a name cannot leave the folder: "a.b" passes, "../a" and "a/b"
// do not.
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
    nlohmann::json j;
    const Read read = store_files::ReadObject(file, kMaxFileBytes, j, why);
    if (read != Read::kGood) return read;
    if (!j.contains("format") || j["format"] != kFormat) {
        why = "\"format\" is not \"" + std::string(kFormat) + "\"";
    } else if (!j.contains("content")) {
        why = "no \"content\"";
    } else if (check) {
        why = check(j["content"]);
    }
    // The reason doubles as the verdict, so `why` must come in empty; `out` is touched only by a
    // good file.
    if (!why.empty()) return Read::kDamaged;
    out = j["content"];
    return Read::kGood;
}

// Marked loaded before reading, so whatever the outcome the files are tried once.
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
        // A damaged file that could not be moved away must not be written over by Flush.
        if (!store_files::SetAside(file, where)) doc.readOnly = true;
        said.push_back(file.filename().string() + " is damaged (" + why + "); " + where);
    };
    std::string why;
    switch (ReadFile(main, check, doc.content, why)) {
        case Read::kGood: return;
        case Read::kAbsent: break;
        case Read::kDamaged: setAside(main, why); break;
        case Read::kUnreadable:
            said.push_back(why);
            // The file may be good, so it is kept even if the backup is used meanwhile.
            doc.readOnly = true;
            break;
    }
    // A reason left from the main file could make a good backup count as damaged.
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
    // Nothing is said on a first start, nor when only a good backup was found.
    if (said.empty() || !to) return;
    if (doc.readOnly) said.push_back("it is not saved until the next start");
    std::string line = "Saved document " + (dir_ / (name + ".json")).string() + ": ";
    for (size_t i = 0; i < said.size(); ++i) line += (i == 0 ? "" : "; ") + said[i];
    to(line);
}

// `check` runs only when this call loads the file, not on content from Put. Map nodes do not move,
// so the reference outlives the adding of other documents, but a later Put changes what it shows.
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

void DocumentStore::Flush() {
    if (dir_.empty()) {
        // In memory only there is nothing to write, so dirty() must not stay true.
        for (auto& [name, doc] : docs_) doc.dirty = false;
        return;
    }
    std::vector<std::string> written;
    for (auto& [name, doc] : docs_) {
        if (!doc.dirty || doc.readOnly) continue;
        nlohmann::json j;
        j["format"] = kFormat;
        j["content"] = doc.content;
        // Bytes that are not valid UTF-8 are replaced; by default dump would throw on them.
        const std::string text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        // The limit is the one used for reading, so what is written can load again: 16 << 20 is
        // 16777216 bytes, newline included.
        const std::string failed =
            text.size() > kMaxFileBytes ? "larger than 16 MiB"
                                        : store_files::WriteAtomically(dir_, dir_ / (name + ".json"),
                                                                       dir_ / (name + ".json.bak"),
                                                                       dir_ / (name + ".json.tmp"), text);
        if (failed.empty()) {
            doc.dirty = false;
            doc.failLogged = false;
            written.push_back(name);
            continue;
        }
        // The document stays dirty and is tried at each flush, but a run of failures is logged
        // once; the others are still written.
        if (!doc.failLogged && log_) {
            log_("Saved document: cannot write " + (dir_ / (name + ".json")).string() + ": " + failed);
            doc.failLogged = true;
        }
    }
    if (written.empty() || durability_ == nullptr) return;
    // The answer may come before Persist returns or after the store is gone, so it holds its own
    // copy of the names and checks `alive` before using `this`.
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
