/*
 * Checks small text helpers with tables of inputs and expected results: number parsing,
 * formatting, hashing, trimming, and cutting up strings and paths. Many of the rows are edge
 * cases, such as null pointers, empty fields, and a separator at either end. Several helpers look
 * alike but treat these differently, and the tables record which does what.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/ext/matrix_transform.hpp>

#include "areffect/engine/base/utils/ar_utils.h"

namespace {

using namespace ae::utils;

TEST(ScalarParserTest, OnlyTheFirstFieldCounts) {
  struct Case {
    const char* text;
    float f;
    int i;
  };
  // The same text can give different numbers: 1e2 is 100 as a float but 1 as an integer, because
  // integer parsing stops at the letter. Text with no leading number gives 0.
  const Case cases[] = {
      {nullptr, 0, 0}, {"", 0, 0},        {" 2.75 ,9", 2.75f, 2}, {"-3x", -3, -3},
      {"abc", 0, 0},   {",5", 0, 0},      {"1e2", 100, 1},        {"  7  ", 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(parse_float_from_str(c.text), c.f);
    EXPECT_EQ(parse_int_from_str(c.text), c.i);
  }
}

TEST(QuatParserTest, MissingComponentsKeepTheIdentity) {
  struct Case {
    const char* text;
    float x, y, z, w;
  };
  // The defaults are those of the identity, so three fields leave w at 1 and the empty second
  // field leaves y at 0. A fifth field is ignored, and the result is not normalised: 0,0,1 stays
  // (0, 0, 1, 1).
  const Case cases[] = {
      {nullptr, 0, 0, 0, 1},
      {"0,0,1", 0, 0, 1, 1},
      {"0.5, 0.5 ,0.5,0.5", 0.5f, 0.5f, 0.5f, 0.5f},
      {"1,,3,4,9", 1, 0, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    const glm::quat q = parse_quat_from_str(c.text);
    EXPECT_EQ(q.x, c.x);
    EXPECT_EQ(q.y, c.y);
    EXPECT_EQ(q.z, c.z);
    EXPECT_EQ(q.w, c.w);
  }
}

TEST(FloatArrayParserTest, WritesOnlyTheFieldsItHas) {
  // The -1 values are markers that show which slots the parser left alone.
  float out[4] = {-1, -1, -1, -1};
  parse_float_array_from_str("1,2", out, 4);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(out[2], -1);
  float one[2] = {-1, -1};
  parse_float_array_from_str("5,6", one, 0);  // a count below 1 reads one field
  EXPECT_EQ(one[0], 5);
  EXPECT_EQ(one[1], -1);
  parse_float_array_from_str(nullptr, one, 2);
  EXPECT_EQ(one[0], 5);
  parse_float_array_from_str("1", nullptr, 2);  // no output, no crash
}

TEST(TextFormatTest, SixDecimalsJoinedByCommas) {
  EXPECT_EQ(vec3_to_string({1, 0.5f, -2}), "1.000000,0.500000,-2.000000");
  const std::string id = mat4_to_string(glm::mat4(1.0f));
  const std::vector<std::string> parts = split_string(id, ',');
  ASSERT_EQ(parts.size(), 16u);
  for (size_t i = 0; i < parts.size(); ++i) {
    // Indexes 0, 5, 10 and 15 are the diagonal of the matrix.
    EXPECT_EQ(parts[i], i % 5 == 0 ? "1.000000" : "0.000000") << i;
  }
  // Row by row: the translation sits at the end of the first three rows.
  const glm::mat4 t = glm::translate(glm::mat4(1.0f), glm::vec3(7, 8, 9));
  // glm stores matrices by column, with the translation in the last one. Written row by row, its
  // parts land at positions 3, 7 and 11 instead of 12 to 14.
  const std::vector<std::string> rows = split_string(mat4_to_string(t), ',');
  EXPECT_EQ(rows[3], "7.000000");
  EXPECT_EQ(rows[7], "8.000000");
  EXPECT_EQ(rows[11], "9.000000");
  EXPECT_EQ(rows[12], "0.000000");
}

TEST(BkdrHashTest, SignedBytesAndTheTopBitCleared) {
  EXPECT_EQ(bkdr_hash(""), 0);
  EXPECT_EQ(bkdr_hash(nullptr), 0);
  EXPECT_EQ(bkdr_hash("a"), 97);
  // Each step multiplies the hash by 131 and adds the next byte: 97 * 131 + 98 = 12805.
  EXPECT_EQ(bkdr_hash("ab"), 97 * 131 + 98);
  // As a signed byte 0xff is -1, which is 0xFFFFFFFF in 32 bits; clearing the top bit leaves
  // 2147483647. Read as unsigned it would hash to 255.
  EXPECT_EQ(bkdr_hash("\xff"), 2147483647);
  // Wraps in 32 bits: 131^5 alone overflows.
  uint32_t h = 0;
  for (char c : std::string("abcdefgh")) h = h * 131u + static_cast<uint32_t>(c);
  EXPECT_EQ(bkdr_hash("abcdefgh"), static_cast<int>(h & 0x7FFFFFFF));
}

TEST(TrimTest, TrimAndCaseBlindCompare) {
  std::string s = " \t hello world \n";
  // trim changes its argument as well as returning the text, so a caller who needs the original
  // has to copy it first.
  EXPECT_EQ(trim(s), "hello world");
  EXPECT_EQ(s, "hello world");
  std::string blank = "   ";
  EXPECT_EQ(trim(blank), "");
  EXPECT_TRUE(strtrimcasecmp("  Hello ", "hELLO"));
  EXPECT_FALSE(strtrimcasecmp("Hello", "Help"));
  // Null matches only null, whichever side it is on.
  EXPECT_FALSE(strtrimcasecmp(nullptr, "a"));
  EXPECT_FALSE(strtrimcasecmp("a", nullptr));
  EXPECT_TRUE(strtrimcasecmp(nullptr, nullptr));
}

TEST(TrimRNTest, EverythingGoesOnlyWhenOneLiesAfterTheStart) {
  struct Case {
    const char* text;
    size_t start;
    const char* want;
  };
  // The start index only decides whether anything happens. Once a tab or carriage return is found
  // from there on, all of them go, even earlier ones, while newlines stay. A start past the end
  // finds nothing.
  const Case cases[] = {
      {"a\tb\r\nc", 0, "ab\nc"},
      {"a\tb\r\nc", 2, "ab\nc"},   // the \r at 3 clears the \t at 1 too
      {"a\tb\r\nc", 4, "a\tb\r\nc"},  // none at or after 4
      {"\t", 5, "\t"},
      {"plain", 0, "plain"},
  };
  for (const Case& c : cases) {
    std::string s = c.text;
    EXPECT_EQ(trim_r_n(s, c.start), c.want) << c.start;
  }
}

TEST(SplitTest, TokensSkipEmptiesAndAppend) {
  std::vector<std::string> out = {"keep"};
  char text[] = ",a,,b;c;";
  split(text, ",;", out);
  // Leading, doubled and trailing separators produce no empty tokens here, in contrast to
  // split_string, and what the vector already held is kept.
  EXPECT_EQ(out, (std::vector<std::string>{"keep", "a", "b", "c"}));
  std::vector<std::string> none;
  char empty[] = ",,,";
  split(empty, ",", none);
  EXPECT_TRUE(none.empty());
}

TEST(InsertSubStringTest, BeforeTheLastCharacterOfTheSet) {
  EXPECT_EQ(insert_sub_string("face.png", "_2x", "."), "face_2x.png");
  EXPECT_EQ(insert_sub_string("a.b.png", "_2x", "."), "a.b_2x.png");
  EXPECT_EQ(insert_sub_string("face", "_2x", "."), "face");
  EXPECT_EQ(insert_sub_string("face.png", "_2x", ""), "face.png");
  // The last character from the set counts, whichever one it is: here the dot at index 3, not the
  // dash at index 1.
  EXPECT_EQ(insert_sub_string("a-b.c", "X", ".-"), "a-bX.c");
}

TEST(PathSplitTest, FoldersKeepTheirSlash) {
  struct Case {
    const char* path;
    const char* folder;
    const char* base;
    const char* ext;
  };
  // Only a dot after the last slash starts an extension, so the one in a/b.c/d belongs to the
  // folder. A leading dot leaves the base empty.
  const Case cases[] = {
      {"a/b.c/d", "a/b.c/", "d", ""},
      {".hidden", "", "", "hidden"},
      {"dir/file.tar.gz", "dir/", "file.tar", "gz"},
      {"file", "", "file", ""},
      {"/", "/", "", ""},
      {"", "", "", ""},
      {"x/y/", "x/y/", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const PathParts p = split_file_info(c.path);
    EXPECT_EQ(p.folder, c.folder);
    EXPECT_EQ(p.base, c.base);
    EXPECT_EQ(p.extension, c.ext);
  }
  std::string name, folder;
  split_filename("res/shader/blur", name, folder);
  EXPECT_EQ(name, "blur");
  EXPECT_EQ(folder, "res/shader/");
  split_parent_dir("res/shader/blur", folder);
  EXPECT_EQ(folder, "res/shader/");
  split_parent_dir("blur", folder);
  // Without a slash the result is the whole input, whereas split_file_info reports an empty folder
  // for such a name.
  EXPECT_EQ(folder, "blur");
  std::string path = "a/b/c.lua";
  remove_prefix_filedir(path);
  EXPECT_EQ(path, "c.lua");
  path = "plain";
  remove_prefix_filedir(path);
  EXPECT_EQ(path, "plain");
  EXPECT_EQ(remove_prefix_filedir_windows("C:\\cases\\x.lua"), "x.lua");
  // This variant cuts only at backslashes, so a path with forward slashes comes back whole.
  EXPECT_EQ(remove_prefix_filedir_windows("a/b"), "a/b");
}

TEST(SplitStringTest, OneMorePieceThanSeparators) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split_string("a,,b", ','), (V{"a", "", "b"}));
  // No separators still means one piece, so an empty string gives a vector with one empty string
  // and not an empty vector.
  EXPECT_EQ(split_string("", ','), (V{""}));
  EXPECT_EQ(split_string(",", ','), (V{"", ""}));
  EXPECT_EQ(split_string("abc", ','), (V{"abc"}));
  EXPECT_EQ(split_string("a.b.", '.'), (V{"a", "b", ""}));
}

}  // namespace
