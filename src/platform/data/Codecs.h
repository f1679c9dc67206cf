#pragma once
// How each value type reads from and writes to scene data. Only .cpp files include this (it
// brings the whole JSON library); headers see platform/data/Values.h.
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "platform/data/Values.h"

namespace platform {

template <>
struct ValueCodec<bool> {
  static std::string load(bool& v, const Json& j, LoadContext*) {
    if (!j.is_boolean()) return typeMismatch("a boolean", j);
    v = j.get<bool>();
    return "";
  }
  static Json save(bool v) { return v; }
};

// A JSON number as a whole number of T: "" or why not (a fraction, or out of T's range, which
// a plain conversion would wrap or leave undefined).
template <class T>
std::string wholeNumber(const Json& j, T& out) {
  using Limits = std::numeric_limits<T>;
  // Spelled out only for an error: a level loads thousands of whole numbers.
  const auto range = [] {
    return "a whole number from " + std::to_string(Limits::min()) + " to " + std::to_string(Limits::max());
  };
  if (j.is_number_unsigned()) {
    const auto n = j.get<uint64_t>();
    if (n > uint64_t(Limits::max())) return "expected " + range() + ", got " + j.dump();
    out = T(n);
    return "";
  }
  if (j.is_number_integer()) {
    const auto n = j.get<int64_t>();
    if ((std::is_unsigned_v<T> && n < 0) ||
        (!std::is_unsigned_v<T> && (n < int64_t(Limits::min()) || n > int64_t(Limits::max())))) {
      return "expected " + range() + ", got " + j.dump();
    }
    out = T(n);
    return "";
  }
  if (j.is_number_float()) {
    const double d = j.get<double>();
    // max() + 1 is a power of two, so the bound is exact in a double.
    if (!(d >= double(Limits::min()) && d < double(Limits::max() / 2 + 1) * 2.0) || d != std::trunc(d)) {
      return "expected " + range() + ", got " + j.dump();
    }
    out = T(d);
    return "";
  }
  return typeMismatch(range().c_str(), j);
}

// A JSON number as a float: "" or why not (beyond the float range, where the conversion is undefined).
std::string floatNumber(const Json& j, float& out);

template <class T>
struct ValueCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static std::string load(T& v, const Json& j, LoadContext*) { return wholeNumber(j, v); }
  static Json save(T v) { return v; }
};

template <class T>
struct ValueCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static std::string load(T& v, const Json& j, LoadContext*) {
    if (!j.is_number()) return typeMismatch("a number", j);
    if constexpr (std::is_same_v<T, float>) {
      return floatNumber(j, v);
    } else {
      v = j.get<T>();
      return "";
    }
  }
  static Json save(T v) { return v; }
};

template <>
struct ValueCodec<std::string> {
  static std::string load(std::string& v, const Json& j, LoadContext*) {
    if (!j.is_string()) return typeMismatch("a string", j);
    v = j.get<std::string>();
    return "";
  }
  static Json save(const std::string& v) { return v; }
};

template <int N>
std::string loadFloats(float* out, const Json& j, bool colour) {
  if (colour && j.is_string()) {
    const std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      if (s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
        return "expected a colour \"#RRGGBB\" of hexadecimal digits, got \"" + s + "\"";
      }
      for (int i = 0; i < N; ++i) out[i] = 1.0f;
      for (size_t i = 1, k = 0; i + 1 < s.size() && k < size_t(N); i += 2, ++k) {
        out[k] = float(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f;
      }
      return "";
    }
    return "expected a colour \"#RRGGBB\" or an array, got \"" + s + "\"";
  }
  const bool okSize = j.is_array() && (j.size() == size_t(N) || (colour && N == 4 && j.size() == 3));
  if (!okSize) return "expected an array of " + std::to_string(N) + " numbers, got " + j.dump();
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return "expected numbers, got " + j.dump();
    if (std::string err = floatNumber(j[i], out[i]); !err.empty()) return err;
  }
  if (j.size() == 3 && N == 4) out[3] = 1.0f;
  return "";
}

template <int N, glm::qualifier Q>
struct ValueCodec<glm::vec<N, float, Q>> {
  static std::string load(glm::vec<N, float, Q>& v, const Json& j, LoadContext*) {
    return loadFloats<N>(&v[0], j, N == 4);
  }
  static Json save(const glm::vec<N, float, Q>& v) {
    Json a = Json::array();
    for (int i = 0; i < N; ++i) a.push_back(v[i]);
    return a;
  }
};

template <class E>
struct ValueCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static std::string load(E& v, const Json& j, LoadContext*) {
    const auto& table = EnumNames<E>::table();
    if (j.is_number()) {
      int number = 0;
      const bool whole = wholeNumber(j, number).empty();
      for (const auto& [name, value] : table) {
        if (whole && value == number) {
          v = E(value);
          return "";
        }
      }
      // An enum with no registered names takes any whole number.
      if (whole && table.empty()) {
        v = E(number);
        return "";
      }
    }
    if (j.is_string()) {
      for (const auto& [name, value] : table) {
        if (name == j.get<std::string>()) {
          v = E(value);
          return "";
        }
      }
    }
    std::string names;
    for (const auto& [name, value] : table) names += (names.empty() ? "" : ", ") + name;
    return "unknown value " + j.dump() + " (expected one of: " + names + ")";
  }
  static Json save(E v) {
    for (const auto& [name, value] : EnumNames<E>::table()) {
      if (value == int(v)) return name;
    }
    return int(v);
  }
};

