#pragma once
// The drawn characters of a story screen: three black cats that step aside
// and come back, a tilting seagull, a boss walking to and fro, a white cat
// leaning over and a heart that bobs and floats away. The characters are
// direct children of this component's object, found by name on the first run.

#include "engine/core/Object.h"

namespace engine {
class Image;
}

class CharactorAnimationController : public engine::Component {
    ENGINE_COMPONENT(CharactorAnimationController)
public:
    engine::Transform* blackCat1TF = nullptr;
    engine::Transform* blackCat2TF = nullptr;
    engine::Transform* blackCat3TF = nullptr;
    engine::Transform* seagullTF = nullptr;
    engine::Transform* bossTF = nullptr;
    engine::Transform* whiteCatTF = nullptr;
    engine::Transform* heartTF = nullptr;
    engine::Image* heartImage = nullptr;

    void Start() override;

    void BlackCatAnimation();
    void SeagullAnimation();
    void BossAnimation();
    void WhiteCatAnimation();
    void HeartAnimation();
};
