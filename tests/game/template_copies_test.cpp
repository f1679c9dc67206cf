#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "platform/data/Content.h"
#include "platform/data/Registry.h"
#include "support/Harness.h"

namespace platform {
namespace {

// A reference saved as a path names its tree's root ("A/Runner(Clone)/Body"); the same path
// under the other copy's root is the same reference.
std::string underRoot(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

void expectSameTree(const GameObject& loaded, const GameObject& copied, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(loaded.name(), copied.name());
  EXPECT_EQ(loaded.tag(), copied.tag());
  EXPECT_EQ(loaded.layer(), copied.layer());
  EXPECT_EQ(loaded.activeSelf(), copied.activeSelf());
  EXPECT_EQ(loaded.localPosition(), copied.localPosition());
  EXPECT_EQ(loaded.localRotation(), copied.localRotation());
  EXPECT_EQ(loaded.localScale(), copied.localScale());
  ASSERT_EQ(loaded.components().size(), copied.components().size());
  for (size_t i = 0; i < loaded.components().size(); ++i) {
    const Component& a = *loaded.components()[i];
    const Component& b = *copied.components()[i];
    const ComponentType* type = Registry::instance().typeOf(a);
    // Attached in the same order, so their hooks run in the same order.
    ASSERT_EQ(type, Registry::instance().typeOf(b)) << "component " << i;
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(a.enabled(), b.enabled()) << type->name;
    for (const FieldInfo& field : type->fields) {
      const std::string fromLoad = underRoot(field.save(a).dump(), "\"A/", "\"B/");
      const std::string fromCopy = field.save(b).dump();
      EXPECT_EQ(fromLoad, fromCopy) << type->name << "." << field.name;
      EXPECT_EQ(fromCopy.find("\"A/"), std::string::npos)
          << type->name << "." << field.name << " refers into the other copy's tree";
    }
  }
  ASSERT_EQ(loaded.childCount(), copied.childCount());
  for (size_t i = 0; i < loaded.childCount(); ++i)
    expectSameTree(*loaded.children()[i], *copied.children()[i], where + "/" + loaded.children()[i]->name());
}

// Later copies of a template in a world replay what the first load read from its file; each
// must equal a copy loaded in full, field for field, its references inside its own tree.
TEST(TemplateCopies, EveryTemplateCopiedAgainEqualsAFullLoad) {
  testing::Harness h;
  const std::vector<std::string> names = h.content.templateNames();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    // Under switched-off parents no hook runs, so both hold exactly what loading made.
    GameObject* parentA = h.world.createObject("A");
    GameObject* parentB = h.world.createObject("B");
    parentA->setActive(false);
    parentB->setActive(false);
    GameObject* loaded = h.content.instantiate(h.world, name, parentA);
    GameObject* copied = h.content.instantiate(h.world, name, parentB);
    ASSERT_NE(loaded, nullptr) << name;
    ASSERT_NE(copied, nullptr) << name;
    expectSameTree(*loaded, *copied, name);
    h.world.destroy(parentA);
    h.world.destroy(parentB);
    h.step();
  }
}

}  // namespace
}  // namespace platform
