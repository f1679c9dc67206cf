#pragma once
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/core/Module.h"

namespace platform {

// One opened output (an OpenAL device and its context) as AudioDevice drives it. Buffer and
// source names are the back end's, 0 meaning none. Main thread only.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  // 0 when the clip could not be uploaded (logged).
  virtual unsigned createBuffer(const AudioClip& clip) = 0;
  virtual void deleteBuffer(unsigned buffer) = 0;
  // 0 when the output has no source left.
  virtual unsigned createSource() = 0;
  virtual void deleteSource(unsigned source) = 0;
  virtual void setBuffer(unsigned source, unsigned buffer) = 0;
  virtual void play(unsigned source) = 0;
  virtual void stop(unsigned source) = 0;
  virtual bool isPlaying(unsigned source) = 0;
  virtual void setGain(unsigned source, float gain) = 0;
  virtual void setPitch(unsigned source, float pitch) = 0;
  virtual void setLoop(unsigned source, bool loop) = 0;
  // Loopback outputs only: mixes `frames` frames of interleaved stereo floats into out.
  virtual void render(float* out, int frames) = 0;
};

// The sound back end (OpenAL Soft): crowdrun_sound.so.
struct SoundModule {
  ModuleHeader header{ModuleHeader::kMagic, "sound"};
  // The system's default output; null when none opens.
  std::unique_ptr<AudioOutput> (*openDefault)(std::string& description) = nullptr;
  // A loopback output mixing stereo floats at sampleRate into memory; null when unavailable.
  std::unique_ptr<AudioOutput> (*openLoopback)(int sampleRate) = nullptr;
};

}  // namespace platform
