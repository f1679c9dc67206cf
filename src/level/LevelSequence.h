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
struct FieldHook<Corvane::LevelPiece> {
  static std::string load(Corvane::LevelPiece& v, const Json& j, LoadContext* ctx);
  static void save(const Corvane::LevelPiece& v, Json& out);
};
template <>
struct FieldHook<Corvane::LevelSequence> {
  static std::string load(Corvane::LevelSequence& v, const Json& j, LoadContext* ctx);
  static void save(const Corvane::LevelSequence& v, Json& out);
};
}  // namespace platform
