// The OpenAL Soft back end of AudioDevice, built into crowdrun_sound.so.
#include <AL/al.h>
#include <AL/alc.h>
#ifndef __EMSCRIPTEN__
#include <AL/alext.h>
#endif

#include <memory>
#include <string>
#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#include <stdlib.h>
#endif

#include "platform/audio/AudioOutput.h"
#include "platform/core/Log.h"

namespace platform {
namespace {

struct CloseDevice {
  void operator()(ALCdevice* device) const { alcCloseDevice(device); }
};
struct DestroyContext {
  void operator()(ALCcontext* context) const {
    // OpenAL does not allow the current context to be destroyed, so it is released first.
    if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
  }
};

template <typename Fn>
Fn alcFunction(const char* name) {
  // Looked up without a device, because the loopback functions are needed before one is open.
  return reinterpret_cast<Fn>(alcGetProcAddress(nullptr, name));
}

// Set up in two steps by openDefault or openLoopback: the device first, then createContext. If a
// step fails the object is dropped, and its deleters release whatever was opened so far.
class OpenAlOutput final : public AudioOutput {
 public:
  // Declared after the device so it is destroyed first.
  std::unique_ptr<ALCdevice, CloseDevice> device;
  std::unique_ptr<ALCcontext, DestroyContext> context;
#ifndef __EMSCRIPTEN__
  // Stays null for a default output, where render then writes nothing.
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
#endif

  // Needs device to be set. Null attributes leave the format to OpenAL.
  bool createContext(const ALCint* attributes) {
    context.reset(alcCreateContext(device.get(), attributes));
    if (!context) return false;
    makeCurrent();
    alDistanceModel(AL_NONE);  // game sounds are not placed in space
    return true;
  }

  unsigned createBuffer(const AudioClip& clip) override {
    makeCurrent();
    // Clears an error left by an earlier call, which would otherwise make this upload look failed.
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    // Any channel count other than 2 is uploaded as mono.
    const ALenum format = clip.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    // The size is in bytes: 1000 stereo frames are 2000 samples, so 4000 bytes.
    alBufferData(id, format, clip.samples.data(), ALsizei(clip.samples.size() * sizeof(int16_t)), clip.sampleRate);
    if (alGetError() == AL_NO_ERROR) return id;
    Log::error("AUDIO: could not upload clip " + clip.name);
    // Also fine when no buffer was generated: id is then 0, which OpenAL ignores here.
    alDeleteBuffers(1, &id);
    return 0;
  }
  void deleteBuffer(unsigned buffer) override {
    makeCurrent();
    const ALuint id = buffer;
    alDeleteBuffers(1, &id);
  }
  unsigned createSource() override {
    makeCurrent();
    alGetError();
    ALuint id = 0;
    alGenSources(1, &id);
    // An error here usually means the sources have run out; the 0 makes Voice simulate its
    // playback instead.
    if (alGetError() != AL_NO_ERROR) return 0;
    // Positions count from the listener, so a source left at the origin stays with it.
    alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
    return id;
  }
  void deleteSource(unsigned source) override {
    makeCurrent();
    const ALuint id = source;
    alSourceStop(id);
    // Lets go of the buffer, since OpenAL refuses to delete one that a source still holds.
    alSourcei(id, AL_BUFFER, 0);
    alDeleteSources(1, &id);
  }
  void setBuffer(unsigned source, unsigned buffer) override {
    makeCurrent();
    alSourcei(source, AL_BUFFER, ALint(buffer));
  }
  void play(unsigned source) override {
    makeCurrent();
    alSourcePlay(source);
  }
  void stop(unsigned source) override {
    makeCurrent();
    alSourceStop(source);
  }
  bool isPlaying(unsigned source) override {
    makeCurrent();
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // A source that was not started yet, or is paused, counts as not playing.
    return state == AL_PLAYING;
  }
  void setGain(unsigned source, float gain) override {
    makeCurrent();
    alSourcef(source, AL_GAIN, gain);
  }
  void setPitch(unsigned source, float pitch) override {
    makeCurrent();
    alSourcef(source, AL_PITCH, pitch);
  }
  void setLoop(unsigned source, bool loop) override {
    makeCurrent();
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  }
  void render([[maybe_unused]] float* out, [[maybe_unused]] int frames) override {
#ifndef __EMSCRIPTEN__
    makeCurrent();
    if (renderSamples) renderSamples(device.get(), out, frames);
#endif
  }

