/*
 * Keeps strokes in picture coordinates together with a view (zoom and origin) onto the picture,
 * and turns pointer events into changes of one or the other. While drawing, a screen point goes
 * through ToPicture to BeginStroke, ExtendStroke or EraseAt; otherwise it pans, or zooms on a
 * double tap. BeginStroke, EraseAt and Clear save the whole list with Remember before they touch
 * it and call Changed after. Changes of the view end in ApplyView, which clamps it and hands it to
 * the Image beside. Emit takes the strokes back to the screen through ToScreen.
 */
#include "engine/ui/StrokeSurface.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"

namespace engine {

namespace {
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float Distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Distance of `p` from the segment a-b.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    // Both ends in one place: the division below would be by zero.
    if (len2 <= 0.0f) return Distance(p, a);
    // How far along the segment the nearest point lies, held to its ends. For a (0,0), b (2,0) and
    // p (3,0) it is 6/4, cut to 1, so the distance is 1, measured from b.
    const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f);
    return Distance(p, {a.x + t * dx, a.y + t * dy});
}

// Cuts the segment a-b to the rectangle r (Liang-Barsky); false when none of
// it is inside.
bool ClipSegment(const Rect& r, Vec2& a, Vec2& b) {
    float t0 = 0.0f;
    float t1 = 1.0f;
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    // One entry per edge: low x, high x, low y, high y. A negative p means the segment is entering
    // across that edge and raises t0; a positive one means it is leaving and lowers t1. With x
    // from 0 to 10 and a segment from -5 to 15, t0 becomes 5/20 = 0.25 and t1 15/20 = 0.75, which
    // gives x 0 and 10.
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {a.x - r.x, r.x + r.w - a.x, a.y - r.y, r.y + r.h - a.y};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: the segment is either wholly outside it or not limited by it, and
        // there is nothing to divide by.
        if (p[i] == 0.0f) {
            if (q[i] < 0.0f) return false;
            continue;
        }
        const float t = q[i] / p[i];
        if (p[i] < 0.0f) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return false;
    }
    // Both new ends are measured from the old start, which the next line overwrites.
    const Vec2 start = a;
    a = {start.x + t0 * dx, start.y + t0 * dy};
    b = {start.x + t1 * dx, start.y + t1 * dy};
    return true;
}

// Four decimals are far finer than a pixel of any picture.
double Round4(float v) { return std::round(static_cast<double>(v) * 10000.0) / 10000.0; }
}  // namespace

// Emit multiplies each stroke's alpha by this one, so full alpha shows the ink as it was chosen.
StrokeSurface::StrokeSurface() { color = Color{1.0f, 1.0f, 1.0f, 1.0f}; }

void StrokeSurface::SetStrokes(std::vector<Stroke> strokes) {
    strokes_ = std::move(strokes);
    history_.clear();
    // Without this a drag still going on would add its points to the last of the new strokes.
    stroking_ = false;
}

// Call it before the change, as it saves the state that Undo returns to. It copies the whole list,
// and past kMaxUndo the oldest copy goes. The count in remembered_ tells a cancelled press how
// many steps to drop.
void StrokeSurface::Remember() {
    ++remembered_;
    history_.push_back(strokes_);
    if (history_.size() > kMaxUndo) history_.erase(history_.begin());
}

void StrokeSurface::Changed() {
    // Calling an empty std::function would throw.
    if (onChange) onChange();
}

bool StrokeSurface::Undo() {
    // Ends the stroke in progress even when there is nothing to undo, so a further drag can't
    // extend a stroke from the restored list.
    stroking_ = false;
    if (history_.empty()) return false;
    strokes_ = std::move(history_.back());
    history_.pop_back();
    Changed();
    return true;
}

void StrokeSurface::Clear() {
    stroking_ = false;
    // Clearing an empty surface leaves no undo step and reports no change.
    if (strokes_.empty()) return;
    Remember();
    strokes_.clear();
    Changed();
}

void StrokeSurface::BeginStroke(Vec2 picture) {
    if (strokes_.size() >= kMaxStrokes) return;
    // The only undo step of the stroke: ExtendStroke adds none, so one Undo removes the stroke
    // with all its points.
    Remember();
    strokes_.push_back({ink, {{Clamp01(picture.x), Clamp01(picture.y)}}});
    stroking_ = true;
    Changed();
}

void StrokeSurface::ExtendStroke(Vec2 picture) {
    if (!stroking_ || strokes_.empty()) return;
    std::vector<Vec2>& points = strokes_.back().points;
    const Vec2 p{Clamp01(picture.x), Clamp01(picture.y)};
    // The distance is taken from the last point kept, not from the last one offered, so a slow
    // drag still gets drawn: with minStep 0.002, steps of 0.0015 along a line keep every second
    // point.
    if (points.size() >= kMaxPoints || Distance(points.back(), p) < minStep) return;
    points.push_back(p);
    Changed();
}

