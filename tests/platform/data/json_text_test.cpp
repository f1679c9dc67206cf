#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/data/Content.h"
#include "platform/data/JsonText.h"

namespace platform {
namespace {

using Json = nlohmann::json;

// The library's own reading, for comparison: the dump tells the number types apart (1, 1.0)
// and shows every double exactly.
std::string libraryDump(std::string_view text) {
  const Json j = Json::parse(text.begin(), text.end(), nullptr, false);
  return j.is_discarded() ? "(fault)" : j.dump();
}

TEST(JsonText, ThePlainReaderBuildsTheLibrarysTreeForEveryContentFile) {
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Content::defaultRoot())) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    Json plain;
    ASSERT_TRUE(parsePlainJson(text, plain)) << entry.path() << " was left to the library";
    EXPECT_EQ(plain.dump(), libraryDump(text)) << entry.path();
    ++files;
  }
  EXPECT_GT(files, 20);
}

TEST(JsonText, ThePlainReaderTakesOnlyWhatItReadsAsTheLibraryDoes) {
  struct Case {
    const char* text;
    bool plain;  // read by the fast reader (else left to the library)
  };
  const Case cases[] = {
      {R"({"b": 1, "a": [true, false, null, "x"], "c": {}})", true},
      {R"([0, -0, 1.0, -2.5e-3, 1E2, 18446744073709551615, 18446744073709551616, -9223372036854775809])", true},
      {R"({"k": 1, "k": [2]})", true},  // a repeated key: the last value
      {" \t\r\n 42 \n", true},
      {R"("plain")", true},
      {R"(["a\"b\\c\/d\b\f\n\r\t"])", true},
      {R"(["\u00e9"])", false},
      {R"(["\x"])", false},
      {"[\"caf\xc3\xa9\"]", false},  // a byte outside ASCII
      {"[1e400]", false},            // too large for a double: the library's fault
      {"[01]", false},
      {"[1,]", false},
      {R"({"a" 1})", false},
      {"[1 2]", false},
      {"truex", false},
      {"", false},
      {"[-]", false},
      {"[1.]", false},
      {"\xef\xbb\xbf{}", false},  // a byte-order mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Json plain = "untouched";
    EXPECT_EQ(parsePlainJson(c.text, plain), c.plain);
    if (c.plain) {
      EXPECT_EQ(plain.dump(), libraryDump(c.text));
    } else {
      EXPECT_EQ(plain, "untouched");
    }
    // Whichever reads it, parseJsonText gives the library's tree or its fault.
    Json full;
    const std::string fault = parseJsonText(c.text, full);
    EXPECT_EQ(fault.empty() ? full.dump() : "(fault)", libraryDump(c.text));
  }
  Json deep;
  EXPECT_FALSE(parsePlainJson(std::string(10000, '[') + std::string(10000, ']'), deep));
}

}  // namespace
}  // namespace platform
