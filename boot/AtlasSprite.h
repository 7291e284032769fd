#pragma once
// The sprites of one sprite sheet, looked up by name.

#include <string>
#include <unordered_map>

#include "engine/scene/Resources.h"

namespace game {

class AtlasSprite {
public:
    explicit AtlasSprite(const std::string& path);
    // The sprite named `imgName` (exact, case-sensitive), or null and a log line.
    const engine::Sprite* GetSprite(const std::string& imgName) const;
    size_t size() const { return spriteDic.size(); }

private:
    void LoadSprite(const std::string& path);
    std::unordered_map<std::string, const engine::Sprite*> spriteDic;
};

}  // namespace game
