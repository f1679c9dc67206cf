#pragma once
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace platform {

// A multicast callback list. add appends; remove takes out the last entry with the same target
// and method; invoking an empty list does nothing. Listeners added during an invocation run from
// the next one on; a listener removed during an invocation is not called again in it.
template <class... Args>
class Delegate {
 public:
  Delegate() = default;
  // Room for listeners that subscribe during play, when a first add must not allocate.
  explicit Delegate(size_t room) { entries_.reserve(room); }

  // Kept as the object and the method themselves: adding one allocates nothing beyond the list.
  template <class T>
  void add(T* target, void (T::*method)(Args...)) {
    entries_.push_back({target, keyOf(method), &callMethod<T>, {}, true});
  }
  // A free callback; key identifies it for remove.
  void add(const void* key, std::function<void(Args...)> fn) {
    entries_.push_back({key, MethodKey{}, &callFunction, std::move(fn), true});
  }

  template <class T>
  void remove(T* target, void (T::*method)(Args...)) {
    removeMatching(target, keyOf(method));
  }
  void remove(const void* key) { removeMatching(key, MethodKey{}); }

  void operator()(Args... args) { invoke(args...); }
  void invoke(Args... args) {
    ++depth_;
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
      if (entries_[i].live) entries_[i].call(entries_[i], args...);
    }
    if (--depth_ == 0 && hasDead_) compact();
  }

  size_t size() const {
    size_t n = 0;
    for (const auto& e : entries_) n += e.live ? 1 : 0;
    return n;
  }
  bool empty() const { return size() == 0; }
  void clear() {
    if (depth_ > 0) {
      for (auto& e : entries_) e.live = false;
      hasDead_ = true;
    } else {
      entries_.clear();
    }
  }

 private:
  struct MethodKey {
    unsigned char bytes[2 * sizeof(void*)] = {};
    bool operator==(const MethodKey& o) const { return std::memcmp(bytes, o.bytes, sizeof bytes) == 0; }
  };
  struct Entry {
    const void* target;
    MethodKey method;
    void (*call)(const Entry&, Args...);
    std::function<void(Args...)> fn;  // free callbacks only
    bool live;
  };

  template <class T>
  static void callMethod(const Entry& e, Args... args) {
    void (T::*method)(Args...);
    std::memcpy(&method, e.method.bytes, sizeof method);
    (static_cast<T*>(const_cast<void*>(e.target))->*method)(args...);
  }
  static void callFunction(const Entry& e, Args... args) { e.fn(args...); }

  template <class M>
  static MethodKey keyOf(M method) {
    static_assert(sizeof(M) <= sizeof(MethodKey::bytes));
    MethodKey key;
    std::memcpy(key.bytes, &method, sizeof(M));
    return key;
  }

  void removeMatching(const void* target, const MethodKey& method) {
    for (size_t i = entries_.size(); i-- > 0;) {
      auto& e = entries_[i];
      if (e.live && e.target == target && e.method == method) {
        e.live = false;
        hasDead_ = true;
        break;
      }
    }
    if (depth_ == 0) compact();
  }

  void compact() {
    std::erase_if(entries_, [](const Entry& e) { return !e.live; });
    hasDead_ = false;
  }

  std::vector<Entry> entries_;
  int depth_ = 0;
  bool hasDead_ = false;
};

}  // namespace platform
