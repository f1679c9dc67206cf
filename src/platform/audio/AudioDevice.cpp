/*
 * Plays clips through one audio output, or keeps the playback state itself when there is none. The
 * device, its buffers and its voices share one DeviceCore, so the output stays open until the last
 * of them is gone. A buffer gets its samples at once from upload, or later through reserve and
 * then fill; a voice played in between sits in the core's waiting list until fill starts it.
 * Voices without an output source are listed in the core as well, and update moves them along by
 * game time.
 */
#include "platform/audio/AudioDevice.h"

#include <algorithm>

#include <cassert>
#include <cmath>
#include <string>

#include "platform/audio/AudioOutput.h"
#include "platform/core/Log.h"

namespace platform {
namespace detail {

struct DeviceCore {
  // Null while silent; the sound module's code behind it stays loaded to the end.
  std::unique_ptr<AudioOutput> output;
  AudioMode mode = AudioMode::Silent;
  int sampleRate = 0;
  // Plain pointers, not owned: a voice adds itself when constructed without a source and removes
  // itself when destroyed.
  std::vector<Voice*> simulated;
  std::vector<Voice*> waiting;  // voices played before their buffer's samples came
  bool outOfSourcesReported = false;

  bool hasOutput() const { return output != nullptr; }
};

}  // namespace detail

namespace {

using detail::DeviceCore;

// The sound module, or null with its one line logged (sound is silent then).
const SoundModule* soundModule() {
  const auto module = loadModuleTable<SoundModule>("sound");
  if (!module) Log::error("AUDIO: " + module.error() + "; sound is silent");
  return module ? *module : nullptr;
}

// Output and mode change together, so mode() reports what really runs.
void runSilent(DeviceCore& core) {
  core.output.reset();
  core.mode = AudioMode::Silent;
}

}  // namespace

AudioBuffer::AudioBuffer(std::shared_ptr<DeviceCore> core, std::shared_ptr<const AudioClip> clip, float duration)
    : core_(std::move(core)), clip_(std::move(clip)), duration_(duration) {
  // A reserved buffer arrives with a null clip. It keeps id_ 0, as does an empty clip or one on a
  // silent device, and 0 means there is nothing to delete or attach.
  if (!clip_ || !core_->hasOutput() || clip_->samples.empty()) return;
  id_ = core_->output->createBuffer(*clip_);
}

AudioBuffer::~AudioBuffer() {
  // A nonzero id came from the output, so the output exists here.
  if (id_ != 0) core_->output->deleteBuffer(id_);
}

Voice::Voice(std::shared_ptr<DeviceCore> core) : core_(std::move(core)) {
  if (core_->hasOutput()) {
    source_ = core_->output->createSource();
    // Logged once per device, however many voices go without a source.
    if (source_ == 0 && !core_->outOfSourcesReported) {
      Log::error("AUDIO: out of output sources, further sounds are silent");
      core_->outOfSourcesReported = true;
    }
  }
  // source_ does not change after this, so a voice that starts simulated stays so, and the
  // destructor can rely on the same test.
  if (simulated()) core_->simulated.push_back(this);
}

Voice::~Voice() {
  setWaiting(false);
  if (simulated()) {
    std::erase(core_->simulated, this);
    return;
  }
  // Runs before the member buffer_ is released, so the source is gone before its output buffer can
  // be deleted.
  core_->output->deleteSource(source_);
}

void Voice::setBuffer(std::shared_ptr<const AudioBuffer> buffer) {
  assert((!buffer || buffer->core_ == core_) && "a voice plays only buffers of its own device");
  // Also leaves the waiting list; otherwise filling a new reserved buffer would start a voice that
  // was not played again.
  stop();
  buffer_ = std::move(buffer);
  if (simulated()) return;
  attach();
}

void Voice::attach() {
  const unsigned id = buffer_ ? buffer_->id_ : 0;
  // A buffer the source already holds is not set twice. Id 0 does go through, which empties the
  // source.
  if (id == attached_ && id != 0) return;
  core_->output->setBuffer(source_, id);
  attached_ = id;
}

void Voice::setWaiting(bool waiting) {
  // Keeps a voice in the list at most once, even when play() is called twice before the samples
  // come.
  if (waiting == waiting_) return;
  waiting_ = waiting;
  if (waiting)
    core_->waiting.push_back(this);
  else
    std::erase(core_->waiting, this);
}

void Voice::play() {
  if (simulated()) {
    // Without a buffer, or with one of zero length, the voice does not count as playing, so
    // advance can use buffer_ unchecked.
    playing_ = buffer_ && buffer_->duration() > 0.0f;
    position_ = 0.0f;
    return;
  }
  if (buffer_ && !buffer_->ready()) {
    core_->output->stop(source_);
    setWaiting(true);
    return;
  }
  // Matters when the buffer was set while reserved and filled since: the source still holds
  // nothing and takes the new id here.
  attach();
  core_->output->play(source_);
}

void Voice::stop() {
  setWaiting(false);
  if (simulated()) {
    playing_ = false;
    position_ = 0.0f;
    return;
  }
  core_->output->stop(source_);
}

bool Voice::isPlaying() const {
  if (simulated()) return playing_;
  return waiting_ || core_->output->isPlaying(source_);
}

void Voice::setGain(float gain) {
  // gain() returns the clamped value: 1.7 is kept as 1.
  gain_ = std::clamp(gain, 0.0f, 1.0f);
  if (simulated()) return;
  core_->output->setGain(source_, gain_);
}

void Voice::setPitch(float pitch) {
  assert(pitch > 0.0f && "pitch must be greater than 0");
  pitch_ = pitch;
  if (simulated()) return;
  core_->output->setPitch(source_, pitch_);
}

void Voice::setLoop(bool loop) {
  loop_ = loop;
  if (simulated()) return;
  core_->output->setLoop(source_, loop_);
}

void Voice::advance(float dt) {
  if (!playing_) return;
  const float length = buffer_->duration();
  // Position counts clip seconds, not game seconds. At pitch 2 a dt of 0.1 moves 0.2, so a 1 s
  // clip ends after 0.5 s of game time.
  position_ += dt * pitch_;
  if (position_ < length) return;
  if (loop_) {
    // Keeps the overshoot so the loop does not drift: 1.05 in a 1 s clip goes on at 0.05.
    position_ = std::fmod(position_, length);
  } else {
    playing_ = false;
    position_ = 0.0f;
  }
}

AudioDevice::AudioDevice(AudioMode mode, int loopbackSampleRate) : core_(std::make_shared<DeviceCore>()) {
  core_->mode = mode;
  switch (mode) {
    case AudioMode::Default: {
      const SoundModule* module = soundModule();
      // soundModule has already logged the reason.
      if (!module) {
        runSilent(*core_);
        break;
      }
      std::string description;
      core_->output = module->openDefault(description);
      if (core_->output) {
        Log::info("AUDIO: output on " + description);
      } else {
        runSilent(*core_);
        Log::warning("no sound device: playing silent");
      }
      break;
    }
    case AudioMode::Silent: Log::info("AUDIO: headless, sound is silent"); break;
    case AudioMode::Loopback: {
      const SoundModule* module = soundModule();
      core_->output = module ? module->openLoopback(loopbackSampleRate) : nullptr;
      if (core_->output) {
        // Set only when the loopback opened; otherwise loopbackSampleRate() returns 0.
        core_->sampleRate = loopbackSampleRate;
      } else {
        runSilent(*core_);
        if (module) Log::error("AUDIO: loopback rendering is not available, sound is silent");
      }
      break;
    }
  }
}

AudioDevice::~AudioDevice() = default;

AudioMode AudioDevice::mode() const { return core_->mode; }

std::shared_ptr<const AudioBuffer> AudioDevice::upload(std::shared_ptr<const AudioClip> clip) {
  assert(clip && "upload needs a clip");
  // Read before the call below, which moves clip away; the order in which arguments are evaluated
  // is not fixed.
  const float seconds = clip->duration();
  return std::shared_ptr<const AudioBuffer>(new AudioBuffer(core_, std::move(clip), seconds));
}

std::shared_ptr<AudioBuffer> AudioDevice::reserve(float seconds) {
  return std::shared_ptr<AudioBuffer>(new AudioBuffer(core_, nullptr, seconds));
}

void AudioDevice::fill(AudioBuffer& buffer, std::shared_ptr<const AudioClip> clip) {
  assert(clip && !buffer.ready() && buffer.core_ == core_ && "fill takes a reserved buffer of this device, once");
  buffer.clip_ = std::move(clip);
  // The real length replaces the one given to reserve.
  buffer.duration_ = buffer.clip_->duration();
  if (core_->hasOutput() && !buffer.clip_->samples.empty()) buffer.id_ = core_->output->createBuffer(*buffer.clip_);
  // The index advances only past voices of other buffers, because removing a match slides the next
  // voice into its place. With A, B, C waiting and B matching at 1, C is looked at next, again at
  // 1.
  for (size_t i = 0; i < core_->waiting.size();) {
    Voice* voice = core_->waiting[i];
    if (voice->buffer_.get() != &buffer) {
      ++i;
      continue;
    }
    voice->setWaiting(false);  // takes it out of the list
    voice->attach();
    core_->output->play(voice->source_);
  }
}

std::unique_ptr<Voice> AudioDevice::createVoice() { return std::unique_ptr<Voice>(new Voice(core_)); }

void AudioDevice::update(float dt) {
  for (Voice* voice : core_->simulated) voice->advance(dt);
}

std::vector<float> AudioDevice::render(int frames) {
  assert(core_->mode == AudioMode::Loopback && "render needs a loopback device");
  // Two floats per frame, so 256 frames give 512. They start at zero, which is silence if there is
  // no output to mix.
  std::vector<float> out(size_t(frames) * 2);
  if (core_->output) core_->output->render(out.data(), frames);
  return out;
}

int AudioDevice::loopbackSampleRate() const { return core_->sampleRate; }

}  // namespace platform
