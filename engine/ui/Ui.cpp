/*
 * Turns the state of UI and world components into screen pixel rectangles, draw calls and JSON
 * descriptions. An object with no Canvas above it counts as being in world space, and its points
 * take the extra step through WorldToScreen. Canvas::Layout has to run first, since the root
 * transform it writes is what places the canvas's children in pixels. Drawing uses an upright
 * rectangle plus a separate rotation and flip, while hit testing uses axis-aligned bounds of the
 * turned corners. Pointer events change the state of buttons and fields, and the next Emit reads
 * it.
 */
#include "engine/ui/Ui.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/scene/Resources.h"
#include "engine/text/Utf8.h"
#include "engine/ui/EventSystem.h"

namespace engine {

// The scale comes from the screen height alone; the width only moves the centre. On a 1080 by 960
// screen k is 0.5, so world (100, -200) lands at (540 + 50, 480 - 100) = (590, 380).
Vec2 WorldToScreen(const Engine& engine, Vec2 world) {
    const DeviceInfo& d = engine.device();
    const float k = static_cast<float>(d.screenHeight) / kWorldUnitsHigh;
    return {static_cast<float>(d.screenWidth) * 0.5f + world.x * k, static_cast<float>(d.screenHeight) * 0.5f + world.y * k};
}

namespace {
// Bounds on screen of a local rectangle of `t`.
Rect BoundsOf(const Transform& t, Rect local, bool world, const Engine& engine) {
    const Vec2 corners[4] = {{local.x, local.y},
                             {local.x + local.w, local.y},
                             {local.x, local.y + local.h},
                             {local.x + local.w, local.y + local.h}};
    // Starting values beyond any real coordinate, so the first corner replaces them. All four
    // corners are tested because under rotation any of them can be the outermost.
    float minX = 1e30f;
    float minY = 1e30f;
    float maxX = -1e30f;
    float maxY = -1e30f;
    for (const Vec2& c : corners) {
        Vec2 p = t.LocalToWorld(c);
        if (world) p = WorldToScreen(engine, p);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// Null is how callers recognise world space; the sorting methods turn it into order 0.
const Canvas* CanvasOf(const GameObject& o) { return o.GetComponentInParent<Canvas>(); }

// The unturned screen rectangle of an object: its rectangle's centre maps
// through the transform chain (and, in world space, the camera), its size
// through the scale.
Rect UprightScreenRect(const Transform& t, const Engine& e, bool world) {
    const Rect local = t.rect();
    // The centre is mapped rather than a corner because turning the rectangle about its centre
    // leaves it in place, so the rotation can be handed to the sink separately.
    Vec2 centre = t.LocalToWorld({local.x + local.w * 0.5f, local.y + local.h * 0.5f});
    const Vec2 s = t.projectedScale();
    // The sign of the scale is dropped to keep sizes positive; Mirroring reports it as a flip
    // instead.
    float w = local.w * std::fabs(s.x);
    float h = local.h * std::fabs(s.y);
    if (world) {
        centre = WorldToScreen(e, centre);
        // WorldToScreen has already scaled the centre, so only the size still needs this factor.
        const float k = static_cast<float>(e.device().screenHeight) / kWorldUnitsHigh;
        w *= k;
        h *= k;
    }
    return {centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
}

// A picture seen from behind (turned past 90 degrees, or scaled below zero)
// shows mirrored.
Flip Mirroring(const Transform& t) {
    const Vec2 s = t.projectedScale();
    Flip flip = Flip::None;
    if (s.x < 0.0f) flip |= Flip::Horizontal;
    if (s.y < 0.0f) flip |= Flip::Vertical;
    return flip;
}

// Screen pixels a unit of the object's canvas makes (a text's size is in them).
float CanvasScale(const GameObject& o) { return std::fabs(o.transform().lossyScale().y); }

nlohmann::json AlphaOf(Color c) { return c.a; }
}  // namespace

// ------------------------------------------------------------ canvas

float CanvasScaler::ScaleFactor(float screenW, float screenH) const {
    // Zero or negative sizes would break the division or the logarithm, so they give a neutral
    // scale. Canvas::Layout also divides by the result, which this keeps above zero.
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || screenW <= 0.0f || screenH <= 0.0f) return 1.0f;
    // Blending logarithms lets doubling and halving cancel out. With a 1080 by 1920 reference, a
    // 2160 by 960 screen and a match of 0.5, the logs are 1 and -1, their blend is 0 and the scale
    // is 1; a plain average of 2 and 0.5 would give 1.25.
    const float logW = std::log2(screenW / referenceResolution.x);
    const float logH = std::log2(screenH / referenceResolution.y);
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::pow(2.0f, Lerp(logW, logH, m));
}

void Canvas::Layout() {
    // A nested canvas keeps its own transform and a scale of 1; it is sized through its parents.
    if (gameObject().parent() != nullptr) return;
    const DeviceInfo& d = engine().device();
    const CanvasScaler* scaler = gameObject().GetComponent<CanvasScaler>();
    const float match = scaler != nullptr ? scaler->matchWidthOrHeight : 0.0f;
    // Layout runs on every Update, so the transform is rewritten only when one of these inputs
    // changes. The initial match of -1 lies outside the usual range, so the first call normally
    // goes through.
    if (d.screenWidth == laidW_ && d.screenHeight == laidH_ && match == laidMatch_) return;
    laidW_ = d.screenWidth;
    laidH_ = d.screenHeight;
    laidMatch_ = match;
    const float w = static_cast<float>(d.screenWidth);
    const float h = static_cast<float>(d.screenHeight);
    scale_ = scaler != nullptr ? scaler->ScaleFactor(w, h) : 1.0f;
    Transform& t = transform();
    t.isRect = true;
    t.anchorMin = {0.5f, 0.5f};
    t.anchorMax = {0.5f, 0.5f};
    t.pivot = {0.5f, 0.5f};
    // Size and scale undo each other, so the canvas covers the screen exactly. A 540 pixel width
    // at scale 0.5 makes 1080 units, drawn as 540 pixels. With the pivot in the middle and the
    // position at half the screen, the bottom-left corner falls on (0, 0).
    t.sizeDelta = {w / scale_, h / scale_};
    t.localScale = {scale_, scale_, 1.0f};
    t.localPosition = {w * 0.5f, h * 0.5f, 0.0f};
    t.localEulerAngles = {};
}

// ------------------------------------------------------------ graphics

int Graphic::SortingOrder() const {
    const Canvas* c = CanvasOf(gameObject());
    return c != nullptr ? c->sortingOrder : 0;
}

// These bounds grow as the object turns: a 100 by 100 square turned 45 degrees is about 141 wide.
// Drawing uses UprightScreenRect instead.
Rect ScreenBoundsOf(const GameObject& object) {
    const Transform& t = object.transform();
    return BoundsOf(t, t.rect(), CanvasOf(object) == nullptr, object.engine());
}

Rect Graphic::ScreenRect() const { return ScreenBoundsOf(gameObject()); }

Color Graphic::DrawnColor() const {
    // Channels multiply one by one. A pressed button's tint has alpha 1, so it darkens the picture
    // without changing its transparency.
    return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a};
}

void Graphic::Describe(nlohmann::json& node) const { node["alpha"] = AlphaOf(color); }

// The constructor and destructor are defined here because the header only forward-declares Sprite,
// and part_ needs the complete type to delete it.
Image::Image() = default;
Image::~Image() = default;

void Image::Emit(DrawSink& sink) const {
    const Transform& t = transform();
    const bool world = CanvasOf(gameObject()) == nullptr;
    const Sprite* shown = sprite;
    if (sprite != nullptr && uvRect != Rect{0.0f, 0.0f, 1.0f, 1.0f}) {
        // Allocated once and then refilled, so the sink gets a pointer owned by this image whose
        // contents change at a later Emit. Copying the whole sprite first keeps its other fields
        // in step with the source.
        if (!part_) part_ = std::make_unique<Sprite>();
        *part_ = *sprite;
        // Maps a fraction of the sprite to a whole pixel edge, clamped to the sprite's extent.
        const auto at = [](int origin, int size, float f) {
            return origin + static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * static_cast<float>(size)));
        };
        part_->x = at(sprite->x, sprite->w, uvRect.x);
        part_->y = at(sprite->y, sprite->h, uvRect.y);
        // The size is the distance between two rounded edges, so neighbouring parts meet without a
        // gap. For a sprite 101 wide at x 100, the left half runs from 100 to 151 and the right
        // half from 151 to 201. At least one pixel is kept when both edges round to the same
        // place.
        part_->w = std::max(1, at(sprite->x, sprite->w, uvRect.x + uvRect.w) - part_->x);
        part_->h = std::max(1, at(sprite->y, sprite->h, uvRect.y + uvRect.h) - part_->y);
        shown = part_.get();
    }
    sink.DrawSprite({.sprite = shown,
                     .screen = UprightScreenRect(t, engine(), world),
                     .rotation = t.worldRotationZ(),
                     .color = DrawnColor(),
                     .flip = Mirroring(t),
                     .preserveAspect = preserveAspect});
}

