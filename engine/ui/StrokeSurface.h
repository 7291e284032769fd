#pragma once
// A picture that can be zoomed, panned and drawn on: put beside the Image of
// a UI object, it shows part of that image (Image::uvRect) zoomed into the
// same rectangle and draws strokes over it.
//
// Picture coordinates run from 0 to 1 across the image, origin top-left;
// strokes are kept in them, so they follow the zoom. The view shows the part
// of the picture from `origin()` of size 1 / zoom() in each direction, always
// inside the picture: the picture never leaves its rectangle.
//
// Pointer: while `drawing`, a press on the surface starts a stroke (or, with
// `eraser`, removes every stroke it touches), a drag goes on with it and the
// release ends it. Otherwise a drag pans a zoomed view, and a second tap
// within doubleTapSeconds zooms in to doubleTapZoom about it, or back out to
// minZoom when zoomed. A wheel or a pinch over it zooms it about the pointer,
// within minZoom and maxZoom (engine/ui/EventSystem.h, ZoomTarget).

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"

namespace engine {

struct Stroke {
    Color color;
    // Picture coordinates, 0 to 1, origin top-left.
    std::vector<Vec2> points;
    friend bool operator==(const Stroke&, const Stroke&) = default;
};

class StrokeSurface final : public Graphic, public ZoomTarget {
    ENGINE_COMPONENT(StrokeSurface)
public:
    // Limits of the zoom; a double tap zooms to doubleTapZoom.
    float minZoom = 1.0f;
    float maxZoom = 4.0f;
    float doubleTapZoom = 2.0f;
    float doubleTapSeconds = 0.35f;
    // Width of a stroke and reach of the eraser, as fractions of the
    // picture's width (so both follow the zoom).
    float lineWidth = 0.012f;
    float eraserRadius = 0.03f;
    // A point closer than this (picture units) to the last one of its stroke
    // is not kept.
    float minStep = 0.002f;
    // The largest numbers of strokes kept, and of points in one stroke.
    static constexpr size_t kMaxStrokes = 2000;
    static constexpr size_t kMaxPoints = 5000;
    static constexpr size_t kMaxUndo = 100;

    // Drawing mode: presses draw (or erase) instead of panning and zooming.
    bool drawing = false;
    bool eraser = false;
    Color ink{0.85f, 0.1f, 0.1f, 1.0f};
    // Called after every change of the strokes (a point added, a stroke
    // erased, undo, clear, new strokes set).
    std::function<void()> onChange;

    StrokeSurface();

    const std::vector<Stroke>& strokes() const { return strokes_; }
    // Replaces the strokes (those read back from a file); forgets the undo
    // history and any stroke being drawn. Calls no onChange.
    void SetStrokes(std::vector<Stroke> strokes);
    // Takes back the last change (a stroke, an erasure or a clear); false
    // when there is nothing to take back.
    bool Undo();
    bool canUndo() const { return !history_.empty(); }
    // Removes every stroke (undoable).
    void Clear();

    // The stroke drawing steps, in picture coordinates: what the pointer
    // does while drawing, and what the headless runner's strokes do.
    void BeginStroke(Vec2 picture);
    void ExtendStroke(Vec2 picture);
    void EndStroke();
    // Removes every stroke that passes within eraserRadius of `picture`;
    // true when one went.
    bool EraseAt(Vec2 picture);

    float zoom() const { return zoom_; }
    Vec2 origin() const { return origin_; }
    // Sets the zoom (clamped to its limits) about a picture point kept at the
    // centre of the view as far as the picture allows.
    void SetZoom(float zoom, Vec2 centre);
    // Zooms by `factor` keeping the picture point under `screen` in place.
    void ZoomAt(Vec2 screen, float factor) override;
    // Moves the view with a drag of the picture by `screenDelta` pixels.
    void PanBy(Vec2 screenDelta);
    // Screen (pixels, origin bottom-left) to picture and back, through the
    // view.
    Vec2 ToPicture(Vec2 screen) const;
    Vec2 ToScreen(Vec2 picture) const;

    bool HandlesPointer(PointerEventKind kind) const override;
    void OnPointer(PointerEventKind kind, const PointerEvent& event) override;
    void Update() override;
    void Emit(DrawSink& sink) const override;
    void Describe(nlohmann::json& node) const override;

    // The strokes as saved and back. FromJson says what is wrong (naming the
    // stroke and the field) and leaves `out` as it was.
    static nlohmann::json ToJson(const std::vector<Stroke>& strokes);
    static std::string FromJson(const nlohmann::json& j, std::vector<Stroke>& out);

private:
    void Remember();
    void Changed();
    // Keeps the view inside the picture and shows it on the image.
    void ApplyView();

    std::vector<Stroke> strokes_;
    std::vector<std::vector<Stroke>> history_;
    bool stroking_ = false;
    float zoom_ = 1.0f;
    Vec2 origin_{0.0f, 0.0f};
    // The press being followed: where it was last (screen) and whether it
    // moved beyond a tap.
    bool down_ = false;
    Vec2 last_;
    Vec2 downAt_;
    bool moved_ = false;
    // What the strokes were when the press went down, and the undo steps it
    // made: a cancelled press takes them back.
    std::vector<Stroke> atDown_;
    size_t remembered_ = 0;
    // The last tap that may be the first of a double tap: when and where.
    double tapTime_ = -1.0;
    Vec2 tapAt_;
};

}  // namespace engine
