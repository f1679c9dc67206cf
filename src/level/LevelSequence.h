#pragma once
#include <vector>

#include "platform/data/Values.h"

namespace Corvane {

// One level: its road-piece templates in road order, the finish piece not included.
// Written in scene data as {"chunks": ["RoadPlain", ...]}.
struct LevelSequence {
  std::vector<platform::TemplateRef> chunks;
};

}  // namespace Corvane

namespace platform {
template <>
struct ValueCodec<Corvane::LevelSequence> {
  static std::string load(Corvane::LevelSequence& v, const Json& j, LoadContext* ctx);
  static Json save(const Corvane::LevelSequence& v);
};
}  // namespace platform
