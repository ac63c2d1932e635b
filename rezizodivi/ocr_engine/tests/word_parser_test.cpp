// The word dictionaries: loading them from a package, code values in both formulas, label
// sequences decoded into words (with and without line numbers), and text mapped to word ids.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/tests/ocr_log_capture.h"
#include "rezizodivi/ocr_engine/tests/package_writer.h"
#include "rezizodivi/ocr_engine/word_parser.h"

namespace {

using ocr_engine::PkgResourceParser;
using ocr_engine::WordParser;
using ocrtest::OcrLogCapture;
using Words = std::vector<std::u16string>;

// Labels of the dictionaries below: 4..29 are the letters a..z, 30 the blank, 31 a code symbol
// holding a space; tokens from 32 on.
constexpr int A = 4, B = 5, C = 6, G = 10, Q = 20, X = 27, Y = 28, Z = 29, BLANK = 30, SPLIT = 31;
constexpr int TOKEN_X = 32, TOKEN_BLANK = 33, TOKEN_AB = 34;
constexpr int SOS = 2, EOS = 3;

// Packs an int32 count, then 8 bytes per pair: an unsigned code value and a signed word id, in the
// host's byte order. The count is passed separately so that a case can let it disagree with the
// pairs.
std::string pairTable(const std::vector<std::pair<uint32_t, int32_t>>& pairs, int32_t count) {
  std::string out(reinterpret_cast<const char*>(&count), 4);
  for (const auto& [value, word] : pairs) {
    out.append(reinterpret_cast<const char*>(&value), 4);
    out.append(reinterpret_cast<const char*>(&word), 4);
  }
  return out;
}

// The parts of a valid package. A test changes a field or a key before bytes() runs; a change made
// later does not reach a package already built.
struct Package {
  std::map<std::string, std::string> keys = {
      {"id_to_word_dict", "words"},     {"id_to_word_dict_line_num", "8"},  {"id_to_wubi_dict", "codes"},
      {"id_to_wubi_dict_line_num", "40"}, {"wubi_to_word_dict", "pairs"},   {"wubi_to_word_dict_line_num", "10"},
      {"beg", "31"},                    {"sos_id", "2"},                    {"eos_id", "3"}};
  // 你 好 abc (empty) 😀 工
  std::u16string words = u"你\n好\r\nabc\n\n\U0001F600\n 工\t\n";
  std::u16string blank = u"_";
  // Five pairs, sorted by their version 1 values: xyz, ab, a, g, q (q has no word).
  std::string pairs = pairTable({{14898545u, 2}, {14900060u, 1}, {14900761u, 0}, {14900767u, 4}, {14900777u, -1}}, 5);

