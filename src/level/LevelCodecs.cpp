// How the level's own value types read from and write to scene data.
#include <memory>

#include "level/Door.h"
#include "level/LevelSequence.h"
#include "level/LevelTheme.h"
#include "platform/data/Codecs.h"

namespace platform {

// Reads key by key into v, so a key left out keeps the value v already had, and the first error
// ends the load with the fields read before it already changed.
std::string FieldHook<game::Bonus>::load(game::Bonus& v, const Json& j, LoadContext* ctx) {
  if (!j.is_object()) return typeMismatch("a bonus {\"bonusType\", \"value\"}", j);
  for (const auto& [key, value] : j.items()) {
    std::string err;
    if (key == "bonusType") {
      err = ValueCodec<game::BonusUtils::BonusType>::load(v.bonusType, value, ctx);
    } else if (key == "value") {
      err = ValueCodec<int>::load(v.value, value, ctx);
    } else {
      err = "unknown bonus field \"" + key + "\"";
    }
    // The key goes in front of the error so that the message tells where in the data it arose; an
    // empty string means success.
    if (!err.empty()) return key + ": " + err;
  }
  return "";
}

void FieldHook<game::Bonus>::save(const game::Bonus& v, Json& out) {
  out = Json{{"bonusType", ValueCodec<game::BonusUtils::BonusType>::save(v.bonusType)}, {"value", v.value}};
}

std::string FieldHook<Corvane::LevelPiece>::load(Corvane::LevelPiece& v, const Json& j, LoadContext* ctx) {
  // Cleared before anything can return, so a piece loaded over an older one cannot keep that one's
  // overrides.
  v.overrides.reset();
  if (!j.is_object()) return ValueCodec<TemplateRef>::load(v, j, ctx);
  for (const auto& [key, value] : j.items()) {
    // The keys are checked before any value is read, so a misspelt "overrides" is refused instead
    // of leaving the piece silently plain.
    if (key != "piece" && key != "overrides")
      return "unknown key \"" + key + "\" (a piece has \"piece\" and \"overrides\")";
  }
  if (!j.contains("piece") || j["piece"].is_null()) return "a piece needs \"piece\": template";
  // Must come before the overrides: their check is given v.name, which is set here.
  if (auto err = ValueCodec<TemplateRef>::load(v, j["piece"], ctx); !err.empty()) return "piece: " + err;
  if (!j.contains("overrides")) return "";
  const Json& ov = j["overrides"];
  if (!ov.is_object()) return "overrides: " + typeMismatch("an object {\"path:Component.field\": value}", ov);
  // The same loader as a template node's overrides, on a scratch copy of the piece.
  if (ctx && ctx->checkOverrides) {
    if (auto err = ctx->checkOverrides(v.name, ov); !err.empty()) return err;
  }
  // An empty object is stored as null, the same as no overrides, and save then writes the short
  // form. Copies of a piece share the one constant object.
  if (!ov.empty()) v.overrides = std::make_shared<const Json>(ov);
  return "";
}

void FieldHook<Corvane::LevelPiece>::save(const Corvane::LevelPiece& v, Json& out) {
  if (!v.overrides || v.overrides->empty()) {
    out = ValueCodec<TemplateRef>::save(v);
    return;
  }
  out = Json::object();
  out["piece"] = v.name;
  out["overrides"] = *v.overrides;
}

std::string FieldHook<Corvane::LevelSequence>::load(Corvane::LevelSequence& v, const Json& j, LoadContext* ctx) {
  // With "chunks" known to be present, a size other than 1 means a stray key.
  if (!j.is_object() || !j.contains("chunks") || j.size() != 1) {
    return typeMismatch("a level sequence {\"chunks\": [template, ...]}", j);
  }
  return ValueCodec<std::vector<Corvane::LevelPiece>>::load(v.chunks, j["chunks"], ctx);
}

void FieldHook<Corvane::LevelSequence>::save(const Corvane::LevelSequence& v, Json& out) {
  out = Json{{"chunks", ValueCodec<std::vector<Corvane::LevelPiece>>::save(v.chunks)}};
}

// Works like the bonus loader: no key is required, and a missing one keeps what v held. It is
// LevelTheme's own check that refuses a theme without a decoration.
std::string FieldHook<game::Theme>::load(game::Theme& v, const Json& j, LoadContext* ctx) {
  if (!j.is_object()) return typeMismatch("a theme {\"name\", \"ground\", \"background\", ...}", j);
  for (const auto& [key, value] : j.items()) {
    std::string err;
    if (key == "name") {
      err = ValueCodec<std::string>::load(v.name, value, ctx);
    } else if (key == "ground") {
      err = ValueCodec<std::string>::load(v.ground, value, ctx);
    } else if (key == "background") {
      err = ValueCodec<std::string>::load(v.background, value, ctx);
    } else if (key == "skyTop") {
      err = ValueCodec<Vec4>::load(v.skyTop, value, ctx);
    } else if (key == "skyHorizon") {
      err = ValueCodec<Vec4>::load(v.skyHorizon, value, ctx);
    } else if (key == "decoration") {
      err = ValueCodec<TemplateRef>::load(v.decoration, value, ctx);
    } else {
      err = "unknown theme field \"" + key + "\"";
    }
    if (!err.empty()) return key + ": " + err;
  }
  return "";
}

void FieldHook<game::Theme>::save(const game::Theme& v, Json& out) {
  // Each key here must be one the loader knows, or a saved theme would be refused when read back.
  out = Json{{"name", v.name},
             {"ground", v.ground},
             {"background", v.background},
             {"skyTop", ValueCodec<Vec4>::save(v.skyTop)},
             {"skyHorizon", ValueCodec<Vec4>::save(v.skyHorizon)},
             {"decoration", ValueCodec<TemplateRef>::save(v.decoration)}};
}

}  // namespace platform
