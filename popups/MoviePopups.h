#pragma once
// The popups of the hint flow: the video offer (watch a video to read the
// hint), the no-video notice and the not-select notice. Each fills the
// object registry from its own tree one frame after it is placed, keeps that
// dictionary for its class and closes itself with "pyoko".

#include <memory>
#include <string>

#include "boot/LayoutController.h"
#include "boot/ObjectController.h"

namespace game {

// Shared by the three popups: activation, the close with its sound, and the
// guard that lets a popup act on one closing tap only.
class MoviePopupBase : public LayoutController {
public:
    // Does nothing; kept for templates that bind it.
    void View() {}
    // Plays "pyoko" and destroys the popup at the end of the frame. A popup
    // that is already closing ignores further calls.
    void Hide();
    bool closing() const { return closing_; }

protected:
    // Fills the registry from the popup's own tree (added to whatever the
    // registry holds) and returns the registry's dictionary.
    std::shared_ptr<ObjectDictionary> RegisterObjects();
    // Sets the text of "Text" in `dict`; absent objects are ignored.
    static void SetDescription(const ObjectDictionary& dict, const std::string& text);
    static bool IsJapanese();

private:
    bool closing_ = false;
};

class ShowMovieController final : public MoviePopupBase {
    ENGINE_COMPONENT(ShowMovieController)
public:
    static inline const std::string kTemplate = "Prefabs/Popup/Popup_ShowMovie";
    static inline const std::string kTextJapanese = "動画を視聴して\nヒントを見ますか？";
    static inline const std::string kTextEnglish = "Read the video and read the tips";

    static inline std::shared_ptr<ObjectDictionary> popupGO = std::make_shared<ObjectDictionary>();

    engine::Task OnActiveLayout() override;
    // Closes the popup, silences effects and music and asks for a rewarded
    // video. Acts once: a second tap on a closing popup is ignored.
    void OnClickShow();

    static void ResetStatics() { popupGO = std::make_shared<ObjectDictionary>(); }
};

class NoMovieController final : public MoviePopupBase {
    ENGINE_COMPONENT(NoMovieController)
public:
    static inline const std::string kTemplate = "Prefabs/Popup/Popup_NoMovie";
    static inline const std::string kTextJapanese = "ただいま見れる動画はありません\n時間をおいてから\n再度お試しください";
    static inline const std::string kTextEnglish = "Please see again later";

    static inline std::shared_ptr<ObjectDictionary> popupGO = std::make_shared<ObjectDictionary>();

    engine::Task OnActiveLayout() override;

    static void ResetStatics() { popupGO = std::make_shared<ObjectDictionary>(); }
};

// A notice whose whole content is in its template; it sets no text.
class NotSelectController final : public MoviePopupBase {
    ENGINE_COMPONENT(NotSelectController)
public:
    static inline const std::string kTemplate = "Prefabs/Popup/Popup_NotSelect";

    static inline std::shared_ptr<ObjectDictionary> popupGO = std::make_shared<ObjectDictionary>();

    engine::Task OnActiveLayout() override;

    static void ResetStatics() { popupGO = std::make_shared<ObjectDictionary>(); }
};

}  // namespace game
