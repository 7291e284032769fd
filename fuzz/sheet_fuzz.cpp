// The sprite-sheet index (NAME.sheet.json) read from fuzzed bytes.
//
// A SceneError is a clean refusal. A sheet it takes must hold exactly the
// numbers of the file (none wrapped), one image or its list of pages, and
// every slice must lie inside the image of its page, checked here in 64 bits.
// Nothing else may escape the reader.

#include <cstdint>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/Registry.h"
#include "engine/scene/Resources.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/JsonMutator.h"

FUZZ_JSON_MUTATOR("image", "width", "height", "sprites", "pages", "page", "name", "x", "y", "w", "h", "opaque", "Fuzz.png",
                  "Fuzz.1.png", "White")

namespace {

using nlohmann::json;

// The file's whole number, of any width, is `held`.
bool Same(const json& given, int64_t held) {
    if (!given.is_number_integer()) return false;
    // The sign test comes before the cast, since a held -1 would otherwise become
    // 18446744073709551615 and match that number in the file.
    if (given.is_number_unsigned()) return held >= 0 && static_cast<uint64_t>(held) == given.get<uint64_t>();
    return given.get<int64_t>() == held;
}

// obj[key], or null where there is none.
const json& At(const json& obj, const char* key) {
    static const json none;
    // The key is tested first because operator[] on a const json must not be given a missing key.
    return obj.is_object() && obj.contains(key) ? obj[key] : none;
}

// Parses the input a second time, independently of the engine's reader, and compares the sheet
// with that result field by field.
void Check(const engine::SpriteSheet& sheet, std::string_view input) {
    // With exceptions turned off, malformed text gives a discarded value, which the next line
    // tests for.
    const json doc = json::parse(input, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) fuzz::Finding("a sheet was taken from a file that is no JSON object");
    // The pages as the file gives them: its list, or the one image.
    const json& listed = At(doc, "pages");
    // A file with a single image becomes a list of one, the document itself, so the loop below
    // reads width and height the same way for both forms.
    const json pages = listed.is_null() ? json::array({doc}) : listed;
    // The counts must agree before the loop, which indexes sheet.pages by the file's count.
    if (!pages.is_array() || pages.size() != sheet.pages.size() || sheet.pages.empty()) {
        fuzz::Finding("the sheet has " + std::to_string(sheet.pages.size()) + " pages, the file " +
                      fuzz::Prefix(listed.dump()));
    }
    if (!listed.is_null() && (doc.contains("image") || doc.contains("width") || doc.contains("height"))) {
        fuzz::Finding("a sheet was taken with both \"pages\" and a top-level image");
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        const engine::SheetPage& page = sheet.pages[i];
        if (!Same(At(pages[i], "width"), page.width) || !Same(At(pages[i], "height"), page.height)) {
            fuzz::Finding("page " + std::to_string(i) + " is " + std::to_string(page.width) + " x " +
                          std::to_string(page.height) + ", the file says " + fuzz::Prefix(At(pages[i], "width").dump()) +
                          " x " + fuzz::Prefix(At(pages[i], "height").dump()));
        }
    }
    const json& sprites = At(doc, "sprites");
    // An empty list is accepted, a missing one is not. Equal counts let the loop pair slices by
    // position, so the sheet must keep the file's order.
    if (!sprites.is_array() || sheet.sprites.size() != sprites.size()) fuzz::Finding("slices were dropped or added");
    std::set<std::string> names;
    for (size_t i = 0; i < sprites.size(); ++i) {
        const engine::Sprite& s = *sheet.sprites[i];
        const json& given = sprites[i];
        if (!Same(At(given, "x"), s.x) || !Same(At(given, "y"), s.y) || !Same(At(given, "w"), s.w) || !Same(At(given, "h"), s.h)) {
            fuzz::Finding("slice \"" + fuzz::Prefix(s.name, 40) + "\" holds " + std::to_string(s.x) + "," +
                          std::to_string(s.y) + " " + std::to_string(s.w) + "x" + std::to_string(s.h) +
                          ", the file " + fuzz::Prefix(given.dump()));
        }
        const json& page = At(given, "page");
        // A slice that names no page belongs to page 0.
        if (page.is_null() ? s.page != 0 : !Same(page, s.page)) {
            fuzz::Finding("slice \"" + fuzz::Prefix(s.name, 40) + "\" is on page " + std::to_string(s.page) +
                          ", the file " + fuzz::Prefix(given.dump()));
        }
        // Must precede the lookup below, which uses s.page as an index.
        if (s.page < 0 || static_cast<size_t>(s.page) >= sheet.pages.size()) {
            fuzz::Finding("slice \"" + fuzz::Prefix(s.name, 40) + "\" is on a page the sheet does not have");
        }
        const engine::SheetPage& on = sheet.pages[static_cast<size_t>(s.page)];
        const int64_t x = s.x, y = s.y, w = s.w, h = s.h;
        // Touching the edge is allowed: on a page 64 wide, x 60 with w 4 fits and w 5 does not. An
        // empty slice is refused.
        if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > on.width || y + h > on.height) {
            fuzz::Finding("slice \"" + fuzz::Prefix(s.name, 40) + "\" lies outside the image: " + fuzz::Prefix(given.dump()));
        }
        // Compares addresses, so the sheet must be checked where it lives, not as a copy.
        if (s.sheet != &sheet) fuzz::Finding("a slice does not point at its sheet");
        if (!names.insert(s.name).second) fuzz::Finding("two slices are named \"" + fuzz::Prefix(s.name, 40) + "\"");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The same path serves each input, and its content is replaced before the reader runs.
    const std::filesystem::path file = fuzz::ScratchDir() / "Fuzz.sheet.json";
    const std::string_view input = fuzz::Bytes(data, size);
    fuzz::WriteFile(file, input);
    try {
        const std::unique_ptr<engine::SpriteSheet> sheet = engine::Resources::ParseSheet("Images/Fuzz", file);
        if (sheet == nullptr) fuzz::Finding("the reader returned no sheet and no error");
        Check(*sheet, input);
    } catch (const engine::SceneError& e) {
        // Handlers are tried in order, so a SceneError stops here and does not reach the general
        // handler below.
        fuzz::Refused(e.what());
        return 0;
    } catch (const std::exception& e) {
        fuzz::Finding(std::string("an exception other than SceneError escaped the reader: ") + e.what());
    }
    return 0;
}
