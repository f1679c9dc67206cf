/*
 * Turns the command line into an AppOptions, with CLI11 doing the parsing. The cli helpers set up
 * a parser, declare options on it and translate CLI11's exceptions into an exit code with an error
 * or a text to print. readCommandLine calls parseOptions, which has addOptions declare the
 * options, runs the parse and then checks combinations. Option callbacks write into the AppOptions
 * by reference, so that object must stay in place until the parse is over.
 */
#include "platform/app/Options.h"

#include <cstdio>
#include <memory>
#include <sstream>

#include "platform/app/CommandLine.h"
#include "platform/app/Version.h"
#include "platform/cloud/CloudClient.h"

namespace platform {

namespace cli {

namespace {
constexpr size_t kHelpWidth = 100;
constexpr size_t kHelpColumn = 30;

// Options with their value's form and a wrapped description; one blank line between groups.
class HelpFormatter final : public CLI::Formatter {
 public:
  std::string make_group(std::string group, bool positional, std::vector<const CLI::Option*> opts) const override {
    std::string out = group + ":\n";
    for (const CLI::Option* opt : opts) out += make_option(opt, positional);
    return out;
  }
  std::string make_usage(const CLI::App* app, std::string name) const override {
    return CLI::Formatter::make_usage(app, name) + "\n";
  }
  std::string make_positionals(const CLI::App* app) const override {
    const std::string out = CLI::Formatter::make_positionals(app);
    return out.empty() ? out : out + "\n";
  }
  std::string make_option_opts(const CLI::Option* opt) const override {
    return opt->get_type_size() != 0 && !opt->get_type_name().empty() ? " " + opt->get_type_name() : "";
  }
  // Fills line and moves it to out when it is full. The description is split on whitespace, so
  // runs of spaces in it shrink to one.
  std::string make_option(const CLI::Option* opt, bool positional) const override {
    std::string line = "  " + make_option_name(opt, positional) + make_option_opts(opt);
    std::string out;
    auto breakLine = [&] {
      out += line + "\n";
      line.assign(kHelpColumn, ' ');
    };
    // Counting its indent, a name of 29 characters or more gets its own line; one of 28 still
    // leaves two spaces before column 30.
    if (line.size() + 1 >= kHelpColumn) breakLine();
    line.resize(kHelpColumn, ' ');
    std::istringstream words(make_option_desc(opt));
    bool first = true;
    for (std::string word; words >> word; first = false) {
      // The 1 is the space before the word: a line of 95 takes a word of 4, making 100, while a
      // word of 5 goes to the next line.
      if (!first && line.size() + 1 + word.size() > kHelpWidth) breakLine();
      if (!first && line.size() > kHelpColumn) line += ' ';
      line += word;
    }
    return out + line + "\n";
  }
};
}  // namespace

// Call this before adding options, since option_defaults reaches only those declared afterwards.
// With TakeLast a repeated option is no error: --record a --record b records to b.
void configure(CLI::App& app, const std::string& name, const std::string& description) {
  app.name(name);
  app.description(description);
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.set_help_flag("-h,--help", "this list, then exit");
  app.set_version_flag("--version", name + " " + versionLine(),
                       "the version and the commit it was built from, then exit");
  app.formatter(std::make_shared<HelpFormatter>());
}

// The callback runs during the parse and holds out by reference, so out must live until then; name
// and what are copied. Refusing an empty value lets later code read an empty string as "not
// given".
CLI::Option* addText(CLI::App& app, const std::string& name, std::string& out, const std::string& what,
                     const std::string& help) {
  return app
      .add_option_function<std::string>(
          name,
          [&out, name, what](const std::string& v) {
            if (v.empty()) throw CLI::ValidationError(name + " expects " + what);
            out = v;
          },
          help)
      ->type_name(what == "a folder" ? "DIR" : "FILE");
}

// Joins with commas and puts last before the final name: a, b and c with "or" give "a, b or c". A
// single name comes back alone, and no names give an empty string.
std::string listOf(const std::vector<std::string>& names, const std::string& last) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " " + last + " " : ", ";
    out += names[i];
  }
  return out;
}

// A value must equal one of the choices, case included. The same list forms the type shown in
// --help, such as debug|info|warning|error, and the text of the error.
CLI::Option* addChoice(CLI::App& app, const std::string& name, std::string& out,
                       const std::vector<std::string>& choices, const std::string& help) {
  std::string type;
  for (const auto& c : choices) type += (type.empty() ? "" : "|") + c;
  return app
      .add_option_function<std::string>(
          name,
          [&out, name, choices](const std::string& v) {
            for (const auto& c : choices)
              if (v == c) return void(out = v);
            throw CLI::ValidationError(name + " expects " + listOf(choices) + ", got \"" + v + "\"");
          },
          help)
      ->type_name(type);
}

