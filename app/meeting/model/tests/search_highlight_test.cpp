#include "app/meeting/model/data/search_highlight.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(ClearStrTest, RemovesEveryHighlightAndNothingElse) {
  const std::pair<std::string, std::string> cases[] = {
      {"<em>A</em>b <em>C</em>d<em></em>", "Ab Cd"},
      {"a < b > c", "a < b > c"},
      {"<EM>x</EM>", "<EM>x</EM>"},
      // Each tag is taken out of the text once: what the removal joins stays.
      {"<e<em>m>x</em>", "<em>x"},
      {"<</em>/em>y", "</em>y"},
  };
  for (const auto& [text, clear] : cases) EXPECT_EQ(getClearStr(text), clear) << text;
}

}  // namespace
