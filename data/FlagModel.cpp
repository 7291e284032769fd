/*
 * Keeps the keys of set flags in memory as lists and stores them through UserData as
 * comma-separated decimal numbers. A list is loaded on the first SetFlag or GetFlag, and SetFlag
 * writes the whole list back at once. The templates do the loading, storing and changing for both
 * key types.
 */
#include "data/FlagModel.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "data/UserData.h"

namespace game {

namespace {

// One piece of the stored string as a decimal int: an optional sign and
// digits, blanks around them allowed. Anything else does not parse.
bool ParsePiece(std::string_view piece, int& out) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!piece.empty() && blank(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && blank(piece.back())) piece.remove_suffix(1);
    // from_chars takes a leading minus but not a plus, so the plus is removed first.
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return false;
    int value = 0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // For 12x the parse stops before the end of the piece, and a number too large for int sets ec;
    // both are refused.
    if (ec != std::errc{} || end != piece.data() + piece.size()) return false;
    out = value;
    return true;
}

// The numbers of the stored string, in order; unparsable and empty pieces
// are dropped.
template <class K>
std::vector<K> LoadStored() {
    std::vector<K> list;
    const std::string data = UserData::GetFlagModelData();
    size_t start = 0;
    // Store ends each entry with a comma: 3,7, yields 3, then 7, then a last pass with start equal
    // to the size, where comma > start fails and nothing is added.
    while (start <= data.size()) {
        size_t comma = data.find(',', start);
        if (comma == std::string::npos) comma = data.size();
        int value = 0;
        if (comma > start && ParsePiece(std::string_view(data).substr(start, comma - start), value)) {
            list.push_back(static_cast<K>(value));
        }
        start = comma + 1;
    }
    return list;
}

template <class K>
void Store(const std::vector<K>& list) {
    std::string data;
    for (K key : list) {
        data += std::to_string(static_cast<int>(key));
        data += ',';
    }
    UserData::SetFlagModelData(data);
}

// Setting adds the key only when it is absent, so repeated sets do not pile up entries; clearing a
// key that is not there changes nothing.
template <class K>
void Change(std::vector<K>& list, K key, bool flag) {
    const auto it = std::find(list.begin(), list.end(), key);
    if (flag) {
        if (it == list.end()) list.push_back(key);
    } else if (it != list.end()) {
        list.erase(it);
    }
}

}  // namespace

void FlagModel::Initialize() {
    if (isInitialized) return;
    flagList = LoadStored<Key>();
    isInitialized = true;
}

void FlagModel::Save() { Store(flagList); }

void FlagModel::SetFlag(Key key, bool flag) {
    // Loading has to come first: Save writes the whole list, so an unloaded one would replace the
    // stored keys with this one alone.
    Initialize();
    Change(flagList, key, flag);
    Save();
}

bool FlagModel::GetFlag(Key key) {
    Initialize();
    return std::find(flagList.begin(), flagList.end(), key) != flagList.end();
}

void FlagModel::AllDelete() {
    flagList.clear();
    // isInitialized needs no change: a list not loaded yet will read the emptied string and come
    // out empty too.
    UserData::SetFlagModelData("");
}

void FlagModel::ResetStatics() {
    isInitialized = false;
    flagList.clear();
}

void FlagModelMiniGame::Initialize() {
    if (isInitialized) return;
    flagList2 = LoadStored<Key2>();
    isInitialized = true;
}

void FlagModelMiniGame::Save() { Store(flagList2); }

void FlagModelMiniGame::SetFlag(Key2 key, bool flag) {
    Initialize();
    Change(flagList2, key, flag);
    Save();
}

bool FlagModelMiniGame::GetFlag(Key2 key) {
    Initialize();
    return std::find(flagList2.begin(), flagList2.end(), key) != flagList2.end();
}

void FlagModelMiniGame::AllDelete() {
    flagList2.clear();
    UserData::SetFlagModelData("");
}

// Forgets only the copy in memory; the next SetFlag or GetFlag reads the stored string again.
void FlagModelMiniGame::ResetStatics() {
    isInitialized = false;
    flagList2.clear();
}

}  // namespace game