void StrokeSurface::EndStroke() { stroking_ = false; }

bool StrokeSurface::EraseAt(Vec2 picture) {
    const auto touched = [&](const Stroke& s) {
        // A dot has no segment for the loop below to test.
        if (s.points.size() == 1) return Distance(picture, s.points[0]) <= eraserRadius;
        for (size_t i = 1; i < s.points.size(); ++i) {
            if (SegmentDistance(picture, s.points[i - 1], s.points[i]) <= eraserRadius) return true;
        }
        return false;
    };
    // Asked before Remember, so an eraser that hits nothing adds no undo step. In an eraser drag,
    // each call that removes something makes a step of its own.
    if (std::none_of(strokes_.begin(), strokes_.end(), touched)) return false;
    Remember();
    strokes_.erase(std::remove_if(strokes_.begin(), strokes_.end(), touched), strokes_.end());
    Changed();
    return true;
}

void StrokeSurface::ApplyView() {
    // NaN limits from a data file fall back to no zoom at all.
    const float lo = std::isfinite(minZoom) && minZoom >= 1.0f ? minZoom : 1.0f;
    const float hi = std::isfinite(maxZoom) && maxZoom >= lo ? maxZoom : lo;
    // std::clamp lets NaN through, so a zoom that isn't finite is replaced first; the origin gets
    // the same treatment below.
    if (!std::isfinite(zoom_)) zoom_ = lo;
    zoom_ = std::clamp(zoom_, lo, hi);
    const float span = 1.0f / zoom_;
    if (!std::isfinite(origin_.x)) origin_.x = 0.0f;
    if (!std::isfinite(origin_.y)) origin_.y = 0.0f;
    // At zoom 4 the span is 0.25 and the origin may run from 0 to 0.75. The zoom is at least 1
    // here, so the upper bound can't fall below 0.
    origin_.x = std::clamp(origin_.x, 0.0f, 1.0f - span);
    origin_.y = std::clamp(origin_.y, 0.0f, 1.0f - span);
    if (Image* image = gameObject().GetComponent<Image>()) image->uvRect = {origin_.x, origin_.y, span, span};
}

void StrokeSurface::SetZoom(float zoom, Vec2 centre) {
    zoom_ = zoom;
    // The first call clamps the zoom, so that the span below comes from the zoom really in use;
    // the second clamps the origin. Zoom 2 about (0, 0) asks for origin -0.25 and gets 0.
    ApplyView();
    const float span = 1.0f / zoom_;
    origin_ = {centre.x - span / 2.0f, centre.y - span / 2.0f};
    ApplyView();
}

void StrokeSurface::ZoomAt(Vec2 screen, float factor) {
    // The negated test turns away NaN as well as zero and negative factors.
    if (!(factor > 0.0f) || !std::isfinite(factor)) return;
    const Rect r = ScreenRect();
    if (r.w <= 0.0f || r.h <= 0.0f) return;
    const Vec2 t{Clamp01((screen.x - r.x) / r.w), Clamp01((r.y + r.h - screen.y) / r.h)};
    // The picture point under the pointer, taken before the zoom changes. From zoom 1 and origin
    // 0, with t 0.75 and factor 2, u is 0.75 and the new origin 0.75 - 0.375 = 0.375, which puts u
    // back at 0.75 of the rectangle. The last clamp may shift it near the picture's edges.
    const Vec2 u{origin_.x + t.x / zoom_, origin_.y + t.y / zoom_};
    zoom_ *= factor;
    ApplyView();
    origin_ = {u.x - t.x / zoom_, u.y - t.y / zoom_};
    ApplyView();
}

void StrokeSurface::PanBy(Vec2 d) {
    const Rect r = ScreenRect();
    if (r.w <= 0.0f || r.h <= 0.0f) return;
    // The origin moves against the drag, so the picture follows the pointer: 100 pixels on a
    // rectangle 400 wide at zoom 2 is 0.125. The sign differs for y because screen y runs up and
    // picture y down.
    origin_.x -= d.x / (r.w * zoom_);
    origin_.y += d.y / (r.h * zoom_);
    ApplyView();
}

