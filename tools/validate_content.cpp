// Loads every scene, template, sound recipe and cloud setting under the content folder and prints each error.
#include <cstdio>

#include "platform/app/CommandLine.h"
#include "platform/app/Options.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/Synth.h"
#include "platform/cloud/CloudClient.h"
#include "platform/cloud/EmbeddedTransport.h"
#include "platform/core/Log.h"
#include "platform/data/Content.h"

namespace {

struct ValidateOptions {
  std::string content;  // "" for the program's own content folder
};

// The validator's options; a new one is declared here (each with a group from optionGroup).
void addOptions(CLI::App& app, ValidateOptions& o) {
  app.add_option("CONTENT_DIR", o.content, "the content folder to check (default: the one the game plays)")
      ->check(CLI::ExistingDirectory)
      ->type_name("DIR");
}

int validate(const ValidateOptions& o) {
  platform::Content content(o.content.empty() ? platform::Content::defaultRoot() : std::filesystem::path(o.content));
  platform::Content::setCurrent(&content);
  auto errors = content.validateAll();
  if (std::filesystem::exists(content.root() / "sounds.json")) {
    platform::SoundBank bank;
    if (auto err = platform::SoundBank::load(content.root() / "sounds.json", bank); !err.empty()) errors.push_back(err);
  }
  if (std::filesystem::exists(content.root() / "remote_config.json")) {
    if (auto err = platform::EmbeddedTransport::checkFile(content.root() / "remote_config.json"); !err.empty())
      errors.push_back(err);
  }
  platform::CloudSettings cloud;
  if (auto err = platform::loadCloudSettings(content.root() / "cloud.json", cloud); !err.empty()) errors.push_back(err);
  for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
  std::printf("%zu scenes, %zu templates, %zu errors\n", content.sceneNames().size(), content.templateNames().size(),
              errors.size());
  return errors.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = "crowdrun_validate";
  CLI::App app;
  platform::cli::configure(app, name,
                           "Loads every scene, template, sound recipe and cloud setting of a content folder and "
                           "prints each error (status 1 when there is one).");
  ValidateOptions options;
  addOptions(app, options);
  std::string error, shown;
  if (const auto code = platform::cli::parse(app, std::vector<std::string>(argv + 1, argv + argc), error, shown))
    return platform::cli::report(name, *code, error, shown);
  platform::Log::setEchoToStderr(false);
  return validate(options);
}
