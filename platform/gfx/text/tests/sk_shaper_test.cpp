/*
 * Runs the shaper with a handler that logs each callback and copies out each glyph, then checks
 * call order, line breaks, clusters and positions. One test repeats the shaping through HarfBuzz
 * directly and compares the results. The others measure words with SkFont to choose line widths,
 * or mix scripts so that a fallback face is needed.
 */
#include "platform/gfx/text/sk_shaper.h"

#include <gtest/gtest.h>
#include <hb.h>

#include <string>
#include <vector>

#include "platform/gfx/text/tests/text_fixture.h"

namespace {

// Records the handler's calls and every glyph.
class Recorder final : public SkShaper::RunHandler {
 public:
  // A shaped glyph copied out of the run buffers; cluster is the byte offset in the UTF-8 text
  // that it came from.
  struct Glyph {
    SkGlyphID id;
    SkPoint pos;
    uint32_t cluster;
    const SkTypeface* face;
  };
  std::vector<std::string> calls;
  std::vector<std::vector<Glyph>> lines;
  std::vector<Range> ranges;
  std::vector<float> runAdvances;

  void beginLine() override {
    calls.push_back("beginLine");
    lines.emplace_back();
    // The pen returns to the left edge for each line; commitRunBuffer then moves it past each run.
    x_ = 0;
  }
  void runInfo(const RunInfo& info) override {
    calls.push_back("runInfo");
    ranges.push_back(info.utf8Range);
  }
  void commitRunInfo() override { calls.push_back("commitRunInfo"); }
  // Hands out pointers into the member vectors, which the shaper fills before commitRunBuffer
  // reads them. The next call reassigns the vectors, so a run must be committed before another
  // buffer is requested.
  Buffer runBuffer(const RunInfo& info) override {
    calls.push_back("runBuffer");
    glyphs_.assign(info.glyphCount, 0);
    positions_.assign(info.glyphCount, {});
    clusters_.assign(info.glyphCount, 0);
    face_ = info.fFont.getTypeface();
    // The origin places line n at y = n * 100. It counts the lines begun so far, so beginLine has
    // to come first.
    return {glyphs_.data(), positions_.data(), nullptr, clusters_.data(), {x_, float(lines.size() - 1) * 100}};
  }
  void commitRunBuffer(const RunInfo& info) override {
    calls.push_back("commitRunBuffer");
    for (size_t i = 0; i < glyphs_.size(); ++i) lines.back().push_back({glyphs_[i], positions_[i], clusters_[i], face_});
    x_ += info.fAdvance.fX;
    runAdvances.push_back(info.fAdvance.fX);
  }
  void commitLine() override { calls.push_back("commitLine"); }

 private:
  std::vector<SkGlyphID> glyphs_;
  std::vector<SkPoint> positions_;
  std::vector<uint32_t> clusters_;
  const SkTypeface* face_ = nullptr;
  float x_ = 0;
};

std::string lineText(const std::string& text, const std::vector<Recorder::Glyph>& line) {
  if (line.empty()) return "";
  size_t b = line.front().cluster, e = text.size();
  return text.substr(b, e - b);
}

TEST(SkShaperTest, OneLineMatchesHarfBuzz) {
  auto tf = texttest::dejaVu();
  SkFont font(tf, 32);
  std::string text = "Wavy AVA fi";
  Recorder r;
  // An infinite width rules out wrapping, which leaves one line and one run to compare.
  SkShaper::Make()->shape(text.data(), text.size(), font, true, INFINITY, &r);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"beginLine", "runInfo", "commitRunInfo", "runBuffer",
                                               "commitRunBuffer", "commitLine"}));
  // The same text through HarfBuzz directly.
  auto* hb = static_cast<hb_font_t*>(tf->harfBuzzFont());
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, text.data(), int(text.size()), 0, int(text.size()));
  hb_buffer_guess_segment_properties(buf);
  hb_shape(hb, buf, nullptr, 0);
  unsigned n;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
  ASSERT_EQ(r.lines[0].size(), n);
  // The HarfBuzz font is scaled to font units, so its numbers need 32 / 2048 = 0.015625 to reach
  // the shaper's size.
  float scale = 32.f / 2048, x = 0;
  for (unsigned i = 0; i < n; ++i) {
    EXPECT_EQ(r.lines[0][i].id, info[i].codepoint);
    EXPECT_EQ(r.lines[0][i].cluster, info[i].cluster);
    // The recorded position is the pen plus the glyph's own offset; only the advance moves the pen
    // on.
    EXPECT_NEAR(r.lines[0][i].pos.fX, x + pos[i].x_offset * scale, 1e-3);
    x += pos[i].x_advance * scale;
  }
  EXPECT_NEAR(r.runAdvances[0], x, 1e-3);
  hb_buffer_destroy(buf);
}