Vec2 StrokeSurface::ToPicture(Vec2 screen) const {
    const Rect r = ScreenRect();
    if (r.w <= 0.0f || r.h <= 0.0f) return origin_;
    // Not clamped: a point off the rectangle can come out below 0 or above 1. BeginStroke and
    // ExtendStroke clamp it themselves.
    return {origin_.x + (screen.x - r.x) / r.w / zoom_, origin_.y + (r.y + r.h - screen.y) / r.h / zoom_};
}

Vec2 StrokeSurface::ToScreen(Vec2 picture) const {
    const Rect r = ScreenRect();
    return {r.x + (picture.x - origin_.x) * zoom_ * r.w, r.y + r.h - (picture.y - origin_.y) * zoom_ * r.h};
}

bool StrokeSurface::HandlesPointer(PointerEventKind kind) const {
    // Click is left out, as OnPointer works out taps from Down and Up.
    return kind == PointerEventKind::Down || kind == PointerEventKind::Up || kind == PointerEventKind::Drag;
}

void StrokeSurface::OnPointer(PointerEventKind kind, const PointerEvent& e) {
    const Vec2 p = e.screenPosition;
    // How far a tap may wander: 10.8 pixels on a screen 1080 high, and never under one pixel.
    const float slop = std::max(1.0f, static_cast<float>(engine().device().screenHeight) / 100.0f);
    switch (kind) {
        case PointerEventKind::Down:
            down_ = true;
            last_ = p;
            downAt_ = p;
            moved_ = false;
            // Taken before the press draws or erases anything; with remembered_ at zero it lets a
            // cancelled press be undone whole.
            atDown_ = strokes_;
            remembered_ = 0;
            if (drawing && eraser) {
                EraseAt(ToPicture(p));
            } else if (drawing) {
                BeginStroke(ToPicture(p));
            }
            break;
        case PointerEventKind::Drag:
            if (!down_) break;
            // Stays set until the next press, so dragging away and back is no tap.
            if (Distance(p, downAt_) > slop) moved_ = true;
            if (drawing && eraser) {
                EraseAt(ToPicture(p));
            } else if (drawing) {
                ExtendStroke(ToPicture(p));
            } else if (zoom_ > minZoom) {
                PanBy({p.x - last_.x, p.y - last_.y});
            }
            last_ = p;
            break;
        case PointerEventKind::Up: {
            if (!down_) break;
            down_ = false;
            if (e.cancelled) {
                // A pinch took the press over: what it drew or erased goes.
                EndStroke();
                tapTime_ = -1.0;
                if (strokes_ != atDown_) {
                    strokes_ = atDown_;
                    // The history may hold fewer steps than the press made, since Remember drops
                    // the oldest: 120 erasures leave 100, and without the minimum the subtraction
                    // would wrap around.
                    history_.resize(history_.size() - std::min(remembered_, history_.size()));
                    Changed();
                }
                break;
            }
            if (drawing) {
                EndStroke();
                tapTime_ = -1.0;
                break;
            }
            if (moved_) {
                tapTime_ = -1.0;
                break;
            }
            const double now = engine().time();
            // A negative tapTime_ means no first tap is waiting. The small addition absorbs
            // rounding of the times.
            if (tapTime_ >= 0.0 && now - tapTime_ <= doubleTapSeconds + 1e-6 && Distance(p, tapAt_) <= 4.0f * slop) {
                tapTime_ = -1.0;
                if (zoom_ > minZoom + 1e-4f) {
                    SetZoom(minZoom, {0.5f, 0.5f});
                } else {
                    // ZoomAt multiplies, so the target is divided by the current zoom; ApplyView
                    // still holds the result to maxZoom.
                    ZoomAt(p, doubleTapZoom / zoom_);
                }
            } else {
                // A tap too late or too far from the last one becomes the first of a new pair.
                tapTime_ = now;
                tapAt_ = p;
            }
            break;
        }
        default:
            break;
    }
}

void StrokeSurface::Update() {
    // The view is kept on the image even when the image's sprite changes.
    ApplyView();
}

