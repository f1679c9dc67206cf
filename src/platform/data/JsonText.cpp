#include "platform/data/JsonText.h"

#include <algorithm>
#include <nlohmann/json.hpp>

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

std::string parseJsonText(std::string_view text, Json& out) {
  Json parsed;
  KeepingFaults sax(parsed);
  if (Json::sax_parse(text.begin(), text.end(), &sax)) {
    out = std::move(parsed);
    return "";
  }
  return lineColumn(text, sax.at_) + ": " + sax.what_;
}

}  // namespace platform
