// Configuration sections: finding a section, its key lines, what is refused with a line, the
// typed values, and the list reader.
#include <gtest/gtest.h>

#include <cstring>

#include "rezizodivi/ocr_engine/config_parser.h"
#include "rezizodivi/ocr_engine/tests/ocr_log_capture.h"

namespace {

using ocr_engine::ConfigParser;
using ocrtest::OcrLogCapture;

// The length travels apart from the text, so a zero byte inside it reaches init and does not cut
// the section short. Returns init's own result.
int open(ConfigParser& p, const std::string& text, const char* section) {
  return p.init(text.data(), long(text.size()), section);
}

// The result of get_value is dropped on purpose: a failed lookup leaves the string as it was, so
// the marker "<absent>" comes back. Comparing with the marker therefore checks both that the key
// is missing and that the failed call wrote nothing.
std::string valueOf(ConfigParser& p, const char* key) {
  std::string v = "<absent>";
  p.get_value(key, &v);
  return v;
}

// Runs one table of section texts through init and compares result, stored values and log. The
// zero byte case gives its length, 30, because building the string from the literal alone would
// stop at that byte. In the long line case "long=" takes 5 bytes of the first piece of 1023, which
// leaves 1018 for the value; the other 82 form a line without "=" and are logged as an error.
TEST(ConfigParserTest, SectionsAndKeyLines) {
  // A complete section under another name: put before the wanted one it must be passed over, and
  // on its own it must count as absent.
  const std::string other = "[DETECTER]\nbeam=9\n[END]\n";
  const struct {
    const char* name;
    std::string text;
    // What init must return; is_empty is expected to be true exactly when this is not 0.
    int result;
    std::vector<std::pair<const char*, std::string>> values;  // key, value ("<absent>")
    std::string message;                                      // a line that must be logged, or empty
  } cases[] = {
      {"upper case", other + "[WORDPARSER]\nbeg = 4\n[END]\n", 0, {{"beg", "4"}, {"beam", "<absent>"}}, ""},
      {"lower case name and end", "[wordparser]\r\n  beg=4  \r\n[end]\nlate=1\n", 0, {{"BEG", "4"}, {"late", "<absent>"}}, ""},
      {"mixed case", "[WordParser]\nbeg=4\n[End]\n", 0, {{"beg", "4"}}, ""},
      {"a blank inside the brackets", "[ WORDPARSER]\nbeg=4\n[END]\n", -1, {}, ""},
      {"an end line with more after it", "[WORDPARSER]\nbeg=4\n[END] x\nlate=1\n", 0, {{"late", "1"}},
       ":86]read config error [END] x"},
      {"blanks around =", "[WORDPARSER]\n beam = 5 \n[END]", 0, {{"Beam", "5"}}, ""},
      {"a=b=c", "[WORDPARSER]\na=b=c\nbeg=1\n[END]", 0, {{"a", "<absent>"}, {"beg", "1"}}, ":86]read config error a=b=c"},
      {"key=", "[WORDPARSER]\nkey=\nbeg=1\n[END]", 0, {{"key", "<absent>"}}, ":86]read config error key="},
      {"one = at the end is ignored", "[WORDPARSER]\nkey=value=\n[END]", 0, {{"key", "value"}}, ""},
      {"comments and blank lines", "# [WORDPARSER]\n\n[WORDPARSER]\n#beg=1\n\nbeg=2 # two\n[END]", 0,
       {{"beg", "2 # two"}}, ""},
      {"never closed", "[WORDPARSER]\na=1\n\nb=2", 0, {{"a", "1"}, {"b", "2"}}, ""},
      {"the first key of two", "[WORDPARSER]\nbeg=1\nBEG=2\n[END]", 0, {{"beg", "1"}}, ""},
      {"only the first section", "[WORDPARSER]\nbeg=1\n[END]\n[WORDPARSER]\nsos=3\n[END]", 0, {{"sos", "<absent>"}}, ""},
      {"another section inside", "[WORDPARSER]\n[DETECTER]\nbeg=1\n", 0, {{"beg", "1"}}, ":86]read config error [DETECTER]"},
      {"absent", other, -1, {}, ""},
      {"no key", "[WORDPARSER]\n[END]\n", -1, {}, ""},
      {"started on the last line", "[WORDPARSER]", -1, {}, ""},
      // A zero byte ends a line like a line feed.
      {"a zero byte", std::string("[WORDPARSER]\nbeg=1\0junk\nsos=2\n", 30), 0, {{"beg", "1"}, {"sos", "2"}},
       ":86]read config error junk"},
      // A line longer than 1023 bytes arrives in pieces of 1023, each a line of its own.
      {"a long line", "[WORDPARSER]\nlong=" + std::string(1100, 'v') + "\n[END]", 0, {{"long", std::string(1018, 'v')}},
       ":86]read config error " + std::string(82, 'v')},
  };
  for (const auto& c : cases) {
    OcrLogCapture capture;
    // A parser takes only one successful init, so each case needs its own.
    ConfigParser p;
    EXPECT_EQ(open(p, c.text, "WORDPARSER"), c.result) << c.name;
    EXPECT_EQ(p.is_empty(), c.result != 0) << c.name;
    // Keys are found whatever their case, which is why some cases ask for "BEG" or "Beam". A
    // refused text has no values listed, so this loop then does nothing.
    for (const auto& [key, value] : c.values) EXPECT_EQ(valueOf(p, key), value) << c.name << ": " << key;
    if (!c.message.empty()) EXPECT_TRUE(capture.has(c.message)) << c.name;
    // Expected for refused texts too, so init has to log the name and size before it knows whether
    // the section exists.
    EXPECT_TRUE(capture.has(":54]Init Config: [WORDPARSER] " + std::to_string(c.text.size()))) << c.name;
  }
}

TEST(ConfigParserTest, TypedValues) {
  ConfigParser p;
  // Keys are numbered from 0 in the order of their lines, so "f" gets index 6. The last line is
  // trimmed before it is split and becomes "sp=", which has no value and is not stored.
  ASSERT_EQ(open(p, "[S]\nt=TRUE\none=1\nyes=yes\nhex=0x10\nn=12abc\nneg=-3\nf=0.25\nword=abc\nsp= \n[END]", "S"), 0);
  bool b = false;
  EXPECT_EQ(p.get_value("t", b), 0);
  EXPECT_TRUE(b);
  EXPECT_EQ(p.get_value("one", b), 0);
  EXPECT_TRUE(b);
  EXPECT_EQ(p.get_value("yes", b), 0);
  // b was true before the call, so this shows that false was written: a text other than a true
  // value is read as false with success, not refused.
  EXPECT_FALSE(b);
  int i = 77;
  EXPECT_EQ(p.get_value("hex", i), 0);
  // Reading is decimal and stops at the "x", so "0x10" gives 0; in the same way "12abc" gives 12.
  // Trailing text is no error as long as a number comes first.
  EXPECT_EQ(i, 0);
  EXPECT_EQ(p.get_value("n", i), 0);
  EXPECT_EQ(i, 12);
  EXPECT_EQ(p.get_value("neg", i), 0);
  EXPECT_EQ(i, -3);
  // A value no test line holds, so that the two failing calls are seen to leave the output alone.
  i = 77;
  EXPECT_EQ(p.get_value("word", i), -1);
  EXPECT_EQ(p.get_value("absent", i), -1);
  EXPECT_EQ(i, 77);
  float f = 9;
  EXPECT_EQ(p.get_value("f", f), 0);
  EXPECT_FLOAT_EQ(f, 0.25f);
  f = 9;
  EXPECT_EQ(p.get_value("word", f), -1);
  EXPECT_EQ(f, 9);
  EXPECT_EQ(valueOf(p, "WORD"), "abc");
  // The index counts stored key lines, and the lookup ignores case here as well.
  EXPECT_EQ(p.find_key_index("F"), 6);
  EXPECT_EQ(p.find_key_index("sp"), -1);  // "sp=" gives one piece
}

// Takes one parser through its states: before init the getters refuse, a refused init changes
// nothing, and after a successful init a second one is refused.
TEST(ConfigParserTest, RefusalsAndASecondInit) {
  OcrLogCapture capture;
  ConfigParser p;
  int i = 5;
  EXPECT_EQ(p.get_value("beam", i), -1);
  bool b = false;
  float f = 0;
  std::string s;
  EXPECT_EQ(p.get_value("beam", f), -1);
  EXPECT_EQ(p.get_value("beam", b), -1);
  EXPECT_EQ(p.get_value("beam", &s), -1);
  // Each of the four typed getters logs from a line of its own, so all four refusals can be told
  // apart.
  for (const char* line : {":112]", ":131]", ":148]", ":169]"})
    EXPECT_TRUE(capture.has(std::string(line) + "ConfigParser has not been initialized")) << line;
  EXPECT_EQ(p.init(nullptr, 5, "S"), -1);
  EXPECT_EQ(p.init("x", 1, nullptr), -1);
  EXPECT_EQ(p.init("x", 0, "S"), -1);
  EXPECT_EQ(p.init("x", 1, ""), -1);
  EXPECT_TRUE(capture.has(":45]param is NULL"));
  // The length is signed, so a negative one can arrive; it is refused like 0.
  EXPECT_EQ(p.init("x", -4, "S"), -1);

  // The refused calls above do not count as an initialisation: the same parser still accepts its
  // first good text.
  ASSERT_EQ(open(p, "[S]\nbeam=5\n[END]\n[T]\nbeam=6\n[END]", "S"), 0);
  capture.clear();
  EXPECT_EQ(open(p, "[S]\nbeam=5\n[END]\n[T]\nbeam=6\n[END]", "T"), -1);
  EXPECT_TRUE(capture.has("[OCR][ERROR][config_parser.cpp:50]ConfigParser has been initialized"));
  // The first section has to survive the refused init: 6 here would mean that section T had
  // replaced it.
  EXPECT_EQ(p.get_value("beam", i), 0);
  EXPECT_EQ(i, 5);
}

TEST(ConfigParserTest, TextOperations) {
  const char text[] = "ab\ncd";
  const char* cursor = text;
  long remaining = 5;
  char line[8];
  // A buffer of one byte has room for the terminator only. The refusal must not move the cursor,
  // since the next call still returns the first line.
  EXPECT_FALSE(ConfigParser::read_mem_line(cursor, remaining, line, 1));
  EXPECT_TRUE(ConfigParser::read_mem_line(cursor, remaining, line, 8));
  // The line feed stays in the line; taking it off is left to trim.
  EXPECT_STREQ(line, "ab\n");
  EXPECT_TRUE(ConfigParser::read_mem_line(cursor, remaining, line, 8));
  EXPECT_STREQ(line, "cd");
  // All five bytes are used up, and that is how a reading loop learns to stop.
  EXPECT_FALSE(ConfigParser::read_mem_line(cursor, remaining, line, 8));

  char padded[] = " \t ab c\r\n";
  int length = int(std::strlen(padded));
  // Works in place and updates the length with the text; the blank between "ab" and "c" is kept.
  ConfigParser::trim(padded, length);
  EXPECT_STREQ(padded, "ab c");
  EXPECT_EQ(length, 4);
  char blank[] = " \r\n";
  length = 3;
  ConfigParser::trim(blank, length);
  EXPECT_STREQ(blank, "");
  EXPECT_EQ(length, 0);

  std::vector<std::string> out;
  // Pieces are trimmed, and a separator at the very end adds no empty piece.
  EXPECT_TRUE(ConfigParser::split_string(" a = b =", "=", &out));
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(ConfigParser::split_string("a==b", "=", &out));
  // An empty piece in the middle is kept, so "a==b" has three pieces and cannot pass for a key
  // with a value. The earlier content of out is replaced.
  EXPECT_EQ(out, (std::vector<std::string>{"a", "", "b"}));
  EXPECT_FALSE(ConfigParser::split_string("a", "", &out));
  EXPECT_TRUE(ConfigParser::is_event_start("[s]", "S"));
  // Blanks inside the brackets belong to the name, so this is another section.
  EXPECT_FALSE(ConfigParser::is_event_start("[S ]", "S"));
  EXPECT_FALSE(ConfigParser::is_event_start("[S]", ""));
  EXPECT_TRUE(ConfigParser::is_event_end(" [eNd] "));
  EXPECT_FALSE(ConfigParser::is_event_end("[ENDS]"));
}

TEST(ParseStringTest, OneValuePerPieceFromASharedStream) {
  using ocr_engine::parse_string;
  // Starts filled, to show that the list is replaced and not appended to.
  std::vector<int> ints{9};
  parse_string(std::string("3"), ",", ints);
  EXPECT_EQ(ints, std::vector<int>{3});
  // An empty text has no pieces at all, unlike an empty piece between separators, which still
  // yields a value.
  parse_string(std::string(""), ",", ints);
  EXPECT_TRUE(ints.empty());
  parse_string(std::string("1,2"), ",", ints);
  EXPECT_EQ(ints, (std::vector<int>{1, 2}));
  // A piece without a value repeats the one before; the first such piece gives 0.
  parse_string(std::string("1,2,"), ",", ints);
  EXPECT_EQ(ints, (std::vector<int>{1, 2, 2}));
  parse_string(std::string(",5"), ",", ints);
  EXPECT_EQ(ints, (std::vector<int>{0, 5}));
  // A piece that is no number stays in the stream and spoils the pieces after it.
  parse_string(std::string("1,x,4"), ",", ints);
  EXPECT_EQ(ints, (std::vector<int>{1, 1, 1}));
  // An empty separator is refused instead of finding the same empty piece for ever.
  parse_string(std::string("1,2"), "", ints);
  // The list held three values before, so a refusal also empties it.
  EXPECT_TRUE(ints.empty());

  std::vector<std::string> words;
  // The nested form of a list: the outer split leaves "0,1" whole, ready for a second call with
  // ",".
  parse_string(std::string("0,1:2,3:4"), ":", words);
  EXPECT_EQ(words, (std::vector<std::string>{"0,1", "2,3", "4"}));
  // What one extraction leaves is read by the next.
  parse_string(std::string("a b|c"), "|", words);
  // The piece "a b" yields "a" and leaves " b" in the stream; "c" is added behind it, and the next
  // extraction reads "bc".
  EXPECT_EQ(words, (std::vector<std::string>{"a", "bc"}));
  parse_string(std::string("a||"), "|", words);
  EXPECT_EQ(words, (std::vector<std::string>{"a", "a", "a"}));
}

}  // namespace
