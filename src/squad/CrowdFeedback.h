#pragma once
#include <array>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace platform {
class AudioSource;
class Text3D;
}  // namespace platform

namespace game {

class SquadDetection;

// What the player feels as the crowd changes: the taken gate's amount floats up over the squad
// ("+15", "x2") with the gate's sound, losses float up in red ("-3"), and the crowd counter is
// hidden while an end screen is shown. Reads the squad's state; changes none of it.
class CrowdFeedback : public platform::Component {
 public:
  SquadDetection* detection = nullptr;
  platform::Text3D* counter = nullptr;  // the crowd counter, hidden on the end screens
  platform::AudioSource* gateSound = nullptr;
  platform::Vec4 addColor{0.35f, 1.0f, 0.45f, 1.0f};
  platform::Vec4 multiplyColor{1.0f, 0.85f, 0.2f, 1.0f};
  platform::Vec4 lossColor{1.0f, 0.25f, 0.2f, 1.0f};
  float riseHeight = 1.6f;
  float riseSeconds = 0.9f;
  float lossWindow = 0.3f;  // losses within this time show as one amount

  void onStart() override;
  void onUpdate() override;

 private:
  struct Floater {
    platform::Ref<platform::GameObject> object;
    platform::Text3D* text = nullptr;
    float age = -1.0f;  // below 0: free
    platform::Vec4 color{1.0f};
  };
  static constexpr size_t kFloaters = 4;
  static constexpr int kLossBuzzMilliseconds = 40;
  static constexpr float kHeight = 3.2f;

  void show(const std::string& text, const platform::Vec4& color);
  void animate(float dt);

  std::array<Floater, kFloaters> floaters_{};
  int lastCount_ = 0;
  int lastGates_ = 0;
  int pendingLoss_ = 0;
  float lossAge_ = 0.0f;
  size_t next_ = 0;
};

}  // namespace game
