// Text post-processing: the pattern file inside a package, the restart rule of the rewriting,
// and the set-ups that leave the recogniser without post-processing.
#include <gtest/gtest.h>

#include <memory>

#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/tests/ocr_log_capture.h"
#include "rezizodivi/ocr_engine/tests/package_writer.h"
#include "rezizodivi/ocr_engine/text_post_processor.h"

namespace {

using ocr_engine::TextPostProcessor;
using ocrtest::OcrLogCapture;

const char kConfig[] = "[TEXTPOSTPROCESS]\nenable = true\npattern_file = patterns\n[END]\n";

// Sets a processor up from a package of the config text and, when given, the pattern entry
// (an odd-sized entry first, so the patterns sit at an odd byte offset).
int setUp(TextPostProcessor& p, const std::string& config, const std::u16string* patterns) {
  std::vector<ocrtest::PackageEntry> entries = {{"pad", "x"}, {"config", config}};
  if (patterns) entries.push_back({"patterns", ocrtest::utf16Entry(*patterns)});
  const std::string bytes = ocrtest::writePackage(entries);
  std::unique_ptr<ocr_engine::ResourceParser> parser(ocr_engine::ResourceParserFactory::create_resource_parser());
  EXPECT_EQ(parser->init(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), 0);
  return p.init(parser.get());
}

std::u16string rewrite(const TextPostProcessor& p, std::u16string text) {
  p.process(text);
  return text;
}

TEST(TextPostProcessorTest, RewritesInFileOrderRestartingAfterEachReplacement) {
  OcrLogCapture log;
  const struct {
    std::u16string file;
    std::u16string in, out;
  } cases[] = {
      {u"ab\tc\n", u"xabyab", u"xcyc"},
      // Occurrences that a replacement creates are replaced too.
      {u"ab\ta\n", u"abbb", u"a"},
      // The second pair sees the first one's result; blank lines are skipped.
      {u"\n1\tl\n\nll\tL\n", u"1l1", u"Ll"},
      // Carriage returns belong to the fields; an empty replacement deletes.
      {u"x\r\ty\nz\t\n", u"x\rxzz", u"yx"},
      {u"ab\tc", u"no match", u"no match"},
  };
  for (const auto& c : cases) {
    TextPostProcessor p;
    ASSERT_EQ(setUp(p, kConfig, &c.file), 0);
    EXPECT_EQ(rewrite(p, c.in), c.out);
  }
}

TEST(TextPostProcessorTest, ALongLineIsReadInPieces) {
  // Lines are read 1023 units at a time: the first piece ends with the tab (an empty
  // replacement), the rest of the line is a pair of its own.
  OcrLogCapture log;
  TextPostProcessor p;
  const std::u16string file = std::u16string(1022, u'a') + u"\tb\tc\n";
  ASSERT_EQ(setUp(p, kConfig, &file), 0);
  ASSERT_EQ(p.patterns().size(), 2u);
  EXPECT_EQ(p.patterns()[0], std::make_pair(std::u16string(1022, u'a'), std::u16string()));
  EXPECT_EQ(p.patterns()[1], std::make_pair(std::u16string(u"b"), std::u16string(u"c")));
}

TEST(TextPostProcessorTest, SetUpsWithoutRewriting) {
  const std::u16string good = u"ab\tc\n";
  const std::u16string oneField = u"ab\tc\nabc\n";
  const std::u16string threeFields = u"a\tb\tc\n";
  const std::u16string emptyPattern = u"\tc\n";
  const std::u16string selfContaining = u"a\tba\n";
  const struct {
    const char* name;
    std::string config;
    const std::u16string* patterns;
    int result;
    std::vector<std::string> errors;  // in order; none when empty
  } cases[] = {
      {"no section", "[DETECTER]\nbeam=1\n[END]\n", &good, -2, {}},
      {"not enabled", "[TEXTPOSTPROCESS]\nenable = false\npattern_file = patterns\n[END]\n", &good, -2, {}},
      {"enable absent", "[TEXTPOSTPROCESS]\npattern_file = patterns\n[END]\n", &good, -2, {}},
      {"no file name", "[TEXTPOSTPROCESS]\nenable = true\n[END]\n", &good, -1, {":42]pattern_file path is not given"}},
      {"no such entry", kConfig, nullptr, -1, {":50]pattern_file not found"}},
      {"one field", kConfig, &oneField, -1, {":80]bad line: [abc]", ":59]load pattern failed"}},
      {"three fields", kConfig, &threeFields, -1, {":80]bad line: [a\tb\tc]", ":59]load pattern failed"}},
      {"an empty pattern", kConfig, &emptyPattern, -1, {":80]bad line: [\tc]", ":59]load pattern failed"}},
      {"a replacement holding its pattern", kConfig, &selfContaining, -1,
       {":80]bad line: [a\tba]", ":59]load pattern failed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OcrLogCapture log;
    TextPostProcessor p;
    EXPECT_EQ(setUp(p, c.config, c.patterns), c.result);
    EXPECT_FALSE(p.enabled());
    std::vector<std::string> errors;
    for (const auto& [level, line] : OcrLogCapture::lines())
      if (level == 2) errors.push_back(line.substr(line.find(':', 13)));
    ASSERT_EQ(errors.size(), c.errors.size());
    for (size_t i = 0; i < errors.size(); ++i) EXPECT_EQ(errors[i], c.errors[i]);
    EXPECT_EQ(rewrite(p, u"abab"), u"abab");
  }
}

TEST(TextPostProcessorTest, PairsBeforeABadLineAreKept) {
  OcrLogCapture log;
  TextPostProcessor p;
  const std::u16string units = u"ab\tc\nbad\n";
  EXPECT_EQ(p.load_patterns(units.data(), long(units.size())), -1);
  ASSERT_EQ(p.patterns().size(), 1u);
  EXPECT_EQ(p.patterns()[0].second, u"c");
}

TEST(TextPostProcessorTest, LogsItsSettings) {
  OcrLogCapture log;
  TextPostProcessor p;
  const std::u16string file = u"ab\tc\n";
  ASSERT_EQ(setUp(p, kConfig, &file), 0);
  EXPECT_TRUE(OcrLogCapture::has("[OCR][INFO][text_post_processor.cpp:26]init TextPostProcessor"));
  EXPECT_TRUE(OcrLogCapture::has("[OCR][INFO][text_post_processor.cpp:29]ConfigParser: has_conf:0 enable:true"));
  EXPECT_TRUE(OcrLogCapture::has(
      "[OCR][INFO][text_post_processor.cpp:31]ConfigParser: has_conf:0 pattern_file:patterns"));
}

}  // namespace
