/*
 * Checks the text helpers behind copying styled text. Display text carries a zero-width space
 * after every code point, and copying strips these again, stores the plain part under "text" in
 * the span's JSON info and returns that info as a marked string. The marked string is the letter
 * I, the length of the JSON in UTF-16 units and the compact JSON with its keys in insertion order.
 * Because a copy writes into the span's info, several tests look at both the returned string and
 * the info kept afterwards.
 */
#include "app/shell/controls/selectable_text_span.h"

#include <gtest/gtest.h>

#include <QString>

#include "app/shell/controls/json_info_extend_text.h"

namespace {

// U+200B, the zero-width space, as its three UTF-8 bytes.
const std::string kZw = "\xE2\x80\x8B";

// Splits a JSON-info text into its declared length and JSON text, checking the form.
std::pair<size_t, std::string> parseInfo(const std::string& info) {
  // "I7{\"a\":1}" gives 7 and {"a":1}. The scan for digits stops at the right place because the
  // JSON begins with a brace. These checks do not end the function, so a text without digits also
  // makes stoul throw.
  EXPECT_FALSE(info.empty());
  EXPECT_EQ(info[0], 'I');
  size_t i = 1;
  while (i < info.size() && info[i] >= '0' && info[i] <= '9') ++i;
  EXPECT_GT(i, 1u) << "no length digits";
  EXPECT_TRUE(info[1] != '0' || i == 2) << "leading zero";
  return {std::stoul(info.substr(1, i - 1)), info.substr(i)};
}

TEST(StringExtensionTest, BreaksAfterEveryCodePointAndUnbreaks) {
  struct Case {
    std::string text, broken, unbroken;
  };
  // Breaking goes by code point and not by visible character, so a combining accent is parted from
  // its letter until the text is unbroken again. Each invalid byte becomes its own U+FFFD: the two
  // bytes of a cut-off sequence give two of them, and unbreaking does not bring the original bytes
  // back.
  const Case cases[] = {
      {"", "", ""},
      {"ab", "a" + kZw + "b" + kZw, "ab"},
      {"你好", "你" + kZw + "好" + kZw, "你好"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80" + kZw, "\xF0\x9F\x98\x80"},  // one code point
      {"e\xCC\x81", "e" + kZw + "\xCC\x81" + kZw, "e\xCC\x81"},            // combining mark
      {"a\xFF", "a" + kZw + "\xEF\xBF\xBD" + kZw, "a\xEF\xBF\xBD"},        // invalid byte
      {"\xE4\xBD", "\xEF\xBF\xBD" + kZw + "\xEF\xBF\xBD" + kZw, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      // Zero-width spaces already in the text do not survive the round trip.
      {"a" + kZw + "b", "a" + kZw + kZw + kZw + "b" + kZw, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string broken = StringExtension::breakString(c.text);
    EXPECT_EQ(broken, c.broken);
    EXPECT_EQ(StringExtension::unbreakString(broken), c.unbroken);
  }
}

TEST(JsonInfoTextTest, MarkerUtf16LengthAndCompactJsonInInsertionOrder) {
  struct Case {
    nlohmann::ordered_json info;
    std::string json;
  };
  // The emoji is four bytes in UTF-8 but two units in the declared length. An empty object is
  // still written, as {} with length 2.
  const Case cases[] = {
      {{{"type", "at"}, {"atId", "u1"}, {"atAll", false}, {"name", "张三"}},
       R"({"type":"at","atId":"u1","atAll":false,"name":"张三"})"},
      {{{"type", "image"}, {"md5", "ab12"}, {"ext", "png"}, {"w", 120}, {"h", 80.5}},
       R"({"type":"image","md5":"ab12","ext":"png","w":120,"h":80.5})"},
      {{{"text", "\xF0\x9F\x98\x80 \"q\"\n"}}, "{\"text\":\"\xF0\x9F\x98\x80 \\\"q\\\"\\n\"}"},
      {nlohmann::ordered_json::object(), "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const std::string info = jsonInfoText(c.info);
    const auto [length, json] = parseInfo(info);
    EXPECT_EQ(json, c.json);
    // QString stores UTF-16, so its size is an independent count to hold the declared length
    // against.
    EXPECT_EQ(length, static_cast<size_t>(QString::fromStdString(json).size()));
  }
  EXPECT_EQ(jsonInfoText({{"a", 1}}), "I7{\"a\":1}");
}

TEST(SelectableTextSpanTest, DisplayTextIsBrokenAndActualTextNeverMissing) {
  const SelectableTextSpan span(std::string("ab"), {{"type", "text"}});
  ASSERT_TRUE(span.text().has_value());
  EXPECT_EQ(*span.text(), "a" + kZw + "b" + kZw);
  EXPECT_EQ(span.actualText(), *span.text());
  // A span without text keeps the difference visible in text(), while actualText() gives an empty
  // string that callers can use without a check.
  const SelectableTextSpan empty;
  EXPECT_FALSE(empty.text().has_value());
  EXPECT_EQ(empty.actualText(), "");
  EXPECT_EQ(span.markerText, "I");
  EXPECT_TRUE(span.richSelectable);
  EXPECT_TRUE(span.copiesInfo);
}

TEST(SelectableTextSpanTest, CopiesTheSelectedPartWithItsStyleInfo) {
  struct Case {
    std::string source;
    std::string selected;  // part of the display text
    std::string json;
  };
  const Case cases[] = {
      {"ab", "a" + kZw + "b" + kZw, R"({"type":"text","b":1,"t":"ff0000","text":"ab"})"},
      {"abc", "b" + kZw, R"({"type":"text","b":1,"t":"ff0000","text":"b"})"},
      {"你好吗", "好" + kZw + "吗", R"({"type":"text","b":1,"t":"ff0000","text":"好吗"})"},
      // A selection that ends inside the zero-width space's bytes still loses none of the text.
      {"x" + kZw + "y", "x" + kZw + kZw + kZw + "y" + kZw,
       R"({"type":"text","b":1,"t":"ff0000","text":"xy"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The info starts without "text", so the first copy appends that key last, which is the order
    // the expected JSON strings have.
    SelectableTextSpan span(c.source, {{"type", "text"}, {"b", 1}, {"t", "ff0000"}});
    const std::string copied = span.getSelectedContent(c.selected);
    const auto [length, json] = parseInfo(copied);
    EXPECT_EQ(json, c.json);
    EXPECT_EQ(length, static_cast<size_t>(QString::fromStdString(json).size()));
    // The copy also leaves the plain selected part in the span's own info.
    EXPECT_EQ(span.info()["text"], nlohmann::ordered_json::parse(c.json)["text"]);
  }
}

TEST(SelectableTextSpanTest, LaterCopyReplacesTheKeptTextInPlace) {
  SelectableTextSpan span(std::string("hello"), {{"type", "text"}, {"text", "old"}, {"i", 1}});
  // Assigning to an existing key of an ordered object keeps its position, so "text" stays between
  // "type" and "i" and "old" is overwritten. The second copy replaces "he" with "lo" and does not
  // add to it.
  span.getSelectedContent("h" + kZw + "e" + kZw);
  EXPECT_EQ(span.info().dump(), R"({"type":"text","text":"he","i":1})");
  const std::string second = span.getSelectedContent("l" + kZw + "o" + kZw);
  EXPECT_EQ(parseInfo(second).second, R"({"type":"text","text":"lo","i":1})");
  EXPECT_EQ(span.info()["text"], "lo");
}

TEST(SelectableTextSpanTest, NonObjectInfoBecomesAnObject) {
  // An array cannot hold a "text" key. It is replaced by an object on copying, and its elements 1
  // and 2 are lost.
  SelectableTextSpan span(std::string("a"), nlohmann::ordered_json::array({1, 2}));
  EXPECT_EQ(parseInfo(span.getSelectedContent("a" + kZw)).second, R"({"text":"a"})");
}

}  // namespace