// Returns nullopt when the parse succeeded and the program can go on, 0 when shown holds the help
// or version text, and 2 when error holds a message. The first three handlers must stay ahead of
// ParseError, their base class, which would otherwise catch them. Errors thrown by the option
// callbacks end in that last handler.
std::optional<int> parse(CLI::App& app, const std::vector<std::string>& args, std::string& error, std::string& shown) {
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes the first argument last
  try {
    app.parse(reversed);
    return std::nullopt;
  } catch (const CLI::CallForHelp&) {
    shown = app.help();
  } catch (const CLI::CallForVersion& e) {
    shown = std::string(e.what()) + "\n";
  } catch (const CLI::ExtrasError&) {
    // Only the first leftover is reported: --fast becomes an unknown option, while a lone "-" has
    // size 1 and counts as an unexpected argument.
    const auto extra = app.remaining();
    const std::string first = extra.empty() ? std::string("?") : extra.front();
    error = (first.size() > 1 && first[0] == '-' ? "unknown option \"" : "unexpected argument \"") + first + "\"";
    return 2;
  } catch (const CLI::ParseError& e) {
    error = e.what();
    return 2;
  }
  return 0;
}

int report(const std::string& program, int code, const std::string& error, const std::string& shown) {
  if (code == 0) {
    std::fputs(shown.c_str(), stdout);
  } else {
    std::fprintf(stderr, "%s: %s\n%s\n", program.c_str(), error.c_str(), shortUsage(program).c_str());
  }
  return code;
}

}  // namespace cli

std::string shortUsage(const std::string& program) {
  return "usage: " + program + " [OPTIONS] (" + program + " --help lists them)";
}

namespace {

namespace group = optionGroup;

// Splits at the first x, so 1080x1920 gives "1080" and "1920". Each side must be used up
// completely: 720x1280x3 fails on the leftover "x3", and a number too big for int fails too. Sides
// are stored before the minimum is checked, but a throw ends the parse and parseOptions then
// returns no options.
void windowSize(const std::string& v, AppOptions& o) {
  const size_t x = v.find('x');
  auto side = [](const std::string& text, int& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
  };
  if (x == std::string::npos || !side(v.substr(0, x), o.windowWidth) || !side(v.substr(x + 1), o.windowHeight))
    throw CLI::ValidationError("--window expects WIDTHxHEIGHT (e.g. 1080x1920), got \"" + v + "\"");
  // from_chars accepts a minus sign, so this also turns away negative sides.
  if (o.windowWidth < kMinWindowSide || o.windowHeight < kMinWindowSide)
    throw CLI::ValidationError("--window is at least " + std::to_string(kMinWindowSide) + "x" +
                               std::to_string(kMinWindowSide) + ", got \"" + v + "\"");
}

// The engine's options; the returned ones are those the checks after the parse look at.
struct ParsedEngineOptions {
  CLI::Option* replay;
};

// The game's options come after the engine's first group, so its groups are listed next.
ParsedEngineOptions addOptions(CLI::App& app, AppOptions& o, const GameOptionParser& game) {
  using cli::addNumber;
  using cli::addText;
  app.add_flag("--headless", o.headless,
               "no window, null renderer, silent; without --frames or a bot it stops after 600 frames "
               "(10 s of game time)")
      ->group(group::kPlay);
  app.add_option_function<std::string>(
         "--window", [&o](const std::string& v) { windowSize(v, o); },
         "the window's (or picture's) size, at least " + std::to_string(kMinWindowSide) + "x" +
             std::to_string(kMinWindowSide) + " (default 720x1280)")
      ->type_name("WxH")
      ->group(group::kPlay);
  addNumber(app, "--frames", o.frames, int64_t(0), "stop after N frames")->group(group::kPlay);
  addNumber(app, "--seed", o.seed, uint64_t(0),
            "the random seed (default 1): the same seed and input play the same run")
      ->group(group::kPlay);
  app.add_option_function<std::string>(
         "--scene",
         [&o](const std::string& v) {
           // Takes a bare name, not a path or file name: Menu passes, Menu.scene and levels/Menu
           // do not. Whether the scene exists is not checked here.
           if (v.empty() || v.find_first_of("/\\.") != std::string::npos)
             throw CLI::ValidationError("--scene expects a scene name, got \"" + v + "\"");
           o.scene = v;
         },
         "the first scene (default: the splash scene); a wrong name lists the scenes")
      ->type_name("NAME")
      ->group(group::kPlay);
  app.add_flag("--overlay", o.overlay, "the debug figures over the picture (F1 in a window)")->group(group::kPlay);
  // Calling an empty std::function throws, and parseOptions passes one by default.
  if (game) game(app);

  auto* shot =
      addText(app, "--screenshot", o.screenshot, "a file", "with --at-frame N: write a PNG of frame N and exit")
          ->group(group::kPictures);
  auto* at = addNumber(app, "--at-frame", o.atFrame, int64_t(1), "with --screenshot: the frame it draws")
                 ->group(group::kPictures);
  auto* every = app.add_flag("--draw-every-frame", o.drawEveryFrame,
                             "with --screenshot: draw the frames before it too (the slow way, for comparing)")
                    ->group(group::kPictures);
  // The first two need each other, so either one alone is an error. --draw-every-frame names only
  // --screenshot, which in turn brings in --at-frame.
  shot->needs(at);
  at->needs(shot);
  every->needs(shot);

  auto* control =
      app.add_flag("--control", o.control, "line commands on standard input, one JSON line answered for each (README)")
          ->group(group::kAutomation);
  auto* record = addText(app, "--record", o.record, "a file", "keep the run's options, store, input and frames in FILE")
                     ->group(group::kAutomation);
  auto* replay = addText(app, "--replay", o.replay, "a file",
                         "play a recording back headless, alone; fails when it does not end as recorded")
                     ->group(group::kAutomation);
  auto* report = addText(app, "--bug-report", o.bugReport, "a folder",
                         "write a recording, the log, the version and a copy of the store into DIR")
                     ->group(group::kAutomation);
  // CLI11 applies an exclusion both ways, so declaring it on one of the two options is enough.
  report->excludes(record);
  auto* level = cli::addChoice(app, "--log-level", o.logLevel, {"debug", "info", "warning", "error"},
                               "the least level of log line also shown on standard error (default warning)")
                    ->group(group::kAutomation);
  // Sets the same field as --log-level; without the exclusion, the callback that ran last would
  // decide the level.
  app.add_flag_callback(
         "--verbose", [&o] { o.logLevel = "debug"; }, "every log line on standard error too")
      ->group(group::kAutomation)
      ->excludes(level);
  shot->excludes(control);

  addText(app, "--data-dir", o.dataDir, "a folder", "where the saved progress lives (default $XDG_DATA_HOME/crowdrun)")
      ->group(group::kServices);
  addText(app, "--content", o.contentDir, "a folder",
          "the content folder to play (default: content beside the program)")
      ->group(group::kServices);
  app.add_option_function<std::string>(
         "--cloud",
         [&o](const std::string& v) {
           // "embedded" is a keyword rather than an address, so it skips the URL check.
           if (v != "embedded")
             if (const auto checked = checkCloudUrl(v); !checked)
               throw CLI::ValidationError("--cloud " + checked.error());
           o.cloud = v;
         },
         "the cloud back end: a server speaking tools/cloud_protocol.md, or the embedded one")
      ->type_name("URL|embedded")
      ->group(group::kServices);
  app.add_option_function<std::string>(
         "--ads",
         [&o](const std::string& v) {
           auto ads = AdOverrides::parse(v);
           if (!ads) throw CLI::ValidationError(ads.error());
           o.ads = *ads;
         },
         "the local ad service: off, or fill=F,failure=F,latency=S,interstitial=S,rewarded=S,seed=N,autoclose=0|1")
      ->type_name("off|KEY=VALUE,...")
      ->group(group::kServices);
  return {replay};
}

}  // namespace