template <>
struct ValueCodec<LayerMask> {
  static std::string load(LayerMask& v, const Json& j, LoadContext* ctx);
  static Json save(const LayerMask& v) { return v.bits; }
};

template <>
struct ValueCodec<TemplateRef> {
  static std::string load(TemplateRef& v, const Json& j, LoadContext* ctx);
  static Json save(const TemplateRef& v) { return v.name; }
};

template <>
struct ValueCodec<GameObject*> {
  static std::string load(GameObject*& v, const Json& j, LoadContext* ctx) { return loadGameObjectRef(v, j, ctx); }
  static Json save(const GameObject* v) { return savePath(v); }
};

template <class T>
struct ValueCodec<T*, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static std::string load(T*& v, const Json& j, LoadContext* ctx) {
    // Null too: outside scene data nothing can say the reference may be empty.
    if (!ctx) return "references can only be set from scene data";
    if (j.is_null()) {
      v = nullptr;
      return "";
    }
    if (!j.is_string()) return typeMismatch("an object path", j);
    if (!ctx) return "references can only be set from scene data";
    const std::string path = j.get<std::string>();
    T** slot = &v;
    ctx->defer([slot, path, ctx]() -> std::string {
      GameObject* o = ctx->resolvePath(path);
      if (!o) return "no object at path \"" + path + "\"";
      *slot = o->getComponent<T>();
      if (!*slot) return "object \"" + path + "\" has no component of the referenced type";
      return "";
    });
    return "";
  }
  static Json save(const T* v) { return v ? savePath(&v->gameObject()) : Json(nullptr); }
};

template <class T>
struct ValueCodec<Ref<T>> {
  static std::string load(Ref<T>& v, const Json& j, LoadContext* ctx) {
    // Null too: outside scene data nothing can say the reference may be empty.
    if (!ctx) return "references can only be set from scene data";
    if (j.is_null()) {
      v = Ref<T>();
      return "";
    }
    if (!j.is_string()) return typeMismatch("an object path", j);
    if (!ctx) return "references can only be set from scene data";
    const std::string path = j.get<std::string>();
    Ref<T>* slot = &v;
    ctx->defer([slot, path, ctx]() -> std::string {
      GameObject* o = ctx->resolvePath(path);
      if (!o) return "no object at path \"" + path + "\"";
      if constexpr (std::is_same_v<T, GameObject>) {
        *slot = Ref<T>(o);
      } else {
        T* c = o->getComponent<T>();
        if (!c) return "object \"" + path + "\" has no component of the referenced type";
        *slot = Ref<T>(c);
      }
      return "";
    });
    return "";
  }
  static Json save(const Ref<T>& v) {
    if constexpr (std::is_same_v<T, GameObject>) {
      return savePath(v.get());
    } else {
      return v.get() ? savePath(&v.get()->gameObject()) : Json(nullptr);
    }
  }
};

template <>
struct ValueCodec<MethodBinding> {
  static std::string load(MethodBinding& v, const Json& j, LoadContext* ctx) { return loadBinding(v, j, ctx); }
  static Json save(const MethodBinding& v) { return Json{{"target", v.targetPath}, {"method", v.methodName}}; }
};

template <class T>
struct ValueCodec<std::vector<T>> {
  static std::string load(std::vector<T>& v, const Json& j, LoadContext* ctx) {
    if (!j.is_array()) return typeMismatch("an array", j);
    v.clear();
    v.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      if constexpr (std::is_same_v<T, bool>) {
        bool b = false;
        if (auto err = ValueCodec<bool>::load(b, j[i], ctx); !err.empty()) return "[" + std::to_string(i) + "]: " + err;
        v[i] = b;
      } else {
        if (auto err = ValueCodec<T>::load(v[i], j[i], ctx); !err.empty()) return "[" + std::to_string(i) + "]: " + err;
      }
    }
    return "";
  }
  static Json save(const std::vector<T>& v) {
    Json a = Json::array();
    for (const auto& e : v) {
      if constexpr (std::is_same_v<T, bool>) {
        a.push_back(bool(e));
      } else {
        a.push_back(ValueCodec<T>::save(e));
      }
    }
    return a;
  }
};

template <>
struct ValueCodec<BindingList> {
  static std::string load(BindingList& v, const Json& j, LoadContext* ctx) {
    return ValueCodec<std::vector<MethodBinding>>::load(v.bindings, j, ctx);
  }
  static Json save(const BindingList& v) { return ValueCodec<std::vector<MethodBinding>>::save(v.bindings); }
};

template <class A>
constexpr ArgKind argKindOf() {
  if constexpr (std::is_same_v<A, bool>)
    return ArgKind::Bool;
  else if constexpr (std::is_integral_v<A> || std::is_enum_v<A>)
    return ArgKind::Int;
  else if constexpr (std::is_floating_point_v<A>)
    return ArgKind::Float;
  else if constexpr (std::is_same_v<A, std::string>)
    return ArgKind::String;
  else
    static_assert(sizeof(A) == 0, "unsupported argument type for a bindable operation");
}

template <class A>
A argFromJson(const Json& j) {
  if constexpr (std::is_same_v<A, bool>)
    return j.is_boolean() ? j.get<bool>() : false;
  else if constexpr (std::is_enum_v<A>)
    return A(j.is_number() ? j.get<int>() : 0);
  else if constexpr (std::is_arithmetic_v<A>)
    return j.is_number() ? j.get<A>() : A{};
  else
    return j.is_string() ? j.get<std::string>() : std::string();
}

}  // namespace platform