void StrokeSurface::Emit(DrawSink& sink) const {
    const Rect r = ScreenRect();
    if (r.w <= 0.0f || r.h <= 0.0f) return;
    // A fraction of the picture's width in pixels: 0.012 of 1000 at zoom 2 is 24. Thin lines stay
    // at least one pixel wide.
    const float width = std::max(1.0f, lineWidth * r.w * zoom_);
    for (const Stroke& s : strokes_) {
        Color c = s.color;
        c.a *= color.a;
        if (s.points.size() == 1) {
            const Vec2 p = ToScreen(s.points[0]);
            if (!r.Contains(p)) continue;
            sink.DrawSprite({.sprite = nullptr, .screen = {p.x - width / 2, p.y - width / 2, width, width}, .color = c});
            continue;
        }
        for (size_t i = 1; i < s.points.size(); ++i) {
            const Vec2 a0 = ToScreen(s.points[i - 1]);
            const Vec2 b0 = ToScreen(s.points[i]);
            Vec2 a = a0;
            Vec2 b = b0;
            if (!ClipSegment(r, a, b)) continue;
            const float len = Distance(a, b);
            // For a piece of no length atan2 gives 0, so the direction stays finite, where
            // dividing by the length would not.
            const float angle = std::atan2(b.y - a.y, b.x - a.x);
            const Vec2 dir{std::cos(angle), std::sin(angle)};
            // An end inside the view reaches half the line's width further,
            // which closes the joints; an end cut at the view's edge stays
            // there.
            const float back = a == a0 ? width / 2.0f : 0.0f;
            const float ahead = b == b0 ? width / 2.0f : 0.0f;
            const float w = len + back + ahead;
            // The middle shifts by half the difference between the two extensions: with 5 pixels
            // added behind and none ahead, it moves 2.5 pixels back.
            const Vec2 mid{(a.x + b.x) / 2.0f + dir.x * (ahead - back) / 2.0f,
                           (a.y + b.y) / 2.0f + dir.y * (ahead - back) / 2.0f};
            sink.DrawSprite({.sprite = nullptr,
                             .screen = {mid.x - w / 2.0f, mid.y - width / 2.0f, w, width},
                             .rotation = angle * 180.0f / kPi,
                             .color = c});
        }
    }
}

nlohmann::json StrokeSurface::ToJson(const std::vector<Stroke>& strokes) {
    // Made an array explicitly, so that no strokes are saved as an empty list and not as null.
    nlohmann::json out = nlohmann::json::array();
    for (const Stroke& s : strokes) {
        nlohmann::json points = nlohmann::json::array();
        for (const Vec2& p : s.points) points.push_back({Round4(p.x), Round4(p.y)});
        out.push_back({{"color", {Round4(s.color.r), Round4(s.color.g), Round4(s.color.b), Round4(s.color.a)}},
                       {"points", std::move(points)}});
    }
    return out;
}

// Strokes gather in a local list and reach `out` only once all have passed; an empty message means
// success.
std::string StrokeSurface::FromJson(const nlohmann::json& j, std::vector<Stroke>& out) {
    if (!j.is_array()) return "the strokes are not a list";
    if (j.size() > kMaxStrokes) return "more than " + std::to_string(kMaxStrokes) + " strokes";
    const auto unit = [](const nlohmann::json& v) {
        // The type is tested first, because get<double> throws on a value such as a string.
        return v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= 0.0 && v.get<double>() <= 1.0;
    };
    std::vector<Stroke> strokes;
    for (size_t i = 0; i < j.size(); ++i) {
        const std::string at = "stroke " + std::to_string(i + 1);
        const nlohmann::json& s = j[i];
        if (!s.is_object()) return at + " is not an object";
        // The order matters: indexing a const JSON object by a key it lacks is undefined, so
        // `contains` comes first.
        if (!s.contains("color") || !s["color"].is_array() || s["color"].size() != 4 ||
            !std::all_of(s["color"].begin(), s["color"].end(), unit)) {
            return at + ": \"color\" is not four numbers from 0 to 1";
        }
        if (!s.contains("points") || !s["points"].is_array() || s["points"].empty()) {
            return at + ": \"points\" is not a list of points";
        }
        if (s["points"].size() > kMaxPoints) return at + ": more than " + std::to_string(kMaxPoints) + " points";
        Stroke stroke;
        const nlohmann::json& c = s["color"];
        stroke.color = {c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), c[3].get<float>()};
        for (size_t k = 0; k < s["points"].size(); ++k) {
            const nlohmann::json& p = s["points"][k];
            if (!p.is_array() || p.size() != 2 || !unit(p[0]) || !unit(p[1])) {
                return at + ": point " + std::to_string(k + 1) + " is not two numbers from 0 to 1";
            }
            stroke.points.push_back({p[0].get<float>(), p[1].get<float>()});
        }
        strokes.push_back(std::move(stroke));
    }
    out = std::move(strokes);
    return {};
}

void StrokeSurface::Describe(nlohmann::json& node) const {
    // The image beside it says the alpha.
    node["surface"] = {{"zoom", Round4(zoom_)},
                       {"origin", {Round4(origin_.x), Round4(origin_.y)}},
                       {"drawing", drawing},
                       {"eraser", eraser},
                       {"ink", {Round4(ink.r), Round4(ink.g), Round4(ink.b), Round4(ink.a)}},
                       {"strokes", ToJson(strokes_)}};
}

}  // namespace engine
