#pragma once
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

namespace platform {

// Parses JSON text into out. On a fault returns "LINE:COLUMN: problem" (out unchanged); a
// number too large for a double is such a fault, not an exception.
std::string parseJsonText(std::string_view text, nlohmann::json& out);

// parseJsonText's fast reader alone: true with the same tree the library builds, or false (out
// unchanged) for a text it leaves to the library (a fault, a \u escape, a byte outside ASCII).
bool parsePlainJson(std::string_view text, nlohmann::json& out);

// "LINE:COLUMN" of a byte offset, both counted from 1.
std::string lineColumn(std::string_view text, size_t byte);

}  // namespace platform
