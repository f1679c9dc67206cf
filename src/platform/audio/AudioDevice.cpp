#include "platform/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#ifndef __EMSCRIPTEN__
#include <AL/alext.h>
#endif

#include <algorithm>

#include <cassert>
#include <cmath>
#include <string>

#include "platform/core/Log.h"

namespace platform {
namespace detail {

struct DeviceCore {
  struct CloseDevice {
    void operator()(ALCdevice* device) const { alcCloseDevice(device); }
  };
  struct DestroyContext {
    void operator()(ALCcontext* context) const {
      if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
    }
  };

  // Declared after the device so it is destroyed first.
  std::unique_ptr<ALCdevice, CloseDevice> device;
  std::unique_ptr<ALCcontext, DestroyContext> context;
#ifndef __EMSCRIPTEN__
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
#endif
  AudioMode mode = AudioMode::Silent;
  int sampleRate = 0;
  std::vector<Voice*> simulated;
  bool outOfSourcesReported = false;

  bool hasOutput() const { return context != nullptr; }
  // OpenAL has one current context per process; several devices may be alive (tests, a
  // scene loading beside another), so every call makes its own context current first.
  void makeCurrent() const {
    if (context && alcGetCurrentContext() != context.get()) alcMakeContextCurrent(context.get());
  }
};

}  // namespace detail

namespace {

using detail::DeviceCore;

bool createContext(DeviceCore& core, const ALCint* attributes) {
  core.context.reset(alcCreateContext(core.device.get(), attributes));
  if (!core.context) return false;
  core.makeCurrent();
  alDistanceModel(AL_NONE);  // game sounds are not placed in space
  return true;
}

bool openDefault(DeviceCore& core) {
  core.device.reset(alcOpenDevice(nullptr));
  if (!core.device || !createContext(core, nullptr)) return false;
  Log::info(std::string("AUDIO: output on ") + alcGetString(core.device.get(), ALC_DEVICE_SPECIFIER));
  return true;
}

template <typename Fn>
Fn alcFunction(const char* name) {
  return reinterpret_cast<Fn>(alcGetProcAddress(nullptr, name));
}

#ifdef __EMSCRIPTEN__
// The browser's OpenAL has no loopback device; sample-exact tests run natively.
bool openLoopback(DeviceCore&, int) { return false; }
#else
bool openLoopback(DeviceCore& core, int sampleRate) {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
  const auto open = alcFunction<LPALCLOOPBACKOPENDEVICESOFT>("alcLoopbackOpenDeviceSOFT");
  const auto supported = alcFunction<LPALCISRENDERFORMATSUPPORTEDSOFT>("alcIsRenderFormatSupportedSOFT");
  core.renderSamples = alcFunction<LPALCRENDERSAMPLESSOFT>("alcRenderSamplesSOFT");
  if (!open || !supported || !core.renderSamples) return false;
  core.device.reset(open(nullptr));
  if (!core.device || !supported(core.device.get(), sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) return false;
  const ALCint attributes[] = {
      ALC_FREQUENCY, sampleRate, ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, 0};
  if (!createContext(core, attributes)) return false;
  core.sampleRate = sampleRate;
  return true;
}
#endif

void runSilent(DeviceCore& core) {
  core.context.reset();
  core.device.reset();
  core.mode = AudioMode::Silent;
}

}  // namespace

AudioBuffer::AudioBuffer(std::shared_ptr<DeviceCore> core, std::shared_ptr<const AudioClip> clip)
    : core_(std::move(core)), clip_(std::move(clip)) {
  if (!core_->hasOutput() || clip_->samples.empty()) return;
  core_->makeCurrent();
  alGetError();
  alGenBuffers(1, &id_);
  const ALenum format = clip_->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  alBufferData(id_, format, clip_->samples.data(), ALsizei(clip_->samples.size() * sizeof(int16_t)), clip_->sampleRate);
  if (alGetError() == AL_NO_ERROR) return;
  Log::error("AUDIO: could not upload clip " + clip_->name);
  alDeleteBuffers(1, &id_);
  id_ = 0;
}

AudioBuffer::~AudioBuffer() {
  if (id_ == 0) return;
  core_->makeCurrent();
  alDeleteBuffers(1, &id_);
}

Voice::Voice(std::shared_ptr<DeviceCore> core) : core_(std::move(core)) {
  if (core_->hasOutput()) {
    core_->makeCurrent();
    alGetError();
    alGenSources(1, &source_);
    if (alGetError() != AL_NO_ERROR) {
      source_ = 0;
      if (!core_->outOfSourcesReported) Log::error("AUDIO: out of output sources, further sounds are silent");
      core_->outOfSourcesReported = true;
    } else {
      alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    }
  }
  if (simulated()) core_->simulated.push_back(this);
}

Voice::~Voice() {
  if (simulated()) {
    std::erase(core_->simulated, this);
    return;
  }
  core_->makeCurrent();
  alSourceStop(source_);
  alSourcei(source_, AL_BUFFER, 0);
  alDeleteSources(1, &source_);
}

void Voice::setBuffer(std::shared_ptr<const AudioBuffer> buffer) {
  assert((!buffer || buffer->core_ == core_) && "a voice plays only buffers of its own device");
  stop();
  buffer_ = std::move(buffer);
  if (simulated()) return;
  core_->makeCurrent();
  alSourcei(source_, AL_BUFFER, buffer_ ? ALint(buffer_->id_) : 0);
}

void Voice::play() {
  if (simulated()) {
    playing_ = buffer_ && buffer_->clip().duration() > 0.0f;
    position_ = 0.0f;
    return;
  }
  core_->makeCurrent();
  alSourcePlay(source_);
}

void Voice::stop() {
  if (simulated()) {
    playing_ = false;
    position_ = 0.0f;
    return;
  }
  core_->makeCurrent();
  alSourceStop(source_);
}

bool Voice::isPlaying() const {
  if (simulated()) return playing_;
  core_->makeCurrent();
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

void Voice::setGain(float gain) {
  gain_ = std::clamp(gain, 0.0f, 1.0f);
  if (simulated()) return;
  core_->makeCurrent();
  alSourcef(source_, AL_GAIN, gain_);
}

void Voice::setPitch(float pitch) {
  assert(pitch > 0.0f && "pitch must be greater than 0");
  pitch_ = pitch;
  if (simulated()) return;
  core_->makeCurrent();
  alSourcef(source_, AL_PITCH, pitch_);
}

void Voice::setLoop(bool loop) {
  loop_ = loop;
  if (simulated()) return;
  core_->makeCurrent();
  alSourcei(source_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
}

void Voice::advance(float dt) {
  if (!playing_) return;
  const float length = buffer_->clip().duration();
  position_ += dt * pitch_;
  if (position_ < length) return;
  if (loop_) {
    position_ = std::fmod(position_, length);
  } else {
    playing_ = false;
    position_ = 0.0f;
  }
}

AudioDevice::AudioDevice(AudioMode mode, int loopbackSampleRate) : core_(std::make_shared<DeviceCore>()) {
  core_->mode = mode;
  switch (mode) {
    case AudioMode::Default:
      if (!openDefault(*core_)) {
        runSilent(*core_);
        Log::info("AUDIO: no audio device could be opened, sound is silent");
      }
      break;
    case AudioMode::Silent: Log::info("AUDIO: headless, sound is silent"); break;
    case AudioMode::Loopback:
      if (!openLoopback(*core_, loopbackSampleRate)) {
        runSilent(*core_);
        Log::error("AUDIO: loopback rendering is not available, sound is silent");
      }
      break;
  }
}

AudioDevice::~AudioDevice() = default;

AudioMode AudioDevice::mode() const { return core_->mode; }

std::shared_ptr<const AudioBuffer> AudioDevice::upload(std::shared_ptr<const AudioClip> clip) {
  assert(clip && "upload needs a clip");
  return std::shared_ptr<const AudioBuffer>(new AudioBuffer(core_, std::move(clip)));
}

std::unique_ptr<Voice> AudioDevice::createVoice() { return std::unique_ptr<Voice>(new Voice(core_)); }

void AudioDevice::update(float dt) {
  for (Voice* voice : core_->simulated) voice->advance(dt);
}

std::vector<float> AudioDevice::render(int frames) {
  assert(core_->mode == AudioMode::Loopback && "render needs a loopback device");
  std::vector<float> out(size_t(frames) * 2);
#ifndef __EMSCRIPTEN__
  core_->makeCurrent();
  core_->renderSamples(core_->device.get(), out.data(), frames);
#endif
  return out;
}

int AudioDevice::loopbackSampleRate() const { return core_->sampleRate; }

}  // namespace platform
