#pragma once
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace platform {

enum class AudioMode {
  Default,   // the system's default output; silent when none opens
  Silent,    // no output: playback state follows game time given to AudioDevice::update
  Loopback,  // mixes into memory on request, for tests
};

namespace detail {
struct DeviceCore;
}

// A clip uploaded to one device, shared by the voices that play it. A reserved buffer knows
// its length before its samples come (AudioDevice::fill); a silent device never needs them.
class AudioBuffer {
 public:
  ~AudioBuffer();
  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;

  // Null until the samples have come.
  const AudioClip* clip() const { return clip_.get(); }
  bool ready() const { return clip_ != nullptr; }
  float duration() const { return duration_; }

 private:
  friend class AudioDevice;
  friend class Voice;
  AudioBuffer(std::shared_ptr<detail::DeviceCore> core, std::shared_ptr<const AudioClip> clip, float duration);

  std::shared_ptr<detail::DeviceCore> core_;
  std::shared_ptr<const AudioClip> clip_;
  float duration_ = 0.0f;
  unsigned id_ = 0;  // 0 when nothing was uploaded
};

// One sound player. Without an output source (silent device, or the device ran out of
// sources) it keeps the same state in game time: a clip stops once its length divided by the
// pitch has passed through AudioDevice::update, so code that polls isPlaying() behaves alike.
class Voice {
 public:
  ~Voice();
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  // Stops the voice first: a playing source cannot change its clip.
  void setBuffer(std::shared_ptr<const AudioBuffer> buffer);
  const AudioBuffer* buffer() const { return buffer_.get(); }
  // Starts from the beginning, also when already playing. With a buffer whose samples have
  // not come yet, the voice counts as playing and starts when they come.
  void play();
  void stop();
  bool isPlaying() const;
  // Gain 0..1; pitch > 0 scales speed and frequency together.
  void setGain(float gain);
  void setPitch(float pitch);
  void setLoop(bool loop);
  float gain() const { return gain_; }
  float pitch() const { return pitch_; }
  bool loop() const { return loop_; }

 private:
  friend class AudioDevice;
  explicit Voice(std::shared_ptr<detail::DeviceCore> core);
  bool simulated() const { return source_ == 0; }
  void advance(float dt);
  void attach();
  void setWaiting(bool waiting);

  std::shared_ptr<detail::DeviceCore> core_;
  std::shared_ptr<const AudioBuffer> buffer_;
  unsigned source_ = 0;
  unsigned attached_ = 0;  // the output buffer the source holds
  bool waiting_ = false;   // played before its buffer's samples came
  float gain_ = 1.0f;
  float pitch_ = 1.0f;
  bool loop_ = false;
  bool playing_ = false;   // simulated state only
  float position_ = 0.0f;  // simulated seconds into the clip
};

// The audio output. Buffers and voices keep its OpenAL device and context alive, so they may
// outlive this handle in any order.
class AudioDevice {
 public:
  explicit AudioDevice(AudioMode mode = AudioMode::Default, int loopbackSampleRate = 44100);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // The mode actually running: Silent when the requested output could not be opened.
  AudioMode mode() const;
  bool silent() const { return mode() == AudioMode::Silent; }

  std::shared_ptr<const AudioBuffer> upload(std::shared_ptr<const AudioClip> clip);
  // A buffer of `seconds` whose samples come later through fill().
  std::shared_ptr<AudioBuffer> reserve(float seconds);
  // Uploads the samples of a reserved buffer and starts the voices that were played meanwhile.
  void fill(AudioBuffer& buffer, std::shared_ptr<const AudioClip> clip);
  std::unique_ptr<Voice> createVoice();
  // Advances the voices that have no output source by `dt` seconds of game time.
  void update(float dt);
  // Loopback only: mixes the next `frames` frames as interleaved stereo floats.
  std::vector<float> render(int frames);
  int loopbackSampleRate() const;

 private:
  std::shared_ptr<detail::DeviceCore> core_;
};

}  // namespace platform