void Image::SetNativeSize() {
    if (sprite == nullptr) return;
    Transform& t = transform();
    // Takes the whole sprite's size, whatever part uvRect shows.
    t.sizeDelta = {static_cast<float>(sprite->w), static_cast<float>(sprite->h)};
}

void Image::Describe(nlohmann::json& node) const {
    Graphic::Describe(node);
    node["sprite"] = sprite != nullptr ? nlohmann::json(sprite->name) : nlohmann::json(nullptr);
}

// Builds the item even for empty or transparent text, because InputField::Emit needs its place and
// size too. Font size 40 at a canvas scale of 0.5 gives 20 pixels.
TextItem Text::Item() const {
    const Transform& t = transform();
    const bool world = CanvasOf(gameObject()) == nullptr;
    return {.key = this,
            .text = text,
            .pixelSize = static_cast<int>(std::lround(static_cast<float>(fontSize) * CanvasScale(gameObject()))),
            .box = UprightScreenRect(t, engine(), world),
            .rotation = t.worldRotationZ(),
            .color = DrawnColor(),
            .bold = bold,
            .alignment = alignment};
}

void Text::Emit(DrawSink& sink) const {
    if (text.empty() || DrawnColor().a <= 0.0f) return;
    sink.DrawText(Item());
}

void Text::Describe(nlohmann::json& node) const {
    Graphic::Describe(node);
    // nlohmann::json throws when it dumps invalid UTF-8 with its default settings, so the text is
    // cleaned first.
    node["text"] = Utf8Sanitized(text);
}

