#pragma once
// What a drawn component shows, said as draw items: the component emits them
// into a sink (the renderer), which turns them into drawing commands. Places
// here are screen pixels with the origin bottom-left (y grows upwards), as
// everywhere in the UI; the sink maps them to its target.

#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/Geometry.h"

namespace engine {

struct Sprite;

// A sprite, or a solid rectangle of its colour.
struct SpriteItem {
    // Null, or a sprite of no sheet: a solid rectangle.
    const Sprite* sprite = nullptr;
    // Where it goes before it is turned.
    Rect screen;
    // Degrees counter-clockwise about the centre of `screen`.
    float rotation = 0.0f;
    Color color;
    // Seen from behind (turned past a quarter about x or y, or scaled below
    // zero): mirrored.
    Flip flip = Flip::None;
    // The sprite keeps its shape: as large as fits in `screen`, centred.
    bool preserveAspect = false;
};

// A text wrapped in its box and aligned within it.
struct TextItem {
    // The one who draws it: the sink keeps a picture of the text per key.
    const void* key = nullptr;
    std::string_view text;
    int pixelSize = 0;
    Rect box;
    float rotation = 0.0f;
    Color color;
    bool bold = false;
    // "left", "center" or "right" with "top", "middle" or "bottom".
    std::string_view alignment;
};

// The focused text-entry field: the sink draws its caret, the selection
// behind its text and what an input method is composing.
struct FieldItem {
    // The one who draws the composition.
    const void* key = nullptr;
    Rect box;
    // The text the field shows; null: none.
    const TextItem* shown = nullptr;
    // The placeholder, while it is shown; null otherwise.
    const TextItem* placeholder = nullptr;
    bool selected = false;
    std::string_view composition;
};

class DrawSink {
public:
    virtual void DrawSprite(const SpriteItem& item) = 0;
    virtual void DrawText(const TextItem& item) = 0;
    virtual void DrawField(const FieldItem& item) = 0;

protected:
    ~DrawSink() = default;
};

// A component that draws (Component::drawable gives it).
class Drawable {
public:
    virtual ~Drawable() = default;
    // Emits what it shows now, in the order drawn.
    virtual void Emit(DrawSink& sink) const = 0;
    // The sprite it draws from, whether it is shown or not (its picture is
    // kept while the scene refers to it); null for none.
    virtual const Sprite* SpriteShown() const { return nullptr; }
};

}  // namespace engine
