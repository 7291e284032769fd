// Scene files and object templates read through the engine's loader.
//
// The fuzzed bytes are both the scene "Fuzz" (Scenes/Fuzz.json) and the
// template "Prefabs/Fuzz" of a scratch asset folder that also holds the
// game's own templates and a few real sprite-sheet indices, so that template
// instances (of real templates and of the fuzzed file itself), sprite
// references and the game's component fields are all reached. Each input
// gets a new engine with the game's components registered, so nothing
// carries over from one input to the next.
//
// A SceneError is a clean refusal; anything else escaping the loader is a
// finding. A probe component, FuzzProbe, reads its "count" with the engine's
// reader of whole numbers and keeps what the file gave: in a built tree each
// probe must hold the file's number exactly (none wrapped).

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/Headless.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneLoader.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/JsonMutator.h"
#include "game/Game.h"

FUZZ_JSON_MUTATOR("scene", "template", "objects", "name", "active", "position", "rotation", "scale", "rect",
                  "components", "children", "comment", "anchorMin", "anchorMax", "sizeDelta", "pivot", "type",
                  "object", "component", "method", "Prefabs/Fuzz", "Prefabs/BlackOut", "Canvas", "CanvasScaler",
                  "Image", "Text", "Button", "InputField", "ScrollRect", "SpriteRenderer", "Timeline",
                  "Images/System_Texture:White", "Images/Title_Texture:Logo", "sprite", "onClick", "text", "FuzzProbe", "count")

namespace {

namespace fs = std::filesystem;

struct FuzzProbe final : engine::Component {
    ENGINE_COMPONENT(FuzzProbe)
public:
    int count = 0;
    nlohmann::json given;
};

void RegisterProbe(engine::ComponentRegistry& registry) {
    registry.Add<FuzzProbe>().Custom("count", [](FuzzProbe& p, const nlohmann::json& v, engine::LoadContext& ctx) {
        p.count = engine::ReadInt(v, ctx);
        p.given = v;
    });
}

// Whether the file's whole number, of any width, is `held`.
bool Same(const nlohmann::json& given, int64_t held) {
    if (!given.is_number_integer()) return false;
    if (given.is_number_unsigned()) return held >= 0 && static_cast<uint64_t>(held) == given.get<uint64_t>();
    return given.get<int64_t>() == held;
}

void CheckProbes(const engine::GameObject& o) {
    for (const auto& c : o.components()) {
        if (const auto* p = dynamic_cast<const FuzzProbe*>(c.get()); p != nullptr && !p->given.is_null()) {
            if (!Same(p->given, p->count)) {
                fuzz::Finding("a whole-number field holds " + std::to_string(p->count) + ", the file " +
                              fuzz::Prefix(p->given.dump()));
            }
        }
    }
    for (const auto& child : o.children()) CheckProbes(*child);
}

void CheckProbes(const std::vector<std::unique_ptr<engine::GameObject>>& roots) {
    for (const auto& r : roots) CheckProbes(*r);
}

fs::path& Assets() {
    static fs::path assets;
    return assets;
}

void BuildScene(engine::Engine& engine) {
    try {
        const engine::SceneDescription& desc = engine.loader().Describe("Fuzz");
        CheckProbes(engine.loader().Build(desc));
    } catch (const engine::SceneError& e) {
        fuzz::Refused(e.what());
    }
}

void BuildTemplate(engine::Engine& engine) {
    try {
        const engine::SceneDescription* desc = engine.loader().DescribeTemplate("Prefabs/Fuzz");
        if (desc == nullptr) fuzz::Finding("the template file is there, and the loader found none");
        CheckProbes(engine.loader().Build(*desc));
    } catch (const engine::SceneError& e) {
        fuzz::Refused(e.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fs::path& assets = Assets();
    assets = fuzz::ScratchDir() / "assets";
    fs::create_directories(assets / "Scenes");
    fs::create_directories(assets / "Images");
    fs::copy(fs::path(NEKONAZO_ASSET_SOURCES) / "Prefabs", assets / "Prefabs", fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(NEKONAZO_FUZZ_SHEETS)) {
        if (entry.path().filename().string().ends_with(".sheet.json")) {
            fs::copy_file(entry.path(), assets / "Images" / entry.path().filename());
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = fuzz::Bytes(data, size);
    fuzz::WriteFile(Assets() / "Scenes" / "Fuzz.json", input);
    fuzz::WriteFile(Assets() / "Prefabs" / "Fuzz.json", input);
    try {
        engine::HeadlessPlatform platform;
        engine::EngineConfig config;
        config.assets = Assets();
        engine::Engine engine(config, platform);
        game::RegisterGameComponents(engine.registry());
        RegisterProbe(engine.registry());
        BuildScene(engine);
        BuildTemplate(engine);
    } catch (const std::exception& e) {
        fuzz::Finding(std::string("an exception other than SceneError escaped the loader: ") + e.what());
    }
    return 0;
}
