#pragma once
#include <nlohmann/json_fwd.hpp>

#include <cassert>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/MainThreadQueue.h"

namespace platform {

enum class TaskState { Pending, Completed, Faulted, Cancelled };

// The outcome of asynchronous service work. Completed on the main thread by the service; a
// continuation always runs on the main thread, queued through the service's MainThreadQueue,
// also when the task was already done when it was attached.
template <class T>
class CloudTask {
 public:
  CloudTask() = default;
  explicit CloudTask(MainThreadQueue& queue) : state_(std::make_shared<State>(queue)) {}

  bool valid() const { return state_ != nullptr; }
  TaskState state() const { return state_->state; }
  bool isCompleted() const { return state_->state != TaskState::Pending; }
  bool isCanceled() const { return state_->state == TaskState::Cancelled; }
  bool isFaulted() const { return state_->state == TaskState::Faulted; }
  bool isCompletedSuccessfully() const { return state_->state == TaskState::Completed; }
  const T& result() const {
    assert(state_->result && "the task has no result");
    return *state_->result;
  }

  void continueWithOnMainThread(std::function<void(const CloudTask&)> fn) const {
    if (isCompleted()) {
      post(std::move(fn));
    } else {
      state_->continuations.push_back(std::move(fn));
    }
  }

  // Service side.
  void complete(T value) {
    state_->result = std::move(value);
    finish(TaskState::Completed);
  }
  void fail(T value) {
    state_->result = std::move(value);
    finish(TaskState::Faulted);
  }
  void cancel() { finish(TaskState::Cancelled); }

 private:
  struct State {
    explicit State(MainThreadQueue& q) : queue(q) {}
    MainThreadQueue& queue;
    TaskState state = TaskState::Pending;
    std::optional<T> result;
    std::vector<std::function<void(const CloudTask&)>> continuations;
  };

  void finish(TaskState state) {
    assert(state_->state == TaskState::Pending && "a task finishes once");
    state_->state = state;
    for (auto& fn : state_->continuations) post(std::move(fn));
    state_->continuations.clear();
  }
  void post(std::function<void(const CloudTask&)> fn) const {
    state_->queue.post([task = *this, fn = std::move(fn)] { fn(task); });
  }

  std::shared_ptr<State> state_;
};

// A task without a value.
struct NoResult {};

template <class T>
struct FieldHook;
// Operations that return a task answer the automation interface with the task's state.
template <>
struct FieldHook<CloudTask<NoResult>> {
  static void save(const CloudTask<NoResult>& task, nlohmann::json& out);
};

}  // namespace platform
