#pragma once
// Registration of each part of the game with the engine: the component types
// of its scenes and templates, and the reset of its class-level state.

namespace engine {
class ComponentRegistry;
}

namespace game {

void RegisterAds(engine::ComponentRegistry& r);
void ResetAds();
void RegisterTitleScreen(engine::ComponentRegistry& r);
void ResetTitleScreen();
void RegisterMapScreen(engine::ComponentRegistry& r);
void ResetMapScreen();
void RegisterGameScreens(engine::ComponentRegistry& r);
void ResetGameScreens();
void RegisterHintScreen(engine::ComponentRegistry& r);
void ResetHintScreen();
void RegisterStoryScreens(engine::ComponentRegistry& r);
void ResetStoryScreens();
void RegisterAnimations(engine::ComponentRegistry& r);
void RegisterRoomScenes(engine::ComponentRegistry& r);
void ResetRoomScenes();

}  // namespace game
