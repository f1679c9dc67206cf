// Each test program works in a temporary folder of its own, removed when its tests end: what the
// tests and the programs they start write to the temporary folder never piles up in /tmp.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdlib.h>
#include <string>

namespace {

class TempFolder final : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "crowdrun-tests-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;  // the shared folder serves then
    folder_ = pattern;
    setenv("TMPDIR", folder_.c_str(), 1);
    setenv("TEST_TMPDIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    if (folder_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::string folder_;
};

[[maybe_unused]] ::testing::Environment* const kTempFolder = ::testing::AddGlobalTestEnvironment(new TempFolder);

}  // namespace