TEST(SkShaperTest, WrapsAtBreakOpportunitiesAndBreaksLongWords) {
  SkFont font(texttest::dejaVu(), 20);
  float word = font.measureText("abcd", 4, SkTextEncoding::kUTF8);
  float space = font.measureText(" ", 1, SkTextEncoding::kUTF8);
  std::string text = "abcd abcd abcd";
  Recorder r;
  // Room for two words and a space, not for three.
  SkShaper::Make()->shape(text.data(), text.size(), font, true, 2 * word + space + 1, &r);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0].size(), 10u);  // "abcd abcd " keeps its trailing space
  // Clusters are byte offsets: two words of four letters, each with its space, put the third word
  // at 2 * 5 = 10.
  EXPECT_EQ(r.lines[1].front().cluster, 10u);
  // A word wider than the line is broken between clusters, at least one on each line.
  Recorder narrow;
  // The limit is the width of "abcd", so the eight letters split four and four.
  SkShaper::Make()->shape("abcdefgh", 8, font, true, word, &narrow);
  ASSERT_EQ(narrow.lines.size(), 2u);
  EXPECT_EQ(narrow.lines[0].size(), 4u);
  Recorder tiny;
  // No letter fits into a width of 1, yet each line still takes one cluster, so the shaper always
  // moves forward.
  SkShaper::Make()->shape("ab", 2, font, true, 1, &tiny);
  EXPECT_EQ(tiny.lines.size(), 2u);
  // Each line: beginLine, runInfo, commitRunInfo, runBuffer, commitRunBuffer, commitLine.
  EXPECT_EQ(r.calls.size(), 12u);
  // A line feed is a mandatory break.
  Recorder hard;
  SkShaper::Make()->shape("a\nb", 3, font, true, 1000, &hard);
  EXPECT_EQ(hard.lines.size(), 2u);
}

TEST(SkShaperTest, CharactersTheFaceLacksComeFromFallbackFaces) {
  auto dejavu = texttest::dejaVu();
  SkFont font(dejavu, 20);
  // Byte offsets: a is at 0, the two Han characters at 1 and 4 with three bytes each, z at 7.
  std::string text = "a\xE4\xB8\xAD\xE6\x96\x87z";  // a 中文 z
  Recorder r;
  SkShaper::Make()->shape(text.data(), text.size(), font, true, INFINITY, &r);
  ASSERT_EQ(r.lines.size(), 1u);
  // Three runs on one line: their infos first, then their buffers.
  EXPECT_EQ(r.calls, (std::vector<std::string>{"beginLine", "runInfo", "runInfo", "runInfo", "commitRunInfo",
                                               "runBuffer", "commitRunBuffer", "runBuffer", "commitRunBuffer",
                                               "runBuffer", "commitRunBuffer", "commitLine"}));
  ASSERT_EQ(r.lines[0].size(), 4u);
  EXPECT_EQ(r.lines[0][0].face, dejavu.get());
  EXPECT_NE(r.lines[0][1].face, dejavu.get());
  EXPECT_NE(r.lines[0][1].id, 0);
  EXPECT_EQ(r.lines[0][1].cluster, 1u);
  EXPECT_EQ(r.lines[0][2].cluster, 4u);
  EXPECT_EQ(r.lines[0][3].face, dejavu.get());
  EXPECT_EQ(r.ranges[1].begin(), 1u);
  // Both Han characters share one fallback run, 2 * 3 = 6 bytes long.
  EXPECT_EQ(r.ranges[1].size(), 6u);
  // Runs continue where the previous one ended.
  EXPECT_NEAR(r.lines[0][3].pos.fX, r.runAdvances[0] + r.runAdvances[1], 1e-3);
  // Invalid UTF-8 ends the text; empty text calls nothing.
  Recorder cut, none;
  SkShaper::Make()->shape("ab\xFFzz", 5, font, true, INFINITY, &cut);
  EXPECT_EQ(cut.lines.at(0).size(), 2u);
  SkShaper::Make()->shape("", 0, font, true, INFINITY, &none);
  EXPECT_TRUE(none.calls.empty());
  (void)lineText;
}

}  // namespace
