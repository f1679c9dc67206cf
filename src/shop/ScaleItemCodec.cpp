// How a scale item reads from and writes to scene data.
#include "platform/data/Codecs.h"
#include "shop/SnapScrollRect.h"

namespace platform {

// Returns an empty string on success, otherwise a message. Keys missing from the object leave
// their fields as they were: {"scaleTo": 1.2} changes scaleTo alone. Loading stops at the first
// bad or unknown key, and fields read before it keep their new values.
std::string FieldHook<game::ScaleItem>::load(game::ScaleItem& v, const Json& j, LoadContext* ctx) {
  if (!j.is_object()) return typeMismatch("a scale item {\"enabled\": ..., \"scaleTo\": ...}", j);
  for (const auto& [key, value] : j.items()) {
    std::string err;
    if (key == "enabled")
      err = ValueCodec<bool>::load(v.enabled, value, ctx);
    else if (key == "scaleNormal")
      err = ValueCodec<float>::load(v.scaleNormal, value, ctx);
    else if (key == "scaleTo")
      err = ValueCodec<float>::load(v.scaleTo, value, ctx);
    else if (key == "time")
      err = ValueCodec<float>::load(v.time, value, ctx);
    else
      err = "unknown field";
    if (!err.empty()) return "scaleItem field \"" + key + "\": " + err;
  }
  return "";
}

// Writes the same four keys that load accepts, since load rejects a name it does not know.
void FieldHook<game::ScaleItem>::save(const game::ScaleItem& v, Json& out) {
  out = Json{{"enabled", v.enabled}, {"scaleNormal", v.scaleNormal}, {"scaleTo", v.scaleTo}, {"time", v.time}};
}

}  // namespace platform
