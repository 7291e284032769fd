/*
 * Indexes one sheet's sprites by name on construction; a sheet that fails to load leaves the index
 * empty.
 */
#include "boot/AtlasSprite.h"

#include "engine/core/Engine.h"

namespace game {

AtlasSprite::AtlasSprite(const std::string& path) { LoadSprite(path); }

void AtlasSprite::LoadSprite(const std::string& path) {
    const engine::SpriteSheet* sheet = engine::Engine::Current().resources().LoadSheet(path);
    if (sheet == nullptr) return;
    // emplace keeps the first of two sprites sharing a name. The pointers are bare, so the sheet's
    // sprites must outlive this object.
    for (const auto& s : sheet->sprites) spriteDic.emplace(s->name, s.get());
}

const engine::Sprite* AtlasSprite::GetSprite(const std::string& imgName) const {
    auto it = spriteDic.find(imgName);
    if (it != spriteDic.end()) return it->second;
    engine::Engine::Current().Log("以下のspriteが見つかりません: " + imgName);
    return nullptr;
}

}  // namespace game
