/*
 * Turns the command line into AppOptions in one pass from left to right, then checks which options
 * may go together. Options the engine does not know go to the game's parser, which shares the
 * argument index and so can take values of its own. The first problem ends the parse with nullopt
 * and one line in error. Parsing starts at index 0, so the program name must already be gone.
 */
#include "platform/app/Options.h"

#include <charconv>

#include "platform/cloud/CloudClient.h"

namespace platform {

const char* const kUsage =
    "[--headless] [--frames N] [--seed N] [--data-dir DIR] [--content DIR] [--scene NAME] "
    "[--screenshot FILE --at-frame N [--draw-every-frame]] [--window WxH] [--overlay] [--control] [--cloud "
    "URL|embedded] [--ads off|fill=F,latency=S,...] [--record FILE] [--bug-report DIR] | --replay FILE";

namespace {
// Accepts text only when all of it is one number of at least min: from_chars skips no spaces,
// "12x" leaves ptr short of end, and empty or overflowing text sets ec. A number below min is
// still written to out; the callers then drop the whole AppOptions.
template <class T>
bool parseNumber(const std::string& text, T& out, T min) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && out >= min;
}
}  // namespace

std::optional<AppOptions> parseOptions(const std::vector<std::string>& args, std::string& error,
                                       const GameOptionParser& game) {
  AppOptions o;
  o.args = args;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i onto the value, so the loop's own ++i lands on the next option. The value is taken
    // as it stands, even when it begins with "--".
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--control") {
      o.control = true;
    } else if (a == "--draw-every-frame") {
      o.drawEveryFrame = true;
    } else if (a == "--overlay") {
      o.overlay = true;
    } else if (a == "--frames") {
      if (!value(v)) return std::nullopt;
      // Zero is a valid limit; refusing negatives leaves -1, no limit, to the default alone.
      if (!parseNumber(v, o.frames, int64_t(0)))
        return error = "--frames expects a whole number, got \"" + v + "\"", std::nullopt;
    } else if (a == "--seed") {
      if (!value(v)) return std::nullopt;
      if (!parseNumber(v, o.seed, uint64_t(0)))
        return error = "--seed expects a whole number, got \"" + v + "\"", std::nullopt;
    } else if (a == "--at-frame") {
      if (!value(v)) return std::nullopt;
      if (!parseNumber(v, o.atFrame, int64_t(1)))
        return error = "--at-frame expects a whole number of at least 1, got \"" + v + "\"", std::nullopt;
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) return std::nullopt;
      if (o.dataDir.empty()) return error = "--data-dir expects a folder", std::nullopt;
    } else if (a == "--content") {
      if (!value(o.contentDir)) return std::nullopt;
      if (o.contentDir.empty()) return error = "--content expects a folder", std::nullopt;
    } else if (a == "--scene") {
      if (!value(o.scene)) return std::nullopt;
      // Slashes and dots are refused, so "level1" passes while "../level1" does not.
      if (o.scene.empty() || o.scene.find_first_of("/\\.") != std::string::npos) {
        return error = "--scene expects a scene name, got \"" + o.scene + "\"", std::nullopt;
      }
    } else if (a == "--cloud") {
      if (!value(o.cloud)) return std::nullopt;
      if (std::string why; o.cloud != "embedded" && !isCloudUrl(o.cloud, why))
        return error = "--cloud " + why, std::nullopt;
    } else if (a == "--record" || a == "--replay" || a == "--bug-report") {
      std::string& target = a == "--record" ? o.record : a == "--replay" ? o.replay : o.bugReport;
      if (!value(target)) return std::nullopt;
      if (target.empty())
        return error = a + (a == "--bug-report" ? " expects a folder" : " expects a file"), std::nullopt;
    } else if (a == "--screenshot") {
      if (!value(o.screenshot)) return std::nullopt;
      if (o.screenshot.empty()) return error = "--screenshot expects a file", std::nullopt;
    } else if (a == "--ads") {
      if (!value(v)) return std::nullopt;
      auto ads = AdOverrides::parse(v, error);
      if (!ads) return std::nullopt;
      o.ads = *ads;
    } else if (a == "--window") {
      if (!value(v)) return std::nullopt;
      // Splits at the first x: "720x1280" gives 720 and 1280, while "720x12x3" fails because
      // "12x3" is not wholly a number. Each side must be at least 64.
      const size_t x = v.find('x');
      if (x == std::string::npos || !parseNumber(v.substr(0, x), o.windowWidth, 64) ||
          !parseNumber(v.substr(x + 1), o.windowHeight, 64)) {
        return error = "--window expects WIDTHxHEIGHT, got \"" + v + "\"", std::nullopt;
      }
    } else if (!game || !game(args, i, error)) {
      // A reason the game gave is kept; the general text only fills an empty error.
      if (error.empty()) error = "unknown option \"" + a + "\"";
      return std::nullopt;
    } else if (!error.empty()) {
      // The game took the option but refused its value. Any text in error counts as a refusal
      // here, so callers must pass error in empty.
      return std::nullopt;
    }
  }
  // Exactly two arguments: --replay and its file.
  if (!o.replay.empty() && args.size() != 2) {
    error = "--replay takes the run's options from the recording, so it goes alone";
    return std::nullopt;
  }
  if (!o.record.empty() && !o.bugReport.empty()) {
    error = "--bug-report writes its own recording, so it cannot go with --record";
    return std::nullopt;
  }
  if (!o.screenshot.empty() && (o.headless || o.control)) {
    error = std::string("--screenshot renders the frame, so it cannot go with ") +
            (o.headless ? "--headless" : "--control");
    return std::nullopt;
  }
  return o;
}

}  // namespace platform
