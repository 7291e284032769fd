#pragma once
// A drawing device that draws nothing and keeps what the painter asked of
// it, and a text rasteriser that makes blank pictures of a size that follows
// from the text: for tests of the painter that need no pixels (and so run
// wherever the engine does).

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/render/DrawDevice.h"
#include "engine/render/TextRaster.h"

namespace testing_support {

class RecordingDevice final : public engine::DrawDevice {
public:
    struct Painted {
        bool whole = false;
        bool kept = false;
        size_t unchanged = 0;
        size_t commands = 0;
        std::vector<engine::IntRect> areas;
    };

    RecordingDevice(int w, int h) : w_(w), h_(h) {}

    engine::IntRect target() const override { return {0, 0, w_, h_}; }
    engine::TextureId CreateTexture(const engine::Picture& picture, engine::TextureFilter, std::string*) override {
        const engine::TextureId id = ++next_;
        sizes[id] = {picture.width(), picture.height()};
        ++created;
        return id;
    }
    bool UpdateTexture(engine::TextureId id, const engine::Picture& picture) override {
        auto it = sizes.find(id);
        if (it == sizes.end() || it->second != std::pair{picture.width(), picture.height()}) return false;
        ++updated;
        return true;
    }
    void DestroyTexture(engine::TextureId id) override {
        if (sizes.erase(id) == 0) ++unknownDestroyed;
    }
    void Paint(const engine::FramePaint& f) override {
        painted.push_back({f.whole, f.kept, f.unchanged, f.commands.size(), {f.areas.begin(), f.areas.end()}});
    }
    void Present(std::span<const engine::IntRect>) override {}

    // The live textures and their sizes.
    std::map<engine::TextureId, std::pair<int, int>> sizes;
    int created = 0;
    int updated = 0;
    // Textures destroyed that were not live (twice, or never made).
    int unknownDestroyed = 0;
    std::vector<Painted> painted;

private:
    int w_;
    int h_;
    engine::TextureId next_ = 0;
};

class BlankText final : public engine::TextRaster {
public:
    // A picture 8 pixels a byte of the text wide (at most `wrap`) and the
    // pixel size high; empty for an empty text.
    engine::Picture Render(std::string_view text, int pixelSize, bool, engine::TextAlign, int wrap) override {
        ++renders;
        if (text.empty()) return {};
        engine::Picture p(std::min(static_cast<int>(text.size()) * 8, std::max(wrap, 1)), pixelSize);
        std::memset(p.pixels(), 255, p.bytes());
        return p;
    }
    int LineHeight(int pixelSize, bool) override { return pixelSize; }
    int renders = 0;
};

}  // namespace testing_support
