/*
 * Runs tweens in a pool of reused slots, with Tween handles forwarding their settings by id.
 * start() takes a slot and appends its index to order_; advance() steps the slots in that order,
 * and finish() writes the last value, releases the slot and runs the callback. Releasing only
 * marks a slot dead and makes its ids stale. The index returns to free_ in compact(), after the
 * walk, so no slot is reused while order_ still lists it.
 */
#include "platform/tween/TweenSystem.h"

#include <algorithm>
#include <glm/common.hpp>

#include <cassert>
#include <cmath>
#include <utility>

namespace platform {

Tween& Tween::setEase(Ease ease) {
  if (system_) system_->setEase(id_, ease);
  return *this;
}

Tween& Tween::setLoops(int count, LoopType type) {
  if (system_) system_->setLoops(id_, count, type);
  return *this;
}

Tween& Tween::setDelay(float seconds) {
  if (system_) system_->setDelay(id_, seconds);
  return *this;
}

Tween& Tween::onComplete(std::function<void()> callback) {
  if (system_) system_->setOnComplete(id_, std::move(callback));
  return *this;
}

void Tween::kill() {
  if (system_) system_->kill(id_);
}

bool Tween::isActive() const { return system_ && system_->isActive(id_); }

TweenSystem::TweenSystem(std::size_t initialCapacity) {
  slots_.reserve(initialCapacity);
  order_.reserve(initialCapacity);
  free_.reserve(initialCapacity);
}

Tween TweenSystem::start(TweenTarget target, const glm::vec3& to, float duration) {
  assert(target.alive && target.read && target.write && "a tween target needs alive, read and write");
  assert(duration >= 0.0f && "a tween cannot last a negative time");
  const uint32_t index = acquire();
  Slot& slot = slots_[index];
  slot.target = std::move(target);
  slot.to = to;
  slot.duration = duration;
  // carry_ is 0 except while a completion callback runs, when it holds the time by which the
  // finished tween overran.
  slot.elapsed = carry_;
  slot.live = true;
  order_.push_back(index);
  return Tween(this, TweenId{index, slot.generation});
}

// Returns a slot with default settings. The generation survives the reset, because starting again
// from 0 could make an old id match the new tween.
uint32_t TweenSystem::acquire() {
  if (!free_.empty()) {
    const uint32_t index = free_.back();
    free_.pop_back();
    const uint32_t generation = slots_[index].generation;
    slots_[index] = Slot{};
    slots_[index].generation = generation;
    return index;
  }
  // The three vectors grow together. order_ and free_ hold a slot index at most once each, so this
  // reserve leaves them room for every slot.
  if (slots_.size() == slots_.capacity()) {
    const std::size_t capacity = std::max<std::size_t>(16, slots_.capacity() * 2);
    slots_.reserve(capacity);
    order_.reserve(capacity);
    free_.reserve(capacity);
  }
  slots_.emplace_back();
  return uint32_t(slots_.size() - 1);
}

void TweenSystem::advance(float dt) {
  // The count is taken before the walk because callbacks may append to order_; the new entries
  // wait for the next call.
  const std::size_t count = order_.size();
  for (std::size_t i = 0; i < count; ++i) step(order_[i], dt);
  compact();
}

void TweenSystem::step(uint32_t index, float dt) {
  Slot& slot = slots_[index];
  if (!slot.live) return;
  // Must come before read and write, whose captured pointers may no longer be valid once the owner
  // is gone.
  if (!slot.target.alive()) return release(slot);
  slot.elapsed += dt;
  const float playing = slot.elapsed - slot.delay;
  if (playing < 0.0f) return;
  // The start value is read on the first step past the delay, so movement of the target during the
  // delay is taken into account.
  if (!slot.started) {
    slot.from = slot.target.read();
    slot.started = true;
  }
  const bool forever = slot.loops < 0;
  // Handled apart to avoid dividing by zero below. An endless tween of no length writes its end
  // value on each step.
  if (slot.duration <= 0.0f) {
    if (!forever) return finish(index, 0.0f);
    return slot.target.write(slot.to);
  }
  const float plays = playing / slot.duration;
  // Summed frame times round below the exact end now and then; that must not cost a frame.
  if (!forever && plays + 1e-5f >= float(slot.loops)) return finish(index, playing - slot.duration * float(slot.loops));
  if (forever && plays >= 2.0f) slot.elapsed -= 2.0f * slot.duration;  // keeps yoyo parity
  // With a duration of 2 and 2.5 seconds played, plays is 1.25: whole is 1 and phase 0.25. A yoyo
  // is then on its way back and evaluates the ease at 0.75.
  const float whole = std::floor(plays);
  const bool backwards = slot.loopType == LoopType::Yoyo && int(whole) % 2 == 1;
  const float phase = plays - whole;
  slot.target.write(glm::mix(slot.from, slot.to, evaluate(slot.ease, backwards ? 1.0f - phase : phase)));
}

void TweenSystem::finish(uint32_t index, float overshoot) {
  Slot& slot = slots_[index];
  // An even number of yoyo plays ends on a backward one, so two plays finish at the start value.
  const bool endsAtStart = slot.loopType == LoopType::Yoyo && slot.loops % 2 == 0;
  slot.target.write(endsAtStart ? slot.from : slot.to);
  // Moved out first, because release() clears the slot's callback.
  std::function<void()> callback = std::move(slot.onComplete);
  release(slot);
  // The callback may start tweens and so grow the pool: nothing of `slot` is touched after it.
  // A tween it starts goes on from the moment this one ended, so chained legs keep their pace.
  if (callback) {
    const float outer = carry_;
    // The end test's tolerance can make overshoot slightly negative, hence the max. A 0.5 second
    // tween that has played 0.53 hands 0.03 to its successor.
    carry_ = std::max(0.0f, overshoot);
    callback();
    carry_ = outer;
  }
}

void TweenSystem::release(Slot& slot) {
  slot.live = false;
  // Ids handed out for this tween stop matching here, so find() returns null for them even after
  // the slot is reused.
  ++slot.generation;
  slot.target = TweenTarget{};
  slot.onComplete = nullptr;
}

void TweenSystem::compact() {
  std::erase_if(order_, [this](uint32_t index) {
    if (slots_[index].live) return false;
    free_.push_back(index);
    return true;
  });
}

TweenSystem::Slot* TweenSystem::find(TweenId id) {
  if (id.index >= slots_.size()) return nullptr;
  Slot& slot = slots_[id.index];
  return slot.live && slot.generation == id.generation ? &slot : nullptr;
}

const TweenSystem::Slot* TweenSystem::find(TweenId id) const { return const_cast<TweenSystem*>(this)->find(id); }

void TweenSystem::kill(TweenId id) {
  if (Slot* slot = find(id)) release(*slot);
}

// Leaves order_ untouched, so a call from a completion callback does not disturb the walk in
// advance(); step() skips the dead slots.
void TweenSystem::killAll(uint64_t ownerKey) {
  for (uint32_t index : order_)
    if (slots_[index].live && slots_[index].target.ownerKey == ownerKey) release(slots_[index]);
}

void TweenSystem::killEverything() {
  for (uint32_t index : order_)
    if (slots_[index].live) release(slots_[index]);
}

bool TweenSystem::isActive(TweenId id) const { return find(id) != nullptr; }

std::size_t TweenSystem::activeCount() const {
  return std::size_t(
      std::count_if(order_.begin(), order_.end(), [this](uint32_t index) { return slots_[index].live; }));
}

void TweenSystem::setEase(TweenId id, Ease ease) {
  if (Slot* slot = find(id)) slot->ease = ease;
}

void TweenSystem::setLoops(TweenId id, int count, LoopType type) {
  if (Slot* slot = find(id)) {
    // A count of 0 is taken as one play, while any negative count plays forever.
    slot->loops = count == 0 ? 1 : count;
    slot->loopType = type;
  }
}

void TweenSystem::setDelay(TweenId id, float seconds) {
  assert(seconds >= 0.0f && "a tween delay cannot be negative");
  if (Slot* slot = find(id)) slot->delay = seconds;
}

void TweenSystem::setOnComplete(TweenId id, std::function<void()> callback) {
  if (Slot* slot = find(id)) slot->onComplete = std::move(callback);
}

}  // namespace platform
