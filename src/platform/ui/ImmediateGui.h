#pragma once
#include <string_view>
#include <vector>

#include "platform/core/World.h"

namespace platform {

// A rectangle in screen pixels, origin at the top-left corner.
struct GuiRect {
  float x = 0, y = 0, width = 0, height = 0;
};

// The immediate-mode interface for developer controls: widgets are declared afresh on every
// pass. The window's back end runs a pass after each frame; headless there is none.
class ImmediateGui {
 public:
  virtual ~ImmediateGui() = default;
  virtual void label(const GuiRect& rect, std::string_view text) = 0;
  // Shows `value` on a horizontal slider over [min, max]; true when the player moved it this
  // pass, with `value` the new position.
  virtual bool horizontalSlider(const GuiRect& rect, float& value, float min, float max) = 0;
};

class GuiClient {
 public:
  virtual ~GuiClient() = default;
  virtual void onGui(ImmediateGui& gui) = 0;
};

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
