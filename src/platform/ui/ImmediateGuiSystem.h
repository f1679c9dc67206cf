#pragma once
#include <vector>

#include "platform/core/World.h"
#include "platform/ui/ImmediateGui.h"

namespace platform {

// The clients of a world's immediate-mode passes, in registration order. Clients register
// while enabled.
class ImmediateGuiSystem : public WorldSystem {
 public:
  void add(GuiClient* client);
  void remove(GuiClient* client);
  bool empty() const { return clients_.empty(); }
  // Runs one pass over every client.
  void pass(ImmediateGui& gui);

  // The world's system, added on first use.
  static ImmediateGuiSystem& of(World& world);

 private:
  std::vector<GuiClient*> clients_;
  std::vector<GuiClient*> running_;
};

}  // namespace platform
