#pragma once
// Helpers for the programs' command lines, on CLI11: .cpp files only (the parser is a large
// header).
#include <CLI/CLI.hpp>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

namespace platform::cli {

// Name and description, help and version flags (the version with the commit), the last of a
// repeated option winning, a help text of one width.
void configure(CLI::App& app, const std::string& name, const std::string& description);

// A whole number of at least `least` (error: "NAME expects a whole number of at least L, got \"V\"").
template <class T>
CLI::Option* addNumber(CLI::App& app, const std::string& name, T& out, T least, const std::string& help) {
  return app
      .add_option_function<std::string>(
          name,
          [&out, name, least](const std::string& v) {
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
            if (ec != std::errc() || end != v.data() + v.size() || out < least)
              throw CLI::ValidationError(name + " expects a whole number" +
                                         (least > 0 ? " of at least " + std::to_string(least) : std::string()) +
                                         ", got \"" + v + "\"");
          },
          help)
      ->type_name("N");
}

// A text that must not be empty: `what` names it in the error ("a folder", "a file").
CLI::Option* addText(CLI::App& app, const std::string& name, std::string& out, const std::string& what,
                     const std::string& help);

// One of `choices` (the error lists them).
CLI::Option* addChoice(CLI::App& app, const std::string& name, std::string& out,
                       const std::vector<std::string>& choices, const std::string& help);

// "a, b or c"
std::string listOf(const std::vector<std::string>& names, const std::string& last = "or");

// Parses args (as main receives them, without the program name). Returns nullopt when the program
// should run; otherwise the exit code, with the help or version text in shown (0) or one line in
// error (2).
std::optional<int> parse(CLI::App& app, const std::vector<std::string>& args, std::string& error, std::string& shown);

// The exit code of a parse that did not run: prints shown to stdout, or the error and the short
// usage line to stderr.
int report(const std::string& program, int code, const std::string& error, const std::string& shown);

}  // namespace platform::cli
