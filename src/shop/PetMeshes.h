#pragma once

namespace game {

// Names of the five pet meshes, in pet order; each faces -z and stands about one unit tall on
// y = 0. They join the shared mesh library when the program starts.
inline constexpr const char* kPetMeshes[] = {"PetChick", "PetCat", "PetBunny", "PetFrog", "PetPenguin"};

}  // namespace game