 private:
  // OpenAL has one current context per process; several devices may be alive (tests, a
  // scene loading beside another), so every call makes its own context current first.
  void makeCurrent() const {
    if (context && alcGetCurrentContext() != context.get()) alcMakeContextCurrent(context.get());
  }
};

#ifndef __EMSCRIPTEN__
// Has the signature ALSA expects of an error handler and drops the message.
void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card OpenAL Soft and ALSA, which it loads, write their own lines to stderr
// before we say it in one; they stay for --log-level debug.
void quietSoundLibraries() {
  if (Log::stderrLevel() <= LogLevel::Debug) return;
  // The last 0 means do not overwrite, so a level already set in the environment wins.
  setenv("ALSOFT_LOGLEVEL", "0", 0);
  using SetHandler = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
  // Kept loaded: OpenAL's own dlopen gets this copy, with its handler set.
  if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY)) {
    // If the library or the function is not found, ALSA's messages simply stay on.
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(ignoreAlsaMessage);
  }
}
#else
void quietSoundLibraries() {}
#endif

std::unique_ptr<AudioOutput> openDefault(std::string& description) {
  // Has to come before alcOpenDevice, which is where the search for hardware starts.
  quietSoundLibraries();
  auto out = std::make_unique<OpenAlOutput>();
  out->device.reset(alcOpenDevice(nullptr));
  // Returning null destroys out, which closes a device that opened but got no context. description
  // is left untouched then.
  if (!out->device || !out->createContext(nullptr)) return nullptr;
  description = alcGetString(out->device.get(), ALC_DEVICE_SPECIFIER);
  return out;
}

#ifdef __EMSCRIPTEN__
// The browser's OpenAL has no loopback device; sample-exact tests run natively.
std::unique_ptr<AudioOutput> openLoopback(int) { return nullptr; }
#else
std::unique_ptr<AudioOutput> openLoopback(int sampleRate) {
  // Asked of a null device, since the extension is what provides the loopback device.
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
  auto out = std::make_unique<OpenAlOutput>();
  const auto open = alcFunction<LPALCLOOPBACKOPENDEVICESOFT>("alcLoopbackOpenDeviceSOFT");
  const auto supported = alcFunction<LPALCISRENDERFORMATSUPPORTEDSOFT>("alcIsRenderFormatSupportedSOFT");
  out->renderSamples = alcFunction<LPALCRENDERSAMPLESSOFT>("alcRenderSamplesSOFT");
  // Checked together before opening, so render can count on its function once a loopback output
  // exists.
  if (!open || !supported || !out->renderSamples) return nullptr;
  out->device.reset(open(nullptr));
  // The format can only be checked against an open device, and has to be known before the context
  // is created with it.
  if (!out->device || !supported(out->device.get(), sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) return nullptr;
  // Pairs of name and value, ended by 0. Stereo floats must match the buffer AudioDevice::render
  // passes, which has two floats per frame; another layout here would overrun or misread it.
  const ALCint attributes[] = {
      ALC_FREQUENCY, sampleRate, ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, 0};
  if (!out->createContext(attributes)) return nullptr;
  return out;
}
#endif

}  // namespace

const ModuleHeader* soundModuleTable() {
  // Static, so the returned pointer stays valid after the call. header keeps the magic and name
  // that SoundModule gives it by default.
  static const SoundModule table{.openDefault = openDefault, .openLoopback = openLoopback};
  return &table.header;
}

}  // namespace platform
