/*
 * Starts the confetti effects that are set and then the level-complete sound, which is skipped
 * when the world has no AudioManager instance.
 */
#include "level/FinishLine.h"

#include "audio/AudioManager.h"
#include "platform/data/Reflect.h"
#include "platform/fx/ParticleEffect.h"

namespace game {

PLATFORM_REGISTER_COMPONENT(FinishLine) {
  t.field("confettis", &FinishLine::confettis);
  t.method("PlayConfettiParticles", &FinishLine::PlayConfettiParticles);
}

void FinishLine::PlayConfettiParticles() {
  for (auto* confetti : confettis) {
    if (confetti) confetti->play();
  }
  if (AudioManager::statics(world()).instance) AudioManager::statics(world()).instance->playLevelCompleteSound();
}

}  // namespace game
