#pragma once
// Builds object trees from scene files and object templates.
//
// A file holds {"scene": NAME, "objects": [...]} or {"template": PATH,
// "objects": [one root]}. An object is
//   {"name": "...", "active": true, "position": [x,y,z], "rotation": [x,y,z],
//    "scale": [x,y,z], "rect": {"anchorMin": [..], "anchorMax": [..],
//    "sizeDelta": [..], "pivot": [..]}, "components": [{"type": "...", field: value...}],
//    "children": [...]}
// or an instance of a template: {"template": "Prefabs/...", and optionally
// "name", "active", "position", "rotation", "scale", "rect"}.
// Object references and control bindings name objects by their path from a
// root of the same file ("Canvas/ButtonStart"). Every key is checked; an
// unknown one is an error, so a typo never passes silently. A file nests at
// most kMaxDataNesting arrays and objects, and a built tree, templates
// included, at most 64 object levels.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Object.h"

namespace engine {

class Engine;

struct SceneDescription {
    std::string file;  // the resource-relative file name, for messages
    nlohmann::json json;
    int64_t stamp = 0;
    int64_t size = 0;
};

class SceneLoader {
public:
    explicit SceneLoader(Engine& engine);

    // Reads and caches a scene file; throws SceneError when it is missing or
    // not a scene file.
    const SceneDescription& Describe(const std::string& sceneName);
    const SceneDescription* DescribeTemplate(const std::string& path);

    // The description of a scene file's (or a template's) text, as a file
    // of that name would give it; throws SceneError naming `shownName`.
    static SceneDescription Parse(std::string_view text, const std::string& shownName, bool isTemplate);

    // Builds the roots of a description, detached and not yet active. Throws
    // SceneError; nothing of a failed build is left behind.
    std::vector<std::unique_ptr<GameObject>> Build(const SceneDescription& desc);

    // Instantiates a template under `parent` (or as a scene root) and
    // activates it. Null and a log line when the template is missing.
    GameObject* InstantiateTemplate(const std::string& path, GameObject* parent);

    // Checks that every object path in `required` exists in the built roots;
    // throws SceneError naming the first that does not.
    static void Require(const std::string& file, const std::vector<std::unique_ptr<GameObject>>& roots,
                        const std::vector<std::string>& names);

private:
    // Null when the file is not there.
    const SceneDescription* Read(const std::filesystem::path& file, const std::string& shownName, bool isTemplate);

    Engine& engine_;
    std::map<std::string, SceneDescription> cache_;
};

}  // namespace engine