// ------------------------------------------------------------ button

bool Button::HandlesPointer(PointerEventKind kind) const {
    // Up is handled as well as Click so that a release clears the pressed shade even when no click
    // follows.
    return kind == PointerEventKind::Down || kind == PointerEventKind::Up || kind == PointerEventKind::Click;
}

void Button::SetPressed(bool value) {
    // OnDisable and Up call this whether or not the button was down; the early return leaves the
    // image's tint alone when nothing changed.
    if (value == pressed_) return;
    pressed_ = value;
    if (Image* image = gameObject().GetComponent<Image>()) {
        image->SetTint(value ? Color{kPressedShade, kPressedShade, kPressedShade, 1.0f} : Color{});
    }
}

void Button::OnPointer(PointerEventKind kind, const PointerEvent&) {
    switch (kind) {
        case PointerEventKind::Down:
            // A button that is not interactable takes the press without darkening.
            SetPressed(interactable);
            break;
        case PointerEventKind::Up:
            SetPressed(false);
            break;
        case PointerEventKind::Click: {
            // Checked again here because the button may have been switched off since the press.
            if (!interactable || !isActiveAndEnabled()) return;
            // A handler may destroy this button or load a scene: run a copy.
            const std::vector<Action> calls = onClick;
            // No member is touched once the calls begin, as this object may be gone by then.
            for (const Action& a : calls) a();
            break;
        }
        default:
            break;
    }
}

