#pragma once
// Typed JSON helpers for code that reads files: ValueCodec<T> loads and saves any field type
// through the codecs of platform/data/FieldCodec.cpp, and the number and vector readers the
// file formats share. Only .cpp files that read JSON include this (it brings the whole JSON
// library); registration code sees platform/data/Reflect.h.
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "platform/data/FieldType.h"
#include "platform/data/Values.h"

namespace platform {

template <class T>
struct ValueCodec {
  static std::string load(T& v, const Json& j, LoadContext* ctx) { return loadField(fieldTypeOf<T>(), &v, j, ctx); }
  static Json save(const T& v) {
    Json out;
    saveField(fieldTypeOf<T>(), &v, out);
    return out;
  }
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

// Reads N floats into out, which must have room for them. With colour set it also takes a hex
// string, or three numbers when N is 4. On an error in the middle of an array, the elements before
// it have already been written.
template <int N>
std::string loadFloats(float* out, const Json& j, bool colour) {
  if (colour && j.is_string()) {
    const std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      // Checked before std::stoi, which throws on "GG" and would quietly read "1G" as 1.
      if (s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
        return "expected a colour \"#RRGGBB\" of hexadecimal digits, got \"" + s + "\"";
      }
      // Starting from 1 leaves alpha opaque when the string has no alpha digits. "#FF8000" with N
      // of 4 reads FF, 80 and 00 at offsets 1, 3 and 5, giving 1, 128/255 (about 0.502), 0 and the
      // untouched 1.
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
  // Only a colour gets here with three numbers for four floats, so the missing value is an opaque
  // alpha.
  if (j.size() == 3 && N == 4) out[3] = 1.0f;
  return "";
}

}  // namespace platform
