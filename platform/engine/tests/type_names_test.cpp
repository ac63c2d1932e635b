/*
 * Checks that mangled C++ names become readable, that other text passes through unchanged, and
 * that a value is named by its dynamic type.
 */
#include "platform/engine/type_names.h"

#include <gtest/gtest.h>

#include <memory>

namespace engine {
namespace {

// The virtual destructor makes the type polymorphic, which is what lets a Circle be recognised
// through a Shape reference.
struct Shape {
  virtual ~Shape() = default;
};
struct Circle : Shape {};
struct Plain {};

TEST(TypeNamesTest, DemangledNamesOfTypesAndSymbols) {
  // In "_ZN5Codec4readEv" the numbers give the length of the name that follows, and the final v
  // stands for an empty parameter list.
  const std::pair<const char*, std::string> cases[] = {
      {"i", "int"},
      {"N5codec6ReaderE", "codec::Reader"},
      {"_ZN5Codec4readEv", "Codec::read()"},
      {"_ZNK5Codec4sizeEi", "Codec::size(int) const"},
      // Not a mangled name: the text stays as it is.
      {"main", "main"},
      {"", ""},
      {"_Z", "_Z"},
  };
  for (const auto& [mangled, name] : cases) EXPECT_EQ(demangledName(mangled), name) << mangled;
}

TEST(TypeNamesTest, NamesTheDynamicTypeOfAPolymorphicValue) {
  const std::unique_ptr<Shape> shape = std::make_unique<Circle>();
  EXPECT_EQ(typeNameOf(*shape), "engine::(anonymous namespace)::Circle");
  EXPECT_EQ(typeNameOf(Plain{}), "engine::(anonymous namespace)::Plain");
  EXPECT_EQ(typeNameOf(std::weak_ptr<Plain>()),
            "std::weak_ptr<engine::(anonymous namespace)::Plain>");
}

}  // namespace
}  // namespace engine
