#include "platform/data/JsonText.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <vector>

namespace platform {

namespace {
using Json = nlohmann::json;
using DomParser = nlohmann::detail::json_sax_dom_parser<Json>;

// The library's own tree builder, with the parser's faults kept instead of thrown: the parser
// reports an overflowing number as out_of_range, which carries no position of its own. The
// place in the tree is followed too, so that such a number names its field.
class KeepingFaults {
 public:
  explicit KeepingFaults(Json& out) : dom_(out, false) {}
  bool null() { return value() && dom_.null(); }
  bool boolean(bool v) { return value() && dom_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return value() && dom_.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return value() && dom_.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) { return value() && dom_.number_float(v, s); }
  bool string(Json::string_t& v) { return value() && dom_.string(v); }
  bool binary(Json::binary_t& v) { return value() && dom_.binary(v); }
  bool start_object(std::size_t n) {
    value();
    places_.push_back({false, 0, {}});
    return dom_.start_object(n);
  }
  bool key(Json::string_t& v) {
    places_.back().key = v;
    return dom_.key(v);
  }
  bool end_object() {
    places_.pop_back();
    return dom_.end_object();
  }
  bool start_array(std::size_t n) {
    value();
    places_.push_back({true, 0, {}});
    return dom_.start_array(n);
  }
  bool end_array() {
    places_.pop_back();
    return dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& fault) {
    // A syntax fault knows its byte; an overflowing number ends at position.
    if constexpr (std::is_same_v<Exception, Json::parse_error>) {
      at_ = fault.byte == 0 ? 0 : fault.byte - 1;
    } else {
      at_ = position >= token.size() ? position - token.size() : 0;
    }
    what_ = fault.what();
    if (const size_t tag = what_.find("] "); what_.starts_with("[json.exception.") && tag != std::string::npos) {
      what_ = what_.substr(tag + 2);
    }
    if constexpr (!std::is_same_v<Exception, Json::parse_error>) {
      if (const std::string place = path(); !place.empty()) what_ = place + ": " + what_;
    }
    return false;
  }

  size_t at_ = 0;
  std::string what_;

 private:
  struct Place {
    bool array;
    size_t values;    // in an array: how many have begun
    std::string key;  // in an object: the latest key
  };

  // Counts a value in the array that holds it.
  bool value() {
    if (!places_.empty() && places_.back().array) ++places_.back().values;
    return true;
  }

  // Where the value being read sits, as "states[1].length"; the failed value itself was not
  // counted.
  std::string path() const {
    std::string text;
    for (size_t i = 0; i < places_.size(); ++i) {
      const Place& place = places_[i];
      const bool last = i + 1 == places_.size();
      if (place.array) {
        text += "[" + std::to_string(last ? place.values : place.values - 1) + "]";
      } else {
        text += (text.empty() ? "" : ".") + place.key;
      }
    }
    return text;
  }

  std::vector<Place> places_;
  DomParser dom_;
};
}  // namespace

std::string lineColumn(std::string_view text, size_t byte) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < std::min(byte, text.size()); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return std::to_string(line) + ":" + std::to_string(column);
}

namespace {
// A reader for the plain documents the content is made of, about twice as fast as the
// library's lexer (which handles a character at a time through its position and token
// bookkeeping). It builds the same tree: the same value types (unsigned, signed and float
// numbers, read with correctly rounded conversions as the library's strtod does), a repeated
// key's last value. Anything else (a fault, a \u escape, a byte outside ASCII, a float the
// conversion will not read, very deep nesting) it refuses, and the library reads the document.
class PlainReader {
 public:
  explicit PlainReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool document(Json& out) {
    skip();
    if (!value(out, 0)) return false;
    skip();
    return p_ == end_;
  }

 private:
  static constexpr int kMaxDepth = 256;

  static bool digit(char c) { return c >= '0' && c <= '9'; }
  void skip() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool literal(std::string_view word) {
    if (size_t(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  bool value(Json& out, int depth) {
    if (p_ == end_ || depth > kMaxDepth) return false;
    switch (*p_) {
      case '{': return object(out, depth);
      case '[': return array(out, depth);
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't':
        if (!literal("true")) return false;
        out = true;
        return true;
      case 'f':
        if (!literal("false")) return false;
        out = false;
        return true;
      case 'n':
        if (!literal("null")) return false;
        out = nullptr;
        return true;
      default: return number(out);
    }
  }

  bool object(Json& out, int depth) {
    ++p_;
    out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    skip();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    while (true) {
      if (p_ == end_ || *p_ != '"') return false;
      std::string key;
      if (!string(key)) return false;
      skip();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skip();
      if (!value(members[std::move(key)], depth + 1)) return false;
      skip();
      if (p_ == end_) return false;
      if (*p_ == '}') {
        ++p_;
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      skip();
    }
  }

  bool array(Json& out, int depth) {
    ++p_;
    out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    skip();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    while (true) {
      if (!value(items.emplace_back(), depth + 1)) return false;
      skip();
      if (p_ == end_) return false;
      if (*p_ == ']') {
        ++p_;
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      skip();
    }
  }

  bool string(std::string& out) {
    const char* start = ++p_;
    while (p_ != end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out.append(start, p_);
        ++p_;
        return true;
      }
      if (c == '\\') {
        out.append(start, p_);
        if (++p_ == end_) return false;
        switch (*p_) {
          case '"': out.push_back('"'); break;
          case '\\': out.push_back('\\'); break;
          case '/': out.push_back('/'); break;
          case 'b': out.push_back('\b'); break;
          case 'f': out.push_back('\f'); break;
          case 'n': out.push_back('\n'); break;
          case 'r': out.push_back('\r'); break;
          case 't': out.push_back('\t'); break;
          default: return false;  // \u and faults
        }
        start = ++p_;
        continue;
      }
      if (c < 0x20 || c >= 0x80) return false;
      ++p_;
    }
    return false;
  }

  bool number(Json& out) {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (digit(*p_)) {
      while (p_ != end_ && digit(*p_)) ++p_;
    } else {
      return false;
    }
    bool whole = true;
    if (p_ != end_ && *p_ == '.') {
      whole = false;
      ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ != end_ && digit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      whole = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ != end_ && digit(*p_)) ++p_;
    }
    if (whole) {
      // As the library: a whole number too large for its type is read as a float.
      if (negative) {
        Json::number_integer_t n = 0;
        if (const auto r = std::from_chars(start, p_, n); r.ec == std::errc() && r.ptr == p_) {
          out = n;
          return true;
        }
      } else {
        Json::number_unsigned_t n = 0;
        if (const auto r = std::from_chars(start, p_, n); r.ec == std::errc() && r.ptr == p_) {
          out = n;
          return true;
        }
      }
    }
    Json::number_float_t d = 0.0;
    const auto r = std::from_chars(start, p_, d);
    if (r.ec != std::errc() || r.ptr != p_ || !std::isfinite(d)) return false;
    out = d;
    return true;
  }

  const char* p_;
  const char* end_;
};
}  // namespace

bool parsePlainJson(std::string_view text, Json& out) {
  Json parsed;
  if (!PlainReader(text).document(parsed)) return false;
  out = std::move(parsed);
  return true;
}

std::string parseJsonText(std::string_view text, Json& out) {
  if (parsePlainJson(text, out)) return "";
  Json parsed;
  KeepingFaults sax(parsed);
  if (Json::sax_parse(text.begin(), text.end(), &sax)) {
    out = std::move(parsed);
    return "";
  }
  return lineColumn(text, sax.at_) + ": " + sax.what_;
}

}  // namespace platform