// ------------------------------------------------------------ input field

void InputField::SetTextFromTyping(const std::string& typed) {
    // The limit applies to typing only; code that assigns text directly bypasses it. A limit of 3
    // turns "añbc" into "añb", which is 4 bytes. Zero or a negative limit keeps everything.
    text = characterLimit > 0 ? Utf8Truncate(typed, static_cast<size_t>(characterLimit)) : typed;
    Show();
}

void InputField::SetFocused(bool value) {
    // Runs before focused_ and the composition are cleared, so the callback still sees the field
    // as it was while being edited. It fires only on the change from focused to unfocused.
    if (focused_ && !value && onFocusLost) onFocusLost();
    focused_ = value;
    if (!value) SetComposition("");
}

void InputField::SetComposition(const std::string& composing) {
    composition_ = composing;
    Show();
}

void InputField::Submit() {
    // Editing state is cleared before the handlers run, so they see a finished field and may focus
    // it again. Writing focused_ directly means onFocusLost is not called on this path.
    focused_ = false;
    selected = false;
    composition_.clear();
    // A copy, for the same reason as in Button::OnPointer: a handler may destroy the field.
    const std::vector<Action> calls = onEndEdit;
    for (const Action& a : calls) a();
}

void InputField::OnPointer(PointerEventKind kind, const PointerEvent&) {
    if (kind == PointerEventKind::Down) engine().input().Focus(this);
}

// The text component receives the committed text alone; the composition reaches the screen through
// DrawField and here only hides the placeholder.
void InputField::Show() {
    if (textComponent != nullptr) {
        if (Text* t = textComponent->GetComponent<Text>()) t->text = text;
    }
    if (placeholder != nullptr) placeholder->SetActive(PlaceholderShown());
}

void InputField::Update() {
    // Keeps the shown text and placeholder in step with `text`, which code
    // may set directly.
    if (textComponent != nullptr) {
        // Writes only on a difference, which spares a string copy each frame. The field's text
        // wins over anything written straight to the component.
        if (Text* t = textComponent->GetComponent<Text>(); t != nullptr && t->text != text) t->text = text;
    }
    if (placeholder != nullptr && placeholder->activeSelf() != PlaceholderShown()) placeholder->SetActive(PlaceholderShown());
}

void InputField::Emit(DrawSink& sink) const {
    if (!focused_) return;
    const Text* shown = textComponent != nullptr ? textComponent->GetComponent<Text>() : nullptr;
    const GameObject* hintObject = placeholder != nullptr && placeholder->activeInHierarchy() ? placeholder : nullptr;
    const Text* hint = hintObject != nullptr ? hintObject->GetComponent<Text>() : nullptr;
    // A hint that would draw nothing is not passed on.
    if (hint != nullptr && (!hint->isActiveAndEnabled() || hint->text.empty())) hint = nullptr;
    const TextItem shownItem = shown != nullptr ? shown->Item() : TextItem{};
    const TextItem hintItem = hint != nullptr ? hint->Item() : TextItem{};
    // The item pointers refer to locals of this call, so the sink must not keep them after
    // DrawField returns.
    sink.DrawField({.key = this,
                    .box = UprightScreenRect(transform(), engine(), false),
                    .shown = shown != nullptr ? &shownItem : nullptr,
                    .placeholder = hint != nullptr ? &hintItem : nullptr,
                    .selected = selected,
                    .composition = composition_});
}

void InputField::Describe(nlohmann::json& node) const { node["field"] = Utf8Sanitized(text); }

// ------------------------------------------------------------ scroll view

