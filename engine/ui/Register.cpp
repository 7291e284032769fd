// The engine's own component types, as data files name them.

#include <sstream>

#include "engine/anim/Timeline.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Resources.h"
#include "engine/ui/StrokeSurface.h"
#include "engine/ui/Ui.h"

namespace engine {

namespace {
// A field holding one binding or an array of them.
template <class T>
void AddBindings(TypeBuilder<T>& b, const char* name, std::vector<Action> T::*list) {
    // The handler captures the member pointer `list` by value, so one template serves any
    // component with a vector of actions, such as Button::onClick and InputField::onEndEdit.
    b.Custom(name, [list](T& c, const nlohmann::json& v, LoadContext& ctx) {
        // A lone binding is wrapped in an array of one, so both forms take the same path below.
        const nlohmann::json arr = v.is_array() ? v : nlohmann::json::array({v});
        (c.*list).assign(arr.size(), Action());
        // The list already has its full size here, because each callback writes to its slot by
        // index. The callbacks keep a reference to the component, so it must stay at the same
        // address, and its list must not shrink, until they have run.
        for (size_t i = 0; i < arr.size(); ++i) {
            ctx.BindLater(arr[i], [&c, list, i](Action a) { (c.*list)[i] = std::move(a); });
        }
    });
}
}  // namespace

// Each string is the key a data file uses and is tied to its member by pointer. Renaming a member
// is harmless to the files, but renaming a string stops it matching the files that use it.
void RegisterEngineComponents(ComponentRegistry& r) {
    Timeline::Register(r);
    r.Add<Canvas>().Field("sortingOrder", &Canvas::sortingOrder);
    r.Add<CanvasScaler>()
        .Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
    r.Add<Image>()
        .Field("sprite", &Image::sprite)
        .Field("color", &Image::color)
        .Field("raycastTarget", &Image::raycastTarget)
        .Field("preserveAspect", &Image::preserveAspect);
    r.Add<Text>()
        .Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("bold", &Text::bold)
        .Field("color", &Text::color)
        .Field("raycastTarget", &Text::raycastTarget);
    {
        // AddBindings is a free function that takes the builder by reference, so the builder needs
        // a name here instead of one long chain.
        auto b = r.Add<Button>();
        b.Field("interactable", &Button::interactable);
        AddBindings(b, "onClick", &Button::onClick);
    }
    {
        auto b = r.Add<InputField>();
        b.Field("text", &InputField::text)
            .Field("characterLimit", &InputField::characterLimit)
            .Field("textComponent", &InputField::textComponent)
            .Field("placeholder", &InputField::placeholder);
        AddBindings(b, "onEndEdit", &InputField::onEndEdit);
    }
    r.Add<ScrollRect>()
        .Field("content", &ScrollRect::content)
        .Field("viewport", &ScrollRect::viewport)
        .Field("vertical", &ScrollRect::vertical)
        .Custom("verticalNormalizedPosition", [](ScrollRect& s, const nlohmann::json& v, LoadContext& ctx) {
            // The position is set through a method and not stored straight into a member, hence
            // Custom instead of Field.
            s.SetVerticalNormalizedPosition(ReadFloat(v, ctx));
        });
    r.Add<SpriteRenderer>()
        .Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("sortingOrder", &SpriteRenderer::sortingOrder)
        .Field("size", &SpriteRenderer::size);
    {
        // Each limit within reason, named by its field when it is not.
        const auto ranged = [](float StrokeSurface::*field, float lo, float hi) {
            // The bounds and the member pointer are captured by value, since this lambda runs
            // after the call to `ranged` has returned.
            return [field, lo, hi](StrokeSurface& s, const nlohmann::json& v, LoadContext& ctx) {
                const float f = ReadFloat(v, ctx);
                // Written as a negated test so that NaN fails too, as every ordered comparison
                // with it is false. A maxZoom of 20 gives "must be from 1 to 16".
                if (!(f >= lo && f <= hi)) {
                    std::ostringstream range;
                    range << "must be from " << lo << " to " << hi;
                    ctx.Fail(range.str());
                }
                s.*field = f;
            };
        };
        // Each limit is checked alone, so minZoom 3 with maxZoom 2 gets through;
        // StrokeSurface::ApplyView then uses 3 as both limits.
        r.Add<StrokeSurface>()
            .Field("raycastTarget", &StrokeSurface::raycastTarget)
            .Custom("minZoom", ranged(&StrokeSurface::minZoom, 1.0f, 16.0f))
            .Custom("maxZoom", ranged(&StrokeSurface::maxZoom, 1.0f, 16.0f))
            .Custom("doubleTapZoom", ranged(&StrokeSurface::doubleTapZoom, 1.0f, 16.0f))
            .Custom("doubleTapSeconds", ranged(&StrokeSurface::doubleTapSeconds, 0.05f, 2.0f))
            .Custom("lineWidth", ranged(&StrokeSurface::lineWidth, 0.001f, 0.2f))
            .Custom("eraserRadius", ranged(&StrokeSurface::eraserRadius, 0.001f, 0.5f));
    }
    r.Add<BoxCollider>().Field("size", &BoxCollider::size);
    r.Add<AudioSource>()
        .Field("loop", &AudioSource::loop)
        .Field("volume", &AudioSource::volume)
        .Custom("clip", [](AudioSource& a, const nlohmann::json& v, LoadContext& ctx) {
            const std::string path = ReadString(v, ctx);
            // The clip is looked up while the component is being read, through the current engine,
            // so a wrong path is reported at load with its name.
            a.clip = Engine::Current().resources().LoadClip(path);
            if (!a.clip) ctx.Fail("no audio clip " + Quoted(path));
        });
}

}  // namespace engine
