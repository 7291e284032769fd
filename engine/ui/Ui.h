#pragma once
// The 2D user interface: canvases with their scaler, graphics (image, text),
// the text-entry field, buttons, scroll views, sprite renderers and box
// colliders.
//
// Spaces: a root canvas maps its units to screen pixels (origin bottom-left)
// through its scaler. Objects outside canvases live in world space, which
// the camera maps to the screen with the world origin at the screen centre
// and one unit per reference pixel of the screen height (kWorldUnitsHigh).
//
// Drawn components (images, texts, the focused field, sprite renderers) say
// what they show through Drawable (engine/render/Drawable.h); graphics and
// box colliders say where the pointer hits them through HitTestable.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Drawable.h"
#include "engine/tween/ColorTarget.h"
#include "engine/ui/HitTestable.h"

namespace engine {

struct Sprite;

constexpr float kWorldUnitsHigh = 1920.0f;

// World point to screen pixel (origin bottom-left) and back.
Vec2 WorldToScreen(const Engine& engine, Vec2 world);

// The screen bounds (pixels, origin bottom-left) of an object's own
// rectangle, in its canvas or in world space.
Rect ScreenBoundsOf(const GameObject& object);

class CanvasScaler final : public Component {
    ENGINE_COMPONENT(CanvasScaler)
public:
    Vec2 referenceResolution{1080.0f, 1920.0f};
    // 0 matches the width, 1 the height; in between blends them.
    float matchWidthOrHeight = 0.0f;
    float ScaleFactor(float screenW, float screenH) const;
};

class Canvas final : public Component {
    ENGINE_COMPONENT(Canvas)
public:
    int sortingOrder = 0;
    void Awake() override { Layout(); }
    void OnEnable() override { Layout(); }
    void Update() override { Layout(); }
    // Sizes the root canvas to the screen through its scaler.
    void Layout();
    float scaleFactor() const { return scale_; }

private:
    float scale_ = 1.0f;
    int laidW_ = 0;
    int laidH_ = 0;
    float laidMatch_ = -1.0f;
};

// Base of the drawn UI components.
class Graphic : public Component, public ColorTarget, public Drawable, public HitTestable {
public:
    Color color;
    bool raycastTarget = true;
    Color GetColor() const override { return color; }
    void SetColor(Color c) override { color = c; }
    bool IsRaycastTarget() const override { return raycastTarget; }
    int SortingOrder() const override;
    // The screen rectangle of this graphic (axis-aligned bounds).
    Rect ScreenRect() const override;
    const Drawable* drawable() const override { return this; }
    const HitTestable* hitTestable() const override { return this; }
    // A multiplier of `color` while it is drawn (a pressed button darkens its
    // image with it); `color` itself, which tweens and the game read and
    // write, stays as it is. White: none.
    void SetTint(Color tint) { tint_ = tint; }
    Color tint() const { return tint_; }
    // The colour it is drawn in: `color` under the tint.
    Color DrawnColor() const;
    void Describe(nlohmann::json& node) const override;

private:
    Color tint_;
};

class Image final : public Graphic {
    ENGINE_COMPONENT(Image)
public:
    const Sprite* sprite = nullptr;
    bool preserveAspect = false;
    // The part of the sprite shown, as fractions of it from its top-left
    // corner: all of it by default; a zoomed view shows less, filling the
    // same rectangle.
    Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};
    Image();
    ~Image() override;
    void SetNativeSize();
    void Emit(DrawSink& sink) const override;
    const Sprite* SpriteShown() const override { return sprite; }
    void Describe(nlohmann::json& node) const override;

private:
    // The part of `sprite` that uvRect shows, remade as it is drawn.
    mutable std::unique_ptr<Sprite> part_;
};

class Text final : public Graphic {
    ENGINE_COMPONENT(Text)
public:
    std::string text;
    int fontSize = 40;
    // "left", "center" or "right" with "top", "middle" or "bottom": e.g. "middle-center".
    std::string alignment = "middle-center";
    bool bold = false;
    Text() { raycastTarget = false; }
    // The text as drawn now (its place, pixel size and colour), shown or not.
    TextItem Item() const;
    void Emit(DrawSink& sink) const override;
    void Describe(nlohmann::json& node) const override;
};

// A bound call: what a control runs, set from the data file.
using Action = std::function<void()>;

