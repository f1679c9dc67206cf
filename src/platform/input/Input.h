#pragma once
#include <bitset>
#include <functional>
#include <string_view>

#include "platform/math/Math.h"

namespace platform {

enum class Key { C, A, Escape, Space, Left, Right, F1, Return, Count };
// Key by its automation name ("C", "A", "Escape", "Space", "Left", "Right", "F1", "Return").
bool keyFromName(std::string_view name, Key& out);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position{0.0f};
  Vec2 deltaPosition{0.0f};
  TouchPhase phase = TouchPhase::Began;
};

// What an input source reports for one frame. Positions are pixels with the origin at the
// bottom-left of the screen, as the game expects.
struct InputFrame {
  bool pointerDown = false;
  Vec2 pointer{0.0f};
  std::bitset<size_t(Key::Count)> keysHeld;
  std::bitset<size_t(Key::Count)> keysPressed;  // went down during the frame
  float horizontalRaw = 0.0f;                   // -1, 0 or 1 from arrow keys
  Vec2 screenSize{720.0f, 1280.0f};
  // The screen's edges that a notch, a rounded corner or a system bar may cover, in pixels:
  // top, right, bottom, left. Known only where the platform reports them (the browser).
  Vec4 safeInsets{0.0f};
  bool safeInsetsKnown = false;
};

// Feeds frames to the facade: SDL in a window, scripts in tests and automation.
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual void poll(InputFrame& frame) = 0;
};

// Input injected by tests and the automation interface, applied on the next frame.
class InjectedInput : public InputSource {
 public:
  void touchDown(Vec2 p) {
    pending_.pointerDown = true;
    pending_.pointer = p;
    pressQueued_ = true;
  }
  void touchMove(Vec2 p) { pending_.pointer = p; }
  void touchUp(Vec2 p) {
    pending_.pointer = p;
    releaseQueued_ = true;
  }
  void keyPress(Key k) { pending_.keysPressed.set(size_t(k)); }
  void setHorizontal(float raw) { pending_.horizontalRaw = raw; }
  void setScreenSize(Vec2 size) { pending_.screenSize = size; }
  void setSafeInsets(Vec4 insets) {
    pending_.safeInsets = insets;
    pending_.safeInsetsKnown = true;
  }
  void poll(InputFrame& frame) override;

 private:
  InputFrame pending_;
  bool pressQueued_ = false;
  bool releaseQueued_ = false;
};

// The facade the game polls. The mouse and the first touch are one pointer.
class Input {
 public:
  void setSource(InputSource* source) { source_ = source; }
  InputSource* source() const { return source_; }
  InjectedInput& injected() { return injected_; }
  // Sees every frame's input as polled, whatever its source (the recorder of --record).
  std::function<void(const InputFrame&, float dt)> onFrame;
  // Called once at the start of a frame.
  void beginFrame(float dt);

  int touchCount() const { return touchActive_ ? 1 : 0; }
  Touch getTouch(int index) const;
  bool getMouseButton(int button) const { return button == 0 && frame_.pointerDown; }
  bool getMouseButtonDown(int button) const { return button == 0 && wentDown_; }
  bool getMouseButtonUp(int button) const { return button == 0 && wentUp_; }
  Vec2 mousePosition() const { return frame_.pointer; }
  int screenWidth() const { return int(frame_.screenSize.x); }
  int screenHeight() const { return int(frame_.screenSize.y); }
  // The safe-area insets (top, right, bottom, left pixels): what the platform reported, else
  // what a phone of this shape usually covers.
  Vec4 safeInsets() const { return frame_.safeInsetsKnown ? frame_.safeInsets : shapeInsets(frame_.screenSize); }
  // A portrait screen taller than 2:1 is a phone with a notch or a camera hole at the top and a
  // home bar at the bottom (1170x2532: 141 and 102 pixels, as that phone reports them);
  // shorter screens and tablets have none.
  static Vec4 shapeInsets(Vec2 screen);
  bool getKeyDown(Key key) const { return frame_.keysPressed.test(size_t(key)); }
  bool getKey(Key key) const { return frame_.keysHeld.test(size_t(key)) || getKeyDown(key); }
  float getAxisRaw() const { return frame_.horizontalRaw; }
  // Moves toward the raw value at a fixed rate, like a joystick axis with gravity.
  float getAxis() const { return axis_; }
  // The game asks whether it runs inside an editor; this program never does.
  static constexpr bool isEditor() { return false; }

 private:
  InputSource* source_ = nullptr;
  InjectedInput injected_;
  InputFrame frame_;
  bool wasDown_ = false;
  bool wentDown_ = false;
  bool wentUp_ = false;
  bool touchActive_ = false;
  Vec2 lastPointer_{0.0f};
  Vec2 delta_{0.0f};
  float axis_ = 0.0f;
};

}  // namespace platform
