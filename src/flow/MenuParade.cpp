/*
 * Builds the moving backdrop of the title screens and keeps it running in a loop. onStart lays the
 * road and fills a crowd object parented to this one; onUpdate then moves this object alone, so
 * the crowd rides along while the road stays put.
 */
#include "flow/MenuParade.h"

#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/Content.h"
#include "platform/data/Reflect.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/gfx/SkinnedMeshRenderer.h"
#include "run/PlayerPrefsManager.h"
#include "squad/SquadFormation.h"

namespace game {

void MenuParade::onStart() {
  startZ_ = gameObject().localPosition().z;
  // Piece i starts at i * pieceLength: with 12 pieces of 20 they start at 0, 20 and so on up to
  // 220. An empty template lays no road.
  for (int i = 0; i < roadPieces && !roadPiece.empty(); ++i)
    platform::instantiate(roadPiece, {0.0f, 0.0f, pieceLength * float(i)}, platform::Quat(1, 0, 0, 0));
  crowd_ = world().createObject("Crowd", &gameObject());
  const int skin = prefs::GetIndexPlayer(world());
  for (int i = 0; i < count && !runner.empty(); ++i) {
    platform::GameObject* body = platform::instantiate(runner, crowd_);
    body->setLocalPosition(SquadFormation::spiralSlot(i, spacing, 1.0f));
    std::vector<platform::SkinnedMeshRenderer*> skins;
    body->getComponentsInChildren(skins);
    for (auto* skinned : skins) {
      // A skin index outside a renderer's material list leaves that renderer with the material it
      // came with.
      if (skin >= 0 && size_t(skin) < skinned->materials.size()) skinned->selectMaterial(skin);
    }
    if (auto* animator = body->getComponent<platform::Animator>()) {
      animator->setInteger("State", 1);  // the runners' run
      animator->play("Run");
      // Out of step, as a real crowd runs.
      animator->advance(float(i % 7) * 0.1f);
    }
  }
}

void MenuParade::onUpdate() {
  platform::Vec3 p = gameObject().localPosition();
  p.z += speed * world().time().deltaTime;
  // Subtracting the length instead of resetting to startZ_ keeps the overshoot, so the speed shows
  // no hitch: from a start of 0, 160.08 becomes 0.08. For the road to match, loopLength should be
  // a whole number of pieces, as 160 is 8 * 20. A loopLength of 0 turns the wrap off.
  if (loopLength > 0.0f && p.z >= startZ_ + loopLength) p.z -= loopLength;
  gameObject().setLocalPosition(p);
}

PLATFORM_REGISTER_COMPONENT(MenuParade) {
  t.field("runner", &MenuParade::runner);
  t.field("roadPiece", &MenuParade::roadPiece);
  t.field("roadPieces", &MenuParade::roadPieces);
  t.field("pieceLength", &MenuParade::pieceLength);
  t.field("count", &MenuParade::count);
  t.field("spacing", &MenuParade::spacing);
  t.field("speed", &MenuParade::speed);
  t.field("loopLength", &MenuParade::loopLength);
  t.check([](const MenuParade& m) -> std::string {
    if (m.count < 0 || m.count > 200) return "count must be 0..200";
    if (m.loopLength < 0.0f) return "loopLength must not be negative";
    return "";
  });
}

}  // namespace game
