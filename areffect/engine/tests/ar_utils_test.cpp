/*
 * Checks the text-to-vector parsers and the whole-file reader. One table drives all three parsers,
 * so they must treat blanks, gaps and bad text alike. The file test works in a temporary directory
 * of its own and presets the output string, so that a failed read has to clear it.
 */
#include "areffect/engine/base/utils/ar_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(VectorParserTest, FieldsAreTrimmedAndMissingOnesStayZero) {
  struct Case {
    const char* text;
    glm::vec4 want;  // the shorter parsers give its first components
  };
  // A field yields its leading number and the rest is ignored, so "2.5e1x" is 25, while "abc" has
  // none and gives 0 without shifting the fields after it.
  const Case cases[] = {
      {" 1 , 2 ,  3 ", {1, 2, 3, 0}},
      {"1,,3", {1, 0, 3, 0}},
      {"1,2", {1, 2, 0, 0}},
      {"1,2,3,4,5", {1, 2, 3, 4}},
      {nullptr, {0, 0, 0, 0}},
      {"", {0, 0, 0, 0}},
      {"abc,1", {0, 1, 0, 0}},
      {"2.5e1x,-0.25,\t7\n,8", {25, -0.25f, 7, 8}},
      {"1,2,3,", {1, 2, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    const glm::vec2 v2 = ae::utils::parse_vec2_from_str(c.text);
    const glm::vec3 v3 = ae::utils::parse_vec3_from_str(c.text);
    const glm::vec4 v4 = ae::utils::parse_vec4_from_str(c.text);
    EXPECT_EQ(v2, glm::vec2(c.want.x, c.want.y));
    EXPECT_EQ(v3, glm::vec3(c.want.x, c.want.y, c.want.z));
    EXPECT_EQ(v4, c.want);
  }
}

TEST(FileToStringTest, WholeFileOrNothing) {
  std::string templ = (std::filesystem::temp_directory_path() / "areffect_file2string_XXXXXX").string();
  // mkdtemp replaces the X characters in place, so the path may be taken from templ only after
  // this call.
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  const std::filesystem::path dir(templ);
  // The length is given explicitly because the literal contains a zero byte, at which the string
  // would otherwise end after six characters.
  const std::string bytes("line\r\n\0\xff tail", 13);
  {
    std::ofstream out(dir / "data.bin", std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::ofstream(dir / "empty.txt").close();

  std::string got = "stale";
  ae::utils::file2string((dir / "data.bin").c_str(), &got);
  EXPECT_EQ(got, bytes);

  for (const std::string& path : {(dir / "missing.txt").string(), (dir / "empty.txt").string(),
                                  dir.string()}) {
    SCOPED_TRACE(path);
    // Restored on each pass, or the previous empty result would hide an output that was left
    // untouched.
    got = "stale";
    ae::utils::file2string(path.c_str(), &got);
    EXPECT_EQ(got, "");
  }
  got = "stale";
  ae::utils::file2string(nullptr, &got);
  EXPECT_EQ(got, "");
  ae::utils::file2string((dir / "data.bin").c_str(), nullptr);  // nowhere to write: no crash

  std::filesystem::remove_all(dir);
}

}  // namespace
