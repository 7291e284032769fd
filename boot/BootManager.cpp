/*
 * Polls once a frame until the set-up flag is raised; the object outlives the scene load, so it is
 * destroyed by hand.
 */
#include "boot/BootManager.h"

#include "boot/Initializer.h"
#include "engine/core/Engine.h"
#include "game/Game.h"

namespace game {

void BootManager::Start() {
    engine().DontDestroyOnLoad(gameObject());
    StartCoroutine(WaitInitialize());
}

engine::Task BootManager::WaitInitialize() {
    while (!Initializer::isInitialized) co_await engine::WaitFrame{};
    engine().LoadScene(kFirstScene);
    engine().Destroy(gameObject());
}

}  // namespace game
