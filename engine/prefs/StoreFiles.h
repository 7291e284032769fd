#pragma once
// The file work both stores of the data folder share (the preference store,
// engine/prefs/Prefs.h, and the saved documents, engine/prefs/DocumentStore.h):
// reading a JSON file without following links or waiting on a pipe, writing
// one by atomic replacement with the last good copy kept, and setting a
// damaged file aside. Every call goes through FileOps::Current(), so that the
// tests can fail any of them.

#include <cstddef>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace engine::store_files {

// How a read of a store's file went.
enum class Read {
    kGood,
    // There is no such file.
    kAbsent,
    // The file is there and not a store's: not a regular file, too large,
    // not JSON or not a JSON object (or, the caller's judgement, not what
    // the store writes).
    kDamaged,
    // It could not be read; it may well be good.
    kUnreadable,
};

// "WHAT NAME: the error's text" (the file's name only).
std::string Failed(const char* what, const std::filesystem::path& file, int error);

// The JSON object `file` holds (at most `maxBytes`), in `out`; otherwise why
// not, in `why` (emptied first).
Read ReadObject(const std::filesystem::path& file, size_t maxBytes, nlohmann::json& out, std::string& why);

// Writes `content` to `main` in `dir` (made if missing) through `temp`,
// flushed, then renamed over it, the old `main` kept as `backup`, and the
// folder flushed. Empty when all of it was done, else what failed. A kill
// at any point leaves `main` or `backup` holding a whole earlier state.
std::string WriteAtomically(const std::filesystem::path& dir, const std::filesystem::path& main,
                            const std::filesystem::path& backup, const std::filesystem::path& temp,
                            const std::string& content);

// Renames `file` to FILE.damaged-N, N the first number free; `said` tells
// where it went, or why it could not go.
bool SetAside(const std::filesystem::path& file, std::string& said);

}  // namespace engine::store_files