std::optional<AppOptions> parseOptions(const std::vector<std::string>& args, std::string& error,
                                       const GameOptionParser& game, std::string* shown, const ProgramInfo& program) {
  AppOptions o;
  o.args = args;
  CLI::App app;
  cli::configure(app, program.name, program.description);
  const ParsedEngineOptions engine = addOptions(app, o, game);
  std::string text;
  // readCommandLine takes an empty error to mean help or version, so an old message must not
  // linger.
  error.clear();
  // Tests whether a code came back, not its value: the 0 for --help or --version also ends here.
  if (cli::parse(app, args, error, text)) {
    if (shown) *shown = text;
    return std::nullopt;
  }
  // Goes through all the parser's options, the game's included, so --replay run.rec --seed 3 is
  // refused. This has to follow the parse, when the counts are known.
  if (!o.replay.empty()) {
    for (const CLI::Option* opt : app.get_options())
      if (opt != engine.replay && opt->count() > 0)
        return error = "--replay takes the run's options from the recording, so it goes alone", std::nullopt;
  }
  if (!o.screenshot.empty() && o.headless) {
    return error = "--screenshot renders the frame, so it cannot go with --headless", std::nullopt;
  }
  return o;
}

std::optional<AppOptions> readCommandLine(const ProgramInfo& program, const std::vector<std::string>& args,
                                          const GameOptionParser& game, int& exitCode) {
  std::string error, shown;
  auto options = parseOptions(args, error, game, &shown, program);
  if (options) return options;
  // With no options returned, an empty error means help or version was asked for, hence 0. When
  // options are returned, exitCode is left untouched.
  exitCode = cli::report(program.name, error.empty() ? 0 : 2, error, shown);
  return std::nullopt;
}

}  // namespace platform
