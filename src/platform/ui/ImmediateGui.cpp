/*
 * Holds a world's registered clients, without duplicates, and runs each pass over a copy of the
 * list, so clients may register or leave during it.
 */
#include "platform/ui/ImmediateGui.h"

#include <algorithm>

#include "platform/ui/ImmediateGuiSystem.h"

namespace platform {

void ImmediateGuiSystem::add(GuiClient* client) {
  if (std::find(clients_.begin(), clients_.end(), client) == clients_.end()) clients_.push_back(client);
}

void ImmediateGuiSystem::remove(GuiClient* client) { std::erase(clients_, client); }

void ImmediateGuiSystem::pass(ImmediateGui& gui) {
  // A client may disable itself (or another) while the pass runs.
  running_.assign(clients_.begin(), clients_.end());
  // A client removed earlier in this pass is skipped; one added now waits for the next.
  for (GuiClient* c : running_)
    if (std::find(clients_.begin(), clients_.end(), c) != clients_.end()) c->onGui(gui);
}

ImmediateGuiSystem& ImmediateGuiSystem::of(World& world) {
  if (auto* system = world.system<ImmediateGuiSystem>()) return *system;
  return *world.addSystem<ImmediateGuiSystem>();
}

}  // namespace platform