  std::u16string codes() const {
    std::u16string out;
    for (char16_t c = u'a'; c <= u'z'; ++c) out += std::u16string(1, c) + u"\n";
    return out + blank + u"\nc d\nX\n" + blank + u"\nA" + blank + u"B\n";
  }
  std::string bytes() const {
    std::string config = "[WORDPARSER]\n";
    for (const auto& [k, v] : keys) config += k + " = " + v + "\n";
    config += "[END]\n";
    return ocrtest::writePackage({{"config", config},
                                  {"words", ocrtest::utf16Entry(words)},
                                  {"codes", ocrtest::utf16Entry(codes())},
                                  {"pairs", pairs}});
  }
};

// Keeps the package bytes beside their readers. Members are destroyed in reverse order, so the
// buffer outlives package and parser, and the Package argument may be a temporary. result stays -1
// when package.init fails, so an unreadable package looks the same as a refused dictionary.
struct Loaded {
  std::string bytes;
  PkgResourceParser package;
  WordParser parser;
  int result = -1;
  explicit Loaded(const Package& p) : bytes(p.bytes()) {
    if (package.init(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 0)
      result = parser.init(&package);
  }
};

// Words come back whatever the result, so a test can check what was decoded before a failure. ids
// is a copy, which lets callers pass brace lists.
Words decode(WordParser& parser, std::vector<int> ids, int* result = nullptr) {
  Words words;
  const int r = parser.ids_wubi_word(ids.data(), int(ids.size()), words);
  if (result) *result = r;
  return words;
}

TEST(WordParserTest, CodeValuesInBothFormulas) {
  // Version 1 reads letters as base 27 digits, a = 1 to z = 26, then adds 5 minus length powers of
  // 27, starting at 27^(letters + 1). For ab that is 27 + 2 = 29 plus 27^3, 27^4 and 27^5, which
  // gives 14900060. For aB the length 2 leaves three powers but only one letter is placed, so they
  // are 27^2 to 27^4 and the value is 551854.
  const struct {
    int version;
    std::u16string code;
    uint32_t value;
  } cases[] = {
      {1, u"a", 1 + 729 + 19683 + 531441 + 14348907},  // the missing places are filled
      {1, u"ab", 2 + 27 + 19683 + 531441 + 14348907},
      {1, u"", 27 + 729 + 19683 + 531441 + 14348907},
      {1, u"aB", 551854},  // upper case adds nothing but still counts towards the length
      {1, u"a-", 551854},
      {1, u"a1", 43598575},  // digits take the places from 27^5 up
      {1, u"abcdefghij", 2690535060u},  // eight units count; the sum wraps
      {1, u"zzzzz", 14348906},
      {0, u"ab", 28},
      {0, u"", 0},
      {0, u"abcdefg", 7 + 6 * 26 + 5 * 676 + 4 * 17576 + 3 * 456976},  // only the last five count
      {0, u"zzzzz", 12356630},
  };
  // Ten letters show the cut and the wrap: abcdefgh gives 11280469652, and less 2 * 2^32 that is
  // 2690535060. Version 0 is base 26 without filling, so ab is 26 + 2 = 28.
  for (const auto& c : cases) {
    Package p;
    p.keys["wubi_to_word_version"] = std::to_string(c.version);
    Loaded loaded(p);
    ASSERT_EQ(loaded.result, 0);
    std::u16string code = c.code;
    EXPECT_EQ(loaded.parser.wubi_encode(code), c.value) << c.version << " " << code.size();
  }
  // The fixture's table holds version 1 values: "ab" is found there only under that formula.
  Loaded v1{Package{}};
  std::u16string ab = u"ab";
  EXPECT_EQ(v1.parser.wubi_id_2_word_id(int(v1.parser.wubi_encode(ab))), 1);
  // A stored -1 and a value absent from the table give the same answer, so a caller cannot tell
  // them apart.
  EXPECT_EQ(v1.parser.wubi_id_2_word_id(int(14900777u)), -1);  // a code without a word
  EXPECT_EQ(v1.parser.wubi_id_2_word_id(12345), -1);
}

TEST(WordParserTest, ATableWrittenOutOfOrderIsSortedOnLoading) {
  // The fixture's pairs, reversed: every code still finds its word.
  Package p;
  // Longer codes get smaller values here because fewer high powers are filled in, so the order is
  // by value and not by alphabet: xyz comes first at 14898545.
  p.pairs = pairTable({{14900777u, -1}, {14900767u, 4}, {14900761u, 0}, {14900060u, 1}, {14898545u, 2}}, 5);
  Loaded loaded(p);
  ASSERT_EQ(loaded.result, 0);
  const struct {
    uint32_t value;
    int word;
  } lookups[] = {{14898545u, 2}, {14900060u, 1}, {14900761u, 0}, {14900767u, 4}, {14900777u, -1}, {5u, -1}};
  for (const auto& l : lookups) EXPECT_EQ(loaded.parser.wubi_id_2_word_id(int(l.value)), l.word) << l.value;
  std::u16string codes = u"xyz ab";
  Words words;
  EXPECT_EQ(loaded.parser.wubi_code_to_word(codes, words), (std::vector<bool>{true, true}));
  EXPECT_EQ(words, (Words{u"abc", u"好"}));
}

TEST(WordParserTest, InitLoadsTheSectionAndRefusesWhatItCannotHold) {
  {
    OcrLogCapture log;
    Loaded ok{Package{}};
    ASSERT_EQ(ok.result, 0);
    // has_conf is 0 for a key found in the section and -1 for one left at its default; the fixture
    // sets neither wubi_split_beg nor blank_mode.
    EXPECT_TRUE(log.has("ConfigParser: has_conf:0 id_to_word_dict:words"));
    EXPECT_TRUE(log.has("ConfigParser: has_conf:-1 wubi_split_beg:488"));
    EXPECT_TRUE(log.has("ConfigParser: has_conf:-1 blank_mode:1"));
    EXPECT_TRUE(log.has("ConfigParser: has_conf:0 eos_id:3"));
  }
  const struct {
    const char* name;
    std::function<void(Package&)> change;
    // Where two lines are expected, the cause comes first and the failing step second. An erased
    // name is looked up as an empty one, which is why one message has two spaces.
    std::vector<std::string> lines;
  } cases[] = {
      {"no section", [](Package& p) { p.keys.clear(); }, {"get config buff error"}},
      {"no eos", [](Package& p) { p.keys.erase("eos_id"); }, {"_eos_id == -1 || _sos_id == -1 || _beg == -1"}},
      {"no beg", [](Package& p) { p.keys.erase("beg"); }, {"_eos_id == -1 || _sos_id == -1 || _beg == -1"}},
      {"missing words", [](Package& p) { p.keys["id_to_word_dict"] = "nowords"; },
       {"get nowords buff error", "load id2word map error"}},
      {"missing codes", [](Package& p) { p.keys.erase("id_to_wubi_dict"); }, {"get  buff error", "load id2wubi map error"}},
      {"missing pairs", [](Package& p) { p.keys["wubi_to_word_dict"] = "x"; }, {"load wubi2word map error"}},
      {"word of 4 units", [](Package& p) { p.words = u"你\nabcd\n"; }, {"line.size() > WORD_MAX_LEN"}},
      {"code of 9 units", [](Package& p) { p.blank = u"_________"; }, {"line.size() > WUBI_MAX_LEN"}},
      {"more words than slots", [](Package& p) { p.keys["id_to_word_dict_line_num"] = "5"; },
       {"dictionary line 5 is beyond its 5 slots", "load id2word map error"}},
      {"more codes than slots", [](Package& p) { p.keys["id_to_wubi_dict_line_num"] = "30"; },
       {"dictionary line 30 is beyond its 30 slots", "load id2wubi map error"}},
      {"pairs beyond the capacity", [](Package& p) { p.keys["wubi_to_word_dict_line_num"] = "4"; },
       {"wubi2word pair count 5 exceeds the entry (5) or the capacity (4)"}},
      {"pairs beyond the entry", [](Package& p) { p.pairs = pairTable({{1u, 0}}, 2); },
       {"wubi2word pair count 2 exceeds the entry (1) or the capacity (10)"}},
      {"no pair count", [](Package& p) { p.pairs = std::string("\x01\x00", 2); }, {"wubi2word entry of 2 bytes holds no pair count"}},
      {"word id at the word count", [](Package& p) { p.pairs = pairTable({{1u, 0}, {2u, 8}}, 2); },
       {"wubi2word pair 1 names word 8 of 8"}},
      {"word id below -1", [](Package& p) { p.pairs = pairTable({{1u, -2}}, 1); }, {"wubi2word pair 0 names word -2 of 8"}},
      {"version 2", [](Package& p) { p.keys["wubi_to_word_version"] = "2"; }, {"_wubi2word_map_version error: 2"}},
      // Without a count there are no word slots for the dictionary's lines.
      {"no words configured", [](Package& p) { p.keys.erase("id_to_word_dict_line_num"); },
       {"dictionary line 0 is beyond its 0 slots", "load id2word map error"}},
      {"negative codes", [](Package& p) { p.keys["id_to_wubi_dict_line_num"] = "-3"; },
       {"id_to_wubi_dict_line_num is not a usable size: -3"}},
      // 400 million slots of 8 units would need 6.4 GB through a 32-bit allocator.
      {"oversized codes", [](Package& p) { p.keys["id_to_wubi_dict_line_num"] = "400000000"; },
       {"id_to_wubi_dict_line_num is not a usable size: 400000000"}},
      {"oversized pairs", [](Package& p) { p.keys["wubi_to_word_dict_line_num"] = "1073741824"; },
       {"wubi_to_word_dict_line_num is not a usable size: 1073741824"}},
  };
  for (const auto& c : cases) {
    OcrLogCapture log;
    Package p;
    c.change(p);
    Loaded loaded(p);
    EXPECT_EQ(loaded.result, -1) << c.name;
    for (const auto& line : c.lines) EXPECT_TRUE(log.has(line)) << c.name << ": " << line;
  }
  // A table of no pair needs no capacity: a count of 0 loads it.
  Package no_pairs;
  no_pairs.pairs = pairTable({}, 0);
  no_pairs.keys["wubi_to_word_dict_line_num"] = "0";
  Loaded without_pairs(no_pairs);
  EXPECT_EQ(without_pairs.result, 0);

  // A table that fills all of its capacity, and a second init that replaces the first.
  Package full;
  full.keys["wubi_to_word_dict_line_num"] = "5";
  Loaded loaded(full);
  ASSERT_EQ(loaded.result, 0);
  ASSERT_EQ(loaded.parser.init(&loaded.package), 0);
  std::vector<int> ids;
  EXPECT_EQ(loaded.parser.get_word_ids(u"你好", ids), 0);
  EXPECT_EQ(ids, (std::vector<int>{0, 1}));
  // An empty pair table loads and resolves nothing.
  Package empty;
  empty.pairs = pairTable({}, 0);
  Loaded none(empty);
  ASSERT_EQ(none.result, 0);
  EXPECT_EQ(decode(none.parser, {SOS, A, EOS}), Words{});
}

// Under modes 2 and -1 the underscore joins the code instead of splitting it. The lookup then
// misses, which is not an error, so decoding still returns 0.
TEST(WordParserTest, AnUnknownBlankModeLoadsWithoutASeparator) {
  const struct {
    const char* mode;
    Words words;  // of a, blank, a
  } cases[] = {
      {"1", {u"你", u"你"}},
      {"2", {}},  // "a_a" is one code, and no word has it
      {"-1", {}},
  };
  for (const auto& c : cases) {
    Package p;
    p.keys["blank_mode"] = c.mode;
    Loaded loaded(p);
    ASSERT_EQ(loaded.result, 0) << c.mode;
    int result = -1;
    EXPECT_EQ(decode(loaded.parser, {SOS, A, BLANK, A, EOS}, &result), c.words) << c.mode;
    EXPECT_EQ(result, 0) << c.mode;
    EXPECT_EQ(decode(loaded.parser, {SOS, A, EOS}), Words{u"你"}) << c.mode;
  }
}

TEST(WordParserTest, LabelSequencesDecodeIntoWords) {
  Loaded loaded{Package{}};
  ASSERT_EQ(loaded.result, 0);
  // Letters gather into a code until a blank, a token or the end label closes it. Labels 0 and 1
  // are passed over without closing it, so 0, a, 1, b is still ab, word 1. Without an end label
  // the last id is dropped: a, blank, a, b gives the word of a twice.
  const struct {
    const char* name;
    std::vector<int> ids;
    Words words;
  } cases[] = {
      {"two codes", {SOS, X, Y, Z, BLANK, A, B, EOS}, {u"abc", u"好"}},
      {"an unresolved code adds nothing", {SOS, C, BLANK, A, EOS}, {u"你"}},
      {"a code without a word adds nothing", {SOS, Q, BLANK, G, EOS}, {u"\U0001F600"}},
      {"two blanks are one separator", {SOS, A, BLANK, BLANK, A, B, EOS}, {u"你", u"好"}},
      {"a leading blank", {SOS, BLANK, A, EOS}, {u"你"}},
      {"a token flushes the codes before it", {SOS, A, TOKEN_X, A, B, EOS}, {u"你", u"X", u"好"}},
      {"a blank token is an empty word", {SOS, TOKEN_BLANK, EOS}, {u""}},
      {"blanks in a token become spaces", {SOS, TOKEN_AB, EOS}, {u"A B"}},
      {"no end label leaves out the last id", {SOS, A, BLANK, A, B}, {u"你", u"你"}},
      {"the last start label counts", {SOS, B, SOS, A, EOS}, {u"你"}},
      {"nothing after the end label", {SOS, A, EOS, A, B, EOS}, {u"你"}},
      {"control labels are skipped", {0, A, 1, B, EOS}, {u"好"}},
      {"no start label", {A, B, EOS}, {u"好"}},
      {"empty", {}, {}},
  };
  for (const auto& c : cases) {
    int result = -1;
    EXPECT_EQ(decode(loaded.parser, c.ids, &result), c.words) << c.name;
    EXPECT_EQ(result, 0) << c.name;
  }

  OcrLogCapture log;
  int result = 0;
  // A negative label stops decoding; what came before it stays.
  EXPECT_EQ(decode(loaded.parser, {SOS, A, TOKEN_X, -5, B, EOS}, &result), (Words{u"你", u"X"}));
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(log.has("id < 0 error"));
  // A label past the code dictionary's slots is refused before anything is read from it.
  EXPECT_EQ(decode(loaded.parser, {SOS, A, 44, EOS}, &result), Words{});
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(log.has("label 44 has no slot among the 40 codes"));
  Words words;
  EXPECT_EQ(loaded.parser.ids_wubi_word(nullptr, 3, words), -1);
}

TEST(WordParserTest, DecodedWordsCarryTheLinesOfTheirLabels) {
  Loaded loaded{Package{}};
  ASSERT_EQ(loaded.result, 0);
  const struct {
    const char* name;
    std::vector<int> ids;
    std::vector<int> lines;
    Words words;
    std::vector<int> word_lines;
  } cases[] = {
      // ab on lines 1 and 2 (2 rounded from 1.5), xyz on 3 4 4, the token on 5, a on 6.
      {"codes and a token",
       {SOS, A, B, BLANK, X, Y, Z, TOKEN_X, A, EOS},
       {0, 1, 2, 2, 3, 4, 4, 5, 6, 0},
       {u"好", u"abc", u"X", u"你"},
       {2, 4, 5, 6}},
      {"an unresolved code keeps no line", {SOS, C, BLANK, A, EOS}, {0, 7, 7, 9, 0}, {u"你"}, {9}},
      {"a token alone", {SOS, TOKEN_AB, EOS}, {0, 3, 0}, {u"A B"}, {3}},
      {"a leading blank", {SOS, BLANK, A, B, EOS}, {0, 1, 2, 3, 0}, {u"好"}, {3}},
  };
  for (const auto& c : cases) {
    Words words;
    std::vector<int> word_lines;
    std::vector<int> ids = c.ids, lines = c.lines;
    EXPECT_EQ(loaded.parser.ids_wubi_word_line_id(ids.data(), int(ids.size()), words, lines.data(), word_lines), 0)
        << c.name;
    EXPECT_EQ(words, c.words) << c.name;
    EXPECT_EQ(word_lines, c.word_lines) << c.name;
    // The two outputs belong together by index, so an unresolved code must drop its line along
    // with its word.
    EXPECT_EQ(words.size(), word_lines.size()) << c.name;
  }

  // A code symbol that itself holds a space splits into two codes with one line between them.
  OcrLogCapture log;
  // One label brings one line, yet the symbol "c d" makes two codes, hence 2 != 1. The check
  // stands in two places, at the end of the sequence and at a token's flush, and the line number
  // in the message tells which one fired.
  for (const auto& [ids, line] : std::vector<std::pair<std::vector<int>, const char*>>{
           {{SOS, SPLIT, EOS}, "[OCR][ERROR][word_parser.cpp:378]valid_flag.size() != line_id_tmp_cache.size(), 2 != 1"},
           {{SOS, SPLIT, TOKEN_X, EOS}, "[OCR][ERROR][word_parser.cpp:336]valid_flag.size() != line_id_tmp_cache.size(), 2 != 1"},
           {{SOS, -1, EOS}, "[OCR][ERROR][word_parser.cpp:287]id < 0 error"}}) {
    Words words;
    std::vector<int> word_lines, copy = ids, lines(ids.size(), 1);
    EXPECT_EQ(loaded.parser.ids_wubi_word_line_id(copy.data(), int(copy.size()), words, lines.data(), word_lines), -1);
    EXPECT_TRUE(log.has(line)) << line;
  }
}

TEST(WordParserTest, WordsAndTheirIds) {
  Loaded loaded{Package{}};
  ASSERT_EQ(loaded.result, 0);
  WordParser& parser = loaded.parser;
  std::u16string out;
  EXPECT_EQ(parser.id_word(2, out), 0);
  EXPECT_EQ(out, u"abc");  // a word that fills its slot ends at the slot
  EXPECT_EQ(parser.id_word(0, out), 0);
  EXPECT_EQ(out, u"abc你");  // appended
  EXPECT_EQ(parser.id_word(5, out), 0);
  EXPECT_EQ(out, u"abc你工");  // trimmed of its space and tab
  EXPECT_EQ(parser.id_word(4, out), 0);
  EXPECT_EQ(out, u"abc你工\U0001F600");
  {
    OcrLogCapture log;
    EXPECT_EQ(parser.id_word(-1, out), -1);
    EXPECT_EQ(parser.id_word(8, out), -1);
    EXPECT_TRUE(log.has("id < 0 || id >= _id2word_map_line_num"));
    EXPECT_EQ(parser.id_word(7, out), 0);  // a slot past the dictionary's lines is empty
    EXPECT_EQ(out, u"abc你工\U0001F600");
  }

  // Text is matched character by character, and ids found before a failure stay in the vector.
  // U+1F601 shares its first UTF-16 unit, D83D, with the listed U+1F600, so it is refused only
  // when both units are compared. The lone a gives 2, the id of abc, which begins with it.
  const struct {
    std::u16string text;
    int result;
    std::vector<int> ids;
    const char* line;
  } cases[] = {
      {u"", 0, {}, nullptr},
      {u"工你\U0001F600a", 0, {5, 0, 4, 2}, nullptr},
      {u"你x", -1, {0}, "[OCR][ERROR][word_parser.cpp:203]word not found"},
      {u"\U0001F601", -1, {}, "word not found"},
  };
  for (const auto& c : cases) {
    OcrLogCapture log;
    std::vector<int> ids;
    EXPECT_EQ(parser.get_word_ids(c.text, ids), c.result);
    EXPECT_EQ(ids, c.ids);
    if (c.line) EXPECT_TRUE(log.has(c.line)) << c.line;
  }
  {
    OcrLogCapture log;
    // get_word_ids appends and then compares the vector's size with the number of characters, so a
    // vector that is not empty on entry fails even when the text is found.
    std::vector<int> ids = {9};
    EXPECT_EQ(parser.get_word_ids(u"你", ids), -1);
    EXPECT_TRUE(log.has("word_ids.size() != u16char_count(u16str): 2 != 1"));
  }

  // After clear every lookup finds nothing.
  EXPECT_EQ(parser.clear(), 0);
  // A fresh vector, since leftover ids would give -1 by the size check alone.
  std::vector<int> ids;
  EXPECT_EQ(parser.get_word_ids(u"你", ids), -1);
  EXPECT_EQ(parser.id_word(0, out), -1);
  EXPECT_EQ(decode(parser, {SOS, A, EOS}), Words{});
  EXPECT_EQ(parser.wubi_id_2_word_id(int(14900761u)), -1);
}

TEST(WordParserTest, BlankSymbolOfEachMode) {
  Package mode0;
  mode0.keys["blank_mode"] = "0";
  mode0.blank = u"\u2583";
  Loaded zero(mode0);
  ASSERT_EQ(zero.result, 0);
  // U+2583 takes the role the underscore has in mode 1: it separates codes, is an empty word as a
  // token and becomes a space inside one.
  EXPECT_EQ(decode(zero.parser, {SOS, A, BLANK, A, B, TOKEN_BLANK, TOKEN_AB, EOS}),
            (Words{u"你", u"好", u"", u"A B"}));
  // Under mode 0 an underscore is an ordinary unit.
  Package underscore = mode0;
  underscore.blank = u"_";
  Loaded plain(underscore);
  ASSERT_EQ(plain.result, 0);
  EXPECT_EQ(decode(plain.parser, {SOS, TOKEN_BLANK, TOKEN_AB, EOS}), (Words{u"_", u"A_B"}));
}

TEST(WordParserTest, CodeListsAndTextHelpers) {
  Loaded loaded{Package{}};
  ASSERT_EQ(loaded.result, 0);
  // There is one flag per code but a word only for a code that was found, so the two lists can
  // differ in length. A run of spaces separates once. A leading space yields the empty code, 27 +
  // 27^2 up to 27^5 = 14900787, which none of the five pairs holds.
  const struct {
    std::u16string codes;
    std::vector<bool> flags;
    Words words;
  } cases[] = {
      {u"ab a", {true, true}, {u"好", u"你"}},
      {u"ab  c   g", {true, false, true}, {u"好", u"\U0001F600"}},
      {u" a", {false, true}, {u"你"}},  // a leading space looks up the empty code
      {u"a ", {true}, {u"你"}},
      {u"", {}, {}},
  };
  for (const auto& c : cases) {
    Words words;
    std::u16string codes = c.codes;
    EXPECT_EQ(loaded.parser.wubi_code_to_word(codes, words), c.flags);
    EXPECT_EQ(words, c.words);
  }

  const struct {
    std::u16string text;
    const char16_t* from;
    const char16_t* to;
    std::u16string result;
  } replaces[] = {
      {u"a__b_", u"_", u" ", u"a  b "},
      {u"aabb", u"ab", u"", u""},  // searching again from the start removes what a removal joins
      {u"a_b", u"_", u"__", u"a__b"},  // a replacement holding the pattern ends
      {u"a_b", u"", u" ", u"a_b"},    // an empty pattern changes nothing
      {u"a_b", u"x", u" ", u"a_b"},
  };
  for (const auto& r : replaces) {
    std::u16string s = r.text;
    WordParser::replace_str(s, r.from, int(std::u16string(r.from).size()), r.to);
    EXPECT_EQ(s, r.result);
  }

  std::u16string s = u" \t\r\nAbZ 好\n\t ";
  WordParser::trim(s);
  EXPECT_EQ(s, u"AbZ 好");
  WordParser::lower_c(s);
  EXPECT_EQ(s, u"abz 好");
  std::u16string special = u"\U0001F600", plain = u"好", empty;
  // A surrogate pair counts as special; a single unit or an empty string does not.
  EXPECT_TRUE(WordParser::is_special_word(special));
  EXPECT_FALSE(WordParser::is_special_word(plain));
  EXPECT_FALSE(WordParser::is_special_word(empty));
}

}  // namespace
