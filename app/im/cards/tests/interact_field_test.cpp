#include "app/im/cards/interact_field.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;

TEST(InteractFieldTest, EveryOutputParsesWithExactlyItsKeys) {
  struct Case {
    InteractField field;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {{"f", "say \"hi\"", std::nullopt, std::nullopt, 2}, {"name", "value", "index"}},
      {{"f", "back\\slash \\\" quote", "imid2userid", "", -1}, {"name", "value", "convertFunc"}},
      {{"f", std::string("tab\tline\nnul") + '\x01', "", "type \"here\"", 0},
       {"name", "value", "placeholder", "index"}},
      {{"名字", "中文，日本語", "c", "请输入", 12},
       {"name", "value", "convertFunc", "placeholder", "index"}},
      {{"n\"ame", "", std::nullopt, std::nullopt, -1}, {"name", "value"}},
  };
  for (const auto& c : cases) {
    const std::string text = c.field.toJSONString();
    const json parsed = json::parse(text);
    std::vector<std::string> keys;
    for (const auto& [k, v] : parsed.items()) keys.push_back(k);
    EXPECT_EQ(keys, c.keys) << text;
    EXPECT_EQ(parsed["name"], c.field.name);
    EXPECT_EQ(parsed["value"], c.field.value);
    if (c.field.index >= 0) EXPECT_EQ(parsed["index"], std::to_string(c.field.index));
    if (parsed.contains("placeholder")) EXPECT_EQ(parsed["placeholder"], *c.field.placeholder);
  }
}

TEST(InteractFieldTest, MembersAreWrittenWithABlankAfterColonAndComma) {
  EXPECT_EQ((InteractField{"f", "v", "c", "p", 3}.toJSONString()),
            R"({"name": "f", "value": "v", "convertFunc": "c", "placeholder": "p", "index": "3"})");
  EXPECT_EQ((InteractField{"f", "say \"hi\"", std::nullopt, std::nullopt, -1}.toJSONString()),
            R"({"name": "f", "value": "say \"hi\""})");
}

TEST(InteractFieldTest, EscapeQuotesOnly) {
  EXPECT_EQ(InteractField::escape(std::string("a\"b\\c")), std::string("a\\\"b\\c"));
  EXPECT_EQ(InteractField::escape(std::nullopt), std::nullopt);
}

}  // namespace
