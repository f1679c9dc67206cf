#pragma once
#include <memory>
#include <vector>

#include "platform/data/Values.h"

namespace Corvane {

// One entry of a level: a road-piece template and, optionally, the values of that copy that
// differ from the template's, as {"path:Component.field": value} (the form of a template node's
// overrides). Written as the template's name alone, or as {"piece": name, "overrides": {...}}.
struct LevelPiece : platform::TemplateRef {
  std::shared_ptr<const platform::Json> overrides;  // null: the template as it is
};

// One level: its road pieces in road order, the finish piece not included.
// Written in scene data as {"chunks": ["RoadPlain", ...]}.
struct LevelSequence {
  std::vector<LevelPiece> chunks;
};

}  // namespace Corvane

namespace platform {
template <>
struct ValueCodec<Corvane::LevelPiece> {
  static std::string load(Corvane::LevelPiece& v, const Json& j, LoadContext* ctx);
  static Json save(const Corvane::LevelPiece& v);
};
template <>
struct ValueCodec<Corvane::LevelSequence> {
  static std::string load(Corvane::LevelSequence& v, const Json& j, LoadContext* ctx);
  static Json save(const Corvane::LevelSequence& v);
};
}  // namespace platform