void ScrollRect::SetVerticalNormalizedPosition(float value) {
    normalized_ = std::clamp(value, 0.0f, 1.0f);
    // Applied at once so the content moves in the same frame. Update applies it again, which keeps
    // the same fraction when the content or view changes size.
    Apply();
}

void ScrollRect::ScrollBy(float dy) {
    if (content == nullptr) return;
    const float viewH = viewport != nullptr ? viewport->transform().size().y : transform().size().y;
    // The range is the content height that does not fit, and content that fits does not scroll,
    // which also avoids dividing by zero. With content 1500 and a view of 500, the range is 1000;
    // a drag of 100 takes the position from 1 to 0.9, and Apply then sets y to 0.1 * 1000 = 100,
    // so the content follows the drag exactly.
    const float range = content->transform().size().y - viewH;
    if (range <= 0.0f) return;
    // Dragging up (positive dy) moves the content up, towards the bottom end.
    SetVerticalNormalizedPosition(normalized_ - dy / range);
}

void ScrollRect::Apply() {
    if (content == nullptr || !vertical) return;
    const float viewH = viewport != nullptr ? viewport->transform().size().y : transform().size().y;
    // Content shorter than the view gets range 0 and stays at y 0 for any position.
    const float range = std::max(0.0f, content->transform().size().y - viewH);
    // Content pinned at the top of the view: position 1 shows its top edge.
    content->transform().localPosition.y = (1.0f - normalized_) * range;
}

Rect ScrollRect::ViewScreenRect() const {
    const GameObject& area = viewport != nullptr ? *viewport : gameObject();
    return UprightScreenRect(area.transform(), engine(), false);
}

void ScrollRect::Describe(nlohmann::json& node) const { node["scroll"] = normalized_; }

// ------------------------------------------------------------ world objects

Vec2 SpriteRenderer::DrawSize() const {
    // Both sides must be positive for size to count; otherwise the sprite's own size is used, or
    // nothing without a sprite.
    if (size.x > 0.0f && size.y > 0.0f) return size;
    if (sprite == nullptr) return {0.0f, 0.0f};
    return {static_cast<float>(sprite->w), static_cast<float>(sprite->h)};
}

void SpriteRenderer::Emit(DrawSink& sink) const {
    const Transform& t = transform();
    const Vec2 drawn = DrawSize();
    const Vec2 s = t.projectedScale();
    const float k = static_cast<float>(engine().device().screenHeight) / kWorldUnitsHigh;
    // The object's origin is the centre of the picture, and the world mapping applies without
    // looking for a canvas. On a screen 960 high, a size of 100 at scale 2 draws 100 pixels wide.
    const Vec2 centre = WorldToScreen(engine(), t.LocalToWorld({0.0f, 0.0f}));
    const float w = drawn.x * std::fabs(s.x) * k;
    const float h = drawn.y * std::fabs(s.y) * k;
    sink.DrawSprite({.sprite = sprite,
                     .screen = {centre.x - w * 0.5f, centre.y - h * 0.5f, w, h},
                     .rotation = t.worldRotationZ(),
                     .color = color,
                     .flip = Mirroring(t)});
}

void SpriteRenderer::Describe(nlohmann::json& node) const {
    node["sprite"] = sprite != nullptr ? nlohmann::json(sprite->name) : nlohmann::json(nullptr);
    node["alpha"] = AlphaOf(color);
}

int BoxCollider::SortingOrder() const {
    const Canvas* c = CanvasOf(gameObject());
    return c != nullptr ? c->sortingOrder : 0;
}

Rect BoxCollider::ScreenRect() const {
    const Transform& t = transform();
    const bool inCanvas = CanvasOf(gameObject()) != nullptr;
    // Inside a canvas, a rect transform supplies the hit area and size is ignored. Otherwise the
    // box is centred on the object's origin, from -50 to 50 at the default size, and goes through
    // the camera only outside a canvas.
    if (t.isRect && inCanvas) return BoundsOf(t, t.rect(), false, engine());
    const Rect local{-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
    return BoundsOf(t, local, !inCanvas, engine());
}

}  // namespace engine
