#pragma once
// The game as the application sees it: its component types for the data
// files, and its process-wide state.

namespace engine {
class ComponentRegistry;
}

namespace game {

// The scene the build starts in.
inline constexpr const char* kBootScene = "BootScene";
// The scene the boot scene hands over to: the first one drawn.
inline constexpr const char* kFirstScene = "TitleScene";

void RegisterGameComponents(engine::ComponentRegistry& registry);
// Puts every class-level field of the game back to its start value, as a new
// process would have it (tests run many games in one process).
void ResetProcessState();

}  // namespace game