// A button held down shows darker: it tints the image of its object while
// it is pressed.
class Button final : public Component {
    ENGINE_COMPONENT(Button)
public:
    static constexpr float kPressedShade = 0.78f;
    bool interactable = true;
    std::vector<Action> onClick;
    bool HandlesPointer(PointerEventKind kind) const override;
    void OnPointer(PointerEventKind kind, const PointerEvent& event) override;
    bool pressed() const { return pressed_; }
    void OnDisable() override { SetPressed(false); }

private:
    void SetPressed(bool value);
    bool pressed_ = false;
};

// Draws, while it has the focus, its caret, the selection and what an input
// method is composing (its texts draw themselves).
class InputField final : public Component, public Drawable {
    ENGINE_COMPONENT(InputField)
public:
    std::string text;
    // Limit in characters (code points); 0 is no limit.
    int characterLimit = 0;
    GameObject* textComponent = nullptr;
    GameObject* placeholder = nullptr;
    std::vector<Action> onEndEdit;
    // The whole text is selected (shown highlighted; typing replaces it).
    bool selected = false;
    // Called as the field loses the focus, before what took it is handled
    // (the press of a button that reads the field): the typing that fills
    // the field ends there what it holds pending.
    std::function<void()> onFocusLost;

    // Replaces the text as typed by the player (the limit applies).
    void SetTextFromTyping(const std::string& typed);
    // Ends editing with enter: loses the focus and submits.
    void Submit();
    bool focused() const { return focused_; }
    // Losing the focus ends a composition.
    void SetFocused(bool value);
    // What an input method is composing in the field, shown after the text
    // until it is committed; empty when nothing is being composed. The
    // placeholder shows only while the field holds neither text nor a
    // composition.
    void SetComposition(const std::string& composing);
    const std::string& composition() const { return composition_; }

    void Update() override;
    bool HandlesPointer(PointerEventKind kind) const override { return kind == PointerEventKind::Down; }
    void OnPointer(PointerEventKind kind, const PointerEvent& event) override;
    const Drawable* drawable() const override { return this; }
    void Emit(DrawSink& sink) const override;
    void OnDisable() override {
        focused_ = false;
        selected = false;
        composition_.clear();
    }
    void Describe(nlohmann::json& node) const override;

private:
    void Show();
    bool PlaceholderShown() const { return text.empty() && composition_.empty(); }
    bool focused_ = false;
    std::string composition_;
};

class ScrollRect final : public Component {
    ENGINE_COMPONENT(ScrollRect)
public:
    GameObject* content = nullptr;
    GameObject* viewport = nullptr;
    bool vertical = true;
    // 0 bottom, 1 top.
    float verticalNormalizedPosition() const { return normalized_; }
    void SetVerticalNormalizedPosition(float value);
    // Moves by a drag of `dy` canvas units.
    void ScrollBy(float dy);
    void Update() override { Apply(); }
    // The screen rectangle its content shows in (its viewport's, or its own),
    // unturned; what lies outside is not drawn.
    Rect ViewScreenRect() const;
    void Describe(nlohmann::json& node) const override;
    bool HandlesPointer(PointerEventKind kind) const override { return kind == PointerEventKind::Down; }

private:
    void Apply();
    float normalized_ = 1.0f;
};

class SpriteRenderer final : public Component, public ColorTarget, public Drawable {
    ENGINE_COMPONENT(SpriteRenderer)
public:
    const Sprite* sprite = nullptr;
    Color color;
    int sortingOrder = 0;
    // Drawn size in world units; zero draws the sprite at its own size.
    Vec2 size;
    Color GetColor() const override { return color; }
    void SetColor(Color c) override { color = c; }
    int SortingOrder() const override { return sortingOrder; }
    Vec2 DrawSize() const;
    const Drawable* drawable() const override { return this; }
    void Emit(DrawSink& sink) const override;
    const Sprite* SpriteShown() const override { return sprite; }
    void Describe(nlohmann::json& node) const override;
};

// The hit area of an object outside the UI for the pointer raycast.
class BoxCollider final : public Component, public HitTestable {
    ENGINE_COMPONENT(BoxCollider)
public:
    Vec2 size{100.0f, 100.0f};
    bool IsRaycastTarget() const override { return true; }
    int SortingOrder() const override;
    Rect ScreenRect() const override;
    const HitTestable* hitTestable() const override { return this; }
};

}  // namespace engine
