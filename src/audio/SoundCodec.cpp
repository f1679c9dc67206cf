// How a Sound entry reads from and writes to scene data.
#include "audio/Audio_Manager.h"
#include "platform/data/Codecs.h"

namespace platform {

// Returns an empty text on success, else the first error with its field's name. Keys left out keep
// the values v came with, and fields read before an error stay changed. An unknown key is an
// error, so a misspelt one cannot pass unnoticed.
std::string FieldHook<game::Sound>::load(game::Sound& v, const Json& j, LoadContext* ctx) {
  if (!j.is_object()) return typeMismatch("a sound {\"name\": ..., \"Clip\": ...}", j);
  if (!j.contains("name")) return "a sound needs a \"name\"";
  for (const auto& [key, value] : j.items()) {
    std::string err;
    if (key == "name")
      err = ValueCodec<std::string>::load(v.name, value, ctx);
    else if (key == "audioType")
      err = ValueCodec<game::AudioType>::load(v.audioType, value, ctx);
    else if (key == "Clip")
      err = ValueCodec<std::string>::load(v.Clip, value, ctx);
    else if (key == "volume")
      err = ValueCodec<float>::load(v.volume, value, ctx);
    else if (key == "pitch")
      err = ValueCodec<float>::load(v.pitch, value, ctx);
    else if (key == "loop")
      err = ValueCodec<bool>::load(v.loop, value, ctx);
    else if (key == "playOnStart")
      err = ValueCodec<bool>::load(v.playOnStart, value, ctx);
    else
      err = "unknown field";
    if (!err.empty()) return "sound field \"" + key + "\": " + err;
  }
  return "";
}

// Writes the same seven keys that load accepts, defaults included. Source is left out because it
// is a runtime pointer that Audio_Manager sets on start.
void FieldHook<game::Sound>::save(const game::Sound& v, Json& out) {
  out = Json{{"name", v.name},
             {"audioType", ValueCodec<game::AudioType>::save(v.audioType)},
             {"Clip", v.Clip},
             {"volume", v.volume},
             {"pitch", v.pitch},
             {"loop", v.loop},
             {"playOnStart", v.playOnStart}};
}

}  // namespace platform
