#pragma once
// The story pages: the opening on the first start, one chapter page after
// every fifth riddle and the ending after the last one. Opening and ending
// pages lie side by side on a strip that the next and return buttons slide
// by one page width; a chapter page is one picture chosen by the chapter.

#include <memory>
#include <optional>

#include "boot/AtlasSprite.h"
#include "boot/LayoutController.h"
#include "boot/ObjectController.h"

namespace game {

class MangaSceneManager final : public LayoutController {
    ENGINE_COMPONENT(MangaSceneManager)
public:
    enum class STATUS { Opening = 0, Quest = 1, Ending = 2 };

    // The children of "CanvasManga" by name.
    std::shared_ptr<ObjectDictionary> GO = std::make_shared<ObjectDictionary>();
    // Step of the strip per page: pages move left.
    float moveDistance = -1000.0f;
    // The strip being shown: "Opening", "Quest" or "Ending".
    engine::Transform* moveTF = nullptr;
    // Pages stepped forward from the first page.
    int clickCount = 0;
    std::optional<AtlasSprite> mangaSprite1;
    std::optional<AtlasSprite> mangaSprite2;
    // Holder object given by the scene.
    engine::GameObject* popup = nullptr;
    STATUS status = STATUS::Opening;
    // Forward steps in the opening / ending before next leaves it.
    int openingMax = 4;
    int endingMax = 0;
    // X position the strip was last sent to.
    float movePosition = 0.0f;

    engine::Task OnActiveLayout() override;
    void ChangeStatus();
    void SetManga();
    void SetButton();
    void OnClickButtonNext();
    void OnClickButtonReturn();
    void OnClickButtonMap();
    void OnClickButtonNextQuest();

    // The chapter shown after the riddle before `nowStage`: 6 gives 1, 46 gives 9.
    static int ChapterOf(int nowStage) { return nowStage / 5; }
    // Chapters 1 to 6 sit in the first sheet, 7 and above in the second.
    static constexpr int firstSheetLastChapter = 6;

private:
    engine::GameObject* Named(const std::string& name) const;
    void SetActive(const std::string& name, bool active) const;
    void SlideTo(float x);
};

}  // namespace game
