#pragma once
#include <string>
#include <vector>

#include "platform/core/Result.h"
#include "platform/core/World.h"

namespace platform {

class Store;

// The line protocol of --control: one command in, one JSON line out.
//   step N | touch down|move|up X Y | key NAME | find NAME | find-type COMPONENT
//   get PATH COMPONENT FIELD | set PATH COMPONENT FIELD VALUE | call PATH COMPONENT METHOD [ARG]
//   static CLASS FIELD [VALUE] | store get KEY | store set KEY VALUE | notify list|channels
//   cloud info | cloud get KEY | ads | ads close | log | hash | quit
//   clock now | clock advance SECONDS | clock freeze UNIX_SECONDS | clock reset
// Arguments with spaces are written in double quotes.
class Control {
 public:
  Control(World& world, Store& store, float frameSeconds = 1.0f / 60.0f)
      : world_(world), store_(store), frame_(frameSeconds) {}

  // Answers one command; sets quit on "quit".
  std::string handle(const std::string& line, bool& quit);
  // Called before each stepped frame (the game's input drivers and the like).
  std::function<void(World&)> beforeFrame;
  // Sees each line that changes state other than through input, before it runs (the recorder).
  std::function<void(const std::string&)> onStateLine;

  static Result<std::vector<std::string>> tokenize(const std::string& line);
  // A hash of every live object's name, active flag and world transform.
  static uint64_t hashWorld(const World& world);

 private:
  std::string step(const std::vector<std::string>& args);
  std::string get(const std::vector<std::string>& args);
  std::string set(const std::vector<std::string>& args);
  std::string call(const std::vector<std::string>& args);
  std::string staticField(const std::vector<std::string>& args);
  std::string storeCommand(const std::vector<std::string>& args);
  std::string notifyCommand(const std::vector<std::string>& args);
  std::string cloudCommand(const std::vector<std::string>& args);
  std::string adsCommand(const std::vector<std::string>& args);
  std::string clockCommand(const std::vector<std::string>& args);
  GameObject* resolve(const std::string& path) const;
  Result<Component*> componentOn(GameObject& o, const std::string& type) const;

  World& world_;
  Store& store_;
  float frame_;
};

}  // namespace platform
