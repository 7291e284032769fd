// The preference store loading a prefs.json of fuzzed bytes.
//
// A file it refuses must be set aside whole (kept under another name),
// leaving the store empty: there is no backup here. A file it does not set
// aside is taken, and the store must hold exactly the values of the file (no
// number wrapped, none dropped) and come back equal after it is written and
// read again. Nothing may escape the loader.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/prefs/Prefs.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/JsonMutator.h"

FUZZ_JSON_MUTATOR("format", "prefs", "version", "values", "OpenStage", "MaxStage", "GameClear", "FlagModelData")

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Whether a value the store holds is the value the file gives, compared as
// whole numbers of any width (json's own == takes 2^64-1 for -1).
bool SameValue(const json& held, const json& given) {
    if (given.is_string()) return held.is_string() && held == given;
    if (!held.is_number_integer() || !given.is_number_integer()) return false;
    if (given.is_number_unsigned()) {
        return held.get<int64_t>() >= 0 && static_cast<uint64_t>(held.get<int64_t>()) == given.get<uint64_t>();
    }
    return held.get<int64_t>() == given.get<int64_t>();
}

void CheckTaken(const engine::Prefs& prefs, std::string_view input) {
    const json doc = json::parse(input, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("values") || !doc["values"].is_object()) {
        fuzz::Finding("the store took a file without a values object: " + fuzz::Prefix(input));
    }
    const json held = prefs.Values();
    const json& given = doc["values"];
    if (held.size() != given.size()) {
        fuzz::Finding("the store holds " + std::to_string(held.size()) + " values, the file " +
                      std::to_string(given.size()));
    }
    for (auto it = given.begin(); it != given.end(); ++it) {
        if (!held.contains(it.key()) || !SameValue(held[it.key()], it.value())) {
            fuzz::Finding("the store holds " + (held.contains(it.key()) ? held[it.key()].dump() : "nothing") +
                          " for \"" + fuzz::Prefix(it.key(), 40) + "\", the file " + fuzz::Prefix(it.value().dump()));
        }
    }
}

// Whether a file beside prefs.json holds exactly the input: the store set it aside.
bool SetAside(const fs::path& dir, std::string_view input) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename() != engine::Prefs::kFileName && fuzz::ReadFile(entry.path()) == input) return true;
    }
    return false;
}

// Writes the store (one value stored again, or one added to an empty store)
// and reads it anew: the same values.
void CheckRoundTrip(const fs::path& dir, engine::Prefs& prefs, engine::Prefs::LogFn log) {
    const json held = prefs.Values();
    if (held.empty()) {
        prefs.SetInt("RoundTrip", 1);
    } else if (held.begin()->is_string()) {
        prefs.SetString(held.begin().key(), held.begin()->get<std::string>());
    } else {
        prefs.SetInt(held.begin().key(), held.begin()->get<int>());
    }
    prefs.Flush();
    if (prefs.dirty()) fuzz::Finding("the store could not be written");
    const json written = prefs.Values();
    engine::Prefs again(dir, log, nullptr);
    if (!fs::exists(dir / engine::Prefs::kFileName)) fuzz::Finding("the store refused the file it wrote");
    if (again.Values() != written) {
        fuzz::Finding("written " + fuzz::Prefix(written.dump()) + ", read back " + fuzz::Prefix(again.Values().dump()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path dir = fuzz::ScratchDir() / "store";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string_view input = fuzz::Bytes(data, size);
    fuzz::WriteFile(dir / engine::Prefs::kFileName, input);
    const engine::Prefs::LogFn log = [](std::string_view) {};
    try {
        engine::Prefs prefs(dir, log, nullptr);
        if (SetAside(dir, input)) {
            fuzz::Refused("the store was set aside");
            if (!prefs.Values().empty()) {
                fuzz::Finding("a refused store left values: " + fuzz::Prefix(prefs.Values().dump()));
            }
        } else {
            CheckTaken(prefs, input);
            CheckRoundTrip(dir, prefs, log);
        }
    } catch (const std::exception& e) {
        fuzz::Finding(std::string("an exception escaped the store: ") + e.what());
    }
    return 0;
}
