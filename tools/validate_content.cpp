// Loads every scene, template, animator, sound recipe and cloud setting under the content folder and prints each
// error.
#include <algorithm>

#include <cstdio>
#include <string>

#include "platform/anim/AnimatorController.h"
#include "platform/app/CommandLine.h"
#include "platform/app/Options.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/ClipLibrary.h"
#include "platform/audio/Synth.h"
#include "platform/cloud/CloudClient.h"
#include "platform/cloud/EmbeddedTransport.h"
#include "platform/core/Log.h"
#include "platform/data/Content.h"

namespace {

// Either mode uses content, and an empty renderClip selects checking. Once renderClip is
// non-empty, main reads entries 0 and 1 without testing the size, so the option must keep
// delivering two values.
struct ValidateOptions {
  std::string content;                  // "" for the program's own content folder
  std::vector<std::string> renderClip;  // --render-clip NAME FILE.wav
};

// The validator's options; a new one is declared here.
void addOptions(CLI::App& app, ValidateOptions& o) {
  // No leading dashes, so this is a positional argument. ExistingDirectory tests only a value that
  // was given; leaving it out keeps content empty, which main turns into the default root.
  app.add_option("CONTENT_DIR", o.content, "the content folder to check (default: the one the game plays)")
      ->check(CLI::ExistingDirectory)
      ->type_name("DIR");
  // With expected(2), "--render-clip jump out.wav" fills the vector with "jump" and "out.wav", and
  // a lone name is rejected during parsing.
  app.add_option("--render-clip", o.renderClip,
                 "write the sound NAME as the game makes it to FILE.wav and print its levels, instead of checking")
      ->expected(2)
      ->type_name("NAME FILE.wav");
}

// --render-clip NAME FILE.wav: a sound as the game makes it, to listen to and measure.
int renderClip(const std::filesystem::path& contentRoot, const std::string& name, const std::filesystem::path& file) {
  platform::ClipLibrary library(contentRoot);
  std::shared_ptr<const platform::AudioClip> clip;
  // One err string carries both steps: the file is written only if the lookup succeeded, and clip
  // is dereferenced only while err is empty.
  std::string err = library.get(name, clip);
  if (err.empty()) err = platform::saveWav(file, *clip);
  if (!err.empty()) {
    std::fprintf(stderr, "crowdrun_validate: %s\n", err.c_str());
    return 1;
  }
  const platform::ClipLevels levels = platform::measureLevels(*clip);
  std::printf("%s: %.2f s, %d Hz, peak %.1f dBFS, RMS %.1f dBFS, %zu clipped samples, written to %s\n", name.c_str(),
              double(clip->duration()), clip->sampleRate, levels.peakDb, levels.rmsDb, levels.clipped,
              file.string().c_str());
  return 0;
}

// Controllers are read when an animator first plays, not when a scene loads: each file is read here,
// so a damaged one is caught before it ships rather than in the middle of a level.
void validateAnimators(const std::filesystem::path& folder, std::vector<std::string>& errors) {
  std::error_code unreadable;
  // A content folder without animators is no error, so this returns without adding anything.
  if (!std::filesystem::is_directory(folder, unreadable)) return;
  std::vector<std::filesystem::path> files;
  // If the folder can't be opened, the error_code overload yields an end iterator instead of
  // throwing: the loop body never runs and the failure is reported below.
  for (const auto& entry : std::filesystem::directory_iterator(folder, unreadable))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  if (unreadable) errors.push_back(folder.string() + ": cannot be read: " + unreadable.message());
  // Directory order is unspecified; sorting keeps the error list in the same order from run to
  // run.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    if (auto load = platform::AnimatorController::loadFile(file); !load.error.empty())
      errors.push_back(std::move(load.error));
  }
}

int validate(const std::filesystem::path& root) {
  platform::Content content(root);
  platform::Content::setCurrent(&content);
  // Every check below appends to this list and none returns early, so one run reports the problems
  // of all of them.
  auto errors = content.validateAll();
  validateAnimators(content.root() / "animators", errors);
  // sounds.json and remote_config.json are optional and skipped when absent. The parsed bank is
  // dropped; only its error text matters here.
  if (std::filesystem::exists(content.root() / "sounds.json")) {
    platform::SoundBank bank;
    if (auto err = platform::SoundBank::load(content.root() / "sounds.json", bank); !err.empty()) errors.push_back(err);
  }
  if (std::filesystem::exists(content.root() / "remote_config.json")) {
    if (auto err = platform::EmbeddedTransport::checkFile(content.root() / "remote_config.json"); !err.empty())
      errors.push_back(err);
  }
  platform::CloudSettings cloud;
  // Unlike the two files above, cloud.json has no existence test here, so loadCloudSettings
  // decides what a missing file means.
  if (auto err = platform::loadCloudSettings(content.root() / "cloud.json", cloud); !err.empty()) errors.push_back(err);
  for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
  // The summary goes to stdout and the errors to stderr, so they can be redirected apart. A single
  // error is enough for status 1.
  std::printf("%zu scenes, %zu templates, %zu errors\n", content.sceneNames().size(), content.templateNames().size(),
              errors.size());
  return errors.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = "crowdrun_validate";
  CLI::App app;
  platform::cli::configure(
      app, name,
      "Loads every scene, template, animator, sound recipe and cloud setting of a content folder and "
      "prints each error (status 1 when there is one).");
  ValidateOptions options;
  addOptions(app, options);
  std::string error, shown;
  // A returned code means the run ends here, with report supplying the exit status; no value means
  // carry on. argv + 1 leaves out the program's name.
  if (const auto code = platform::cli::parse(app, std::vector<std::string>(argv + 1, argv + argc), error, shown))
    return platform::cli::report(name, *code, error, shown);
  platform::Log::setEchoToStderr(false);
  const std::filesystem::path root =
      options.content.empty() ? platform::Content::defaultRoot() : std::filesystem::path(options.content);
  // Rendering replaces validation: its status reflects only the lookup and the write, not the
  // state of the content.
  if (!options.renderClip.empty()) return renderClip(root, options.renderClip[0], options.renderClip[1]);
  return validate(root);
}
