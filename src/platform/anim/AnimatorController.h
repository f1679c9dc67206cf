#pragma once
#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class AnimatorParameterType { Int, Trigger };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Int;
  int defaultValue = 0;
};

enum class AnimatorConditionMode { Equals, NotEquals, Greater, Less, Trigger };

struct AnimatorCondition {
  int parameter = 0;
  AnimatorConditionMode mode = AnimatorConditionMode::Equals;
  int value = 0;
};

struct AnimatorStateInfo {
  std::string name;
  std::string clip;
  float speed = 1.0f;
  bool loop = true;
  float length = 1.0f;  // clip seconds at speed 1, to turn time into normalised clip time
};

struct AnimatorTransition {
  static constexpr int kAnyState = -1;
  int from = kAnyState;
  int to = 0;
  std::vector<AnimatorCondition> conditions;  // all must hold
  float blend = 0.0f;                         // seconds of cross-fade
  std::optional<float> exitTime;              // normalised time of `from` the clip must reach
  bool toSelf = false;                        // an any-state transition may restart its target
};

class AnimatorController;

struct AnimatorControllerLoad {
  std::shared_ptr<const AnimatorController> controller;
  std::string error;  // names the source; empty on success
};

// An animation state machine described in data (content/animators/NAME.json): parameters,
// states and the transitions between them. Immutable once loaded and shared by every animator
// that uses it.
class AnimatorController {
 public:
  static AnimatorControllerLoad parse(const nlohmann::json& data, std::string source);
  static AnimatorControllerLoad parseText(std::string_view text, std::string source);
  static AnimatorControllerLoad loadFile(const std::filesystem::path& path);

  const std::string& source() const { return source_; }
  const std::vector<AnimatorParameter>& parameters() const { return parameters_; }
  const std::vector<AnimatorStateInfo>& states() const { return states_; }
  const std::vector<AnimatorTransition>& transitions() const { return transitions_; }
  int entryState() const { return entry_; }

  int parameterIndex(std::string_view name) const;  // -1 when absent
  int stateIndex(std::string_view name) const;      // -1 when absent

  // Logs a runtime misuse (an unknown parameter or state name) once per name and controller,
  // so a per-frame call cannot flood the log.
  void reportUnknown(std::string_view what, std::string_view name) const;

 private:
  friend class AnimatorControllerParser;
  std::string source_;
  std::vector<AnimatorParameter> parameters_;
  std::vector<AnimatorStateInfo> states_;
  std::vector<AnimatorTransition> transitions_;
  int entry_ = 0;
  mutable std::set<std::string, std::less<>> reported_;
};

}  // namespace platform
