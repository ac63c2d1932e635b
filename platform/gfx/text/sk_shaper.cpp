/*
 * Turns UTF-8 text into positioned glyphs and hands them to a handler line by line. The text is
 * decoded, split into runs by face, and shaped run by run with HarfBuzz; the glyphs are then
 * grouped into clusters, which are the smallest unit a line can be broken at. Lines are ranges of
 * cluster indices, and each is cut again where the face run changes before it is reported. Byte
 * offsets into the input tie code points, runs, clusters and break positions together.
 */
#include "platform/gfx/text/sk_shaper.h"

#include <hb.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <vector>

#include "platform/gfx/core/sk_utf.h"

namespace {

// Byte range is half-open: begin is the first byte, end the one after the last.
struct CodePoint {
  size_t begin, end;
  SkUnichar value;
};

struct FontRun {
  SkFont font;
  size_t begin, end;  // bytes
};

// Cluster is a byte offset into the whole text, and run indexes the list from splitByFace.
// Distances are already scaled to the font's size.
struct ShapedGlyph {
  SkGlyphID id;
  uint32_t cluster;
  float advance, dx, dy;
  size_t run;
};

// A cluster: the glyphs that share one cluster value, with the bytes it covers.
struct Cluster {
  size_t firstGlyph, glyphCount;
  size_t begin, end;
  float advance;
  size_t run;
  bool whitespace;
};

// Characters that belong to the one before them; splitByFace keeps them in its run so that a base
// and its marks are shaped together.
bool isMark(SkUnichar c) {
  int8_t type = u_charType(c);
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK ||
         c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F);  // joiners and variation selectors stay too
}

// The no-break space is named separately because u_isWhitespace does not count it.
bool needsGlyph(SkUnichar c) { return !(u_isWhitespace(c) || u_iscntrl(c) || c == 0x00A0); }

// Produces contiguous runs covering the decoded text. If the font has "a" and "b" but not "漢", the
// text "a漢 b" gives bytes 0-1 in the font, 1-5 in the fallback face (the space stays with it) and
// 5-6 in the font again.
std::vector<FontRun> splitByFace(const std::vector<CodePoint>& cps, const SkFont& font, const SkFontMgr& mgr) {
  std::vector<FontRun> runs;
  SkString family;
  font.getTypeface()->getFamilyName(&family);
  for (const CodePoint& cp : cps) {
    sk_sp<SkTypeface> face = font.refTypeface();
    bool keep = !runs.empty() && (isMark(cp.value) || !needsGlyph(cp.value));
    if (keep) {
      face = runs.back().font.refTypeface();
    } else if (!font.getTypeface()->unicharToGlyph(cp.value)) {
      // The previous run's face is tried before the manager, which avoids a lookup and keeps
      // neighbouring characters in one run. If no fallback is found, the font's own face stays.
      if (!runs.empty() && runs.back().font.getTypeface()->unicharToGlyph(cp.value)) {
        face = runs.back().font.refTypeface();
      } else if (auto fb = mgr.matchFamilyStyleCharacter(family.c_str(), font.getTypeface()->fontStyle(), nullptr, 0,
                                                         cp.value)) {
        face = std::move(fb);
      }
    }
    if (!runs.empty() && runs.back().font.getTypeface() == face.get()) {
      runs.back().end = cp.end;
      continue;
    }
    // Copying the font carries its size and flags over to the fallback face.
    SkFont f = font;
    f.setTypeface(std::move(face));
    runs.push_back({std::move(f), cp.begin, cp.end});
  }
  return runs;
}

void shapeRun(const char* text, size_t length, const FontRun& run, size_t runIndex, bool ltr,
              std::vector<ShapedGlyph>* out) {
  auto* hbFont = static_cast<hb_font_t*>(run.font.getTypeface()->harfBuzzFont());
  hb_buffer_t* buf = hb_buffer_create();
  // The whole text is passed with the run as a range inside it, so HarfBuzz sees the context
  // around the run and cluster values count from the start of the text.
  hb_buffer_add_utf8(buf, text, int(length), unsigned(run.begin), int(run.end - run.begin));
  hb_buffer_set_direction(buf, ltr ? HB_DIRECTION_LTR : HB_DIRECTION_RTL);
  // Fills in just what is unset, script and language here; the direction set above is kept.
  hb_buffer_guess_segment_properties(buf);
  hb_shape(hbFont, buf, nullptr, 0);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
  SkMatrix m = run.font.unitsToFont();
  float sx = m.getScaleX(), sy = m.getScaleY();
  for (unsigned i = 0; i < n; ++i) {
    // After shaping, codepoint holds a glyph index; one that does not fit in 16 bits becomes glyph
    // 0.
    out->push_back({SkGlyphID(info[i].codepoint <= 0xFFFF ? info[i].codepoint : 0), info[i].cluster,
                    float(pos[i].x_advance) * sx, float(pos[i].x_offset) * sx, -float(pos[i].y_offset) * sy, runIndex});
  }
  hb_buffer_destroy(buf);
}

// Break opportunities (byte offsets, ascending, ending at length) and whether each is mandatory.
std::vector<std::pair<size_t, bool>> lineBreaks(const char* text, size_t length) {
  std::vector<std::pair<size_t, bool>> breaks;
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text, int64_t(length), &status);
  UBreakIterator* it = U_SUCCESS(status) ? ubrk_open(UBRK_LINE, "en", nullptr, 0, &status) : nullptr;
  if (it && U_SUCCESS(status)) ubrk_setUText(it, ut, &status);
  if (it && U_SUCCESS(status)) {
    for (int32_t b = ubrk_next(it); b != UBRK_DONE; b = ubrk_next(it)) {
      // For "a\nb" the entries are 2 as mandatory and 3, the end, as optional.
      bool hard = ubrk_getRuleStatus(it) >= UBRK_LINE_HARD && size_t(b) < length;
      breaks.push_back({size_t(b), hard});
    }
  }
  if (it) ubrk_close(it);
  if (ut) utext_close(ut);
  // Guarantees a final entry at length, even if ICU fails, so the wrapping loop reaches the
  // remaining clusters.
  if (breaks.empty() || breaks.back().first != length) breaks.push_back({length, false});
  return breaks;
}

}  // namespace

std::unique_ptr<SkShaper> SkShaper::Make(sk_sp<SkFontMgr> fontMgr) {
  return std::unique_ptr<SkShaper>(new SkShaper(fontMgr ? std::move(fontMgr) : SkFontMgr::RefDefault()));
}

SkShaper::~SkShaper() = default;

void SkShaper::shape(const char* utf8, size_t utf8Bytes, const SkFont& font, bool leftToRight, SkScalar width,
                     RunHandler* handler) const {
  if (!handler || !utf8 || !font.getTypeface()) return;
  std::vector<CodePoint> cps;
  const char* p = utf8;
  const char* end = utf8 + utf8Bytes;
  while (p < end) {
    const char* start = p;
    SkUnichar c = SkUTF::NextUTF8(&p, end);
    // Text before an invalid sequence is still shaped; length below then covers just that decoded
    // part.
    if (c < 0) break;
    cps.push_back({size_t(start - utf8), size_t(p - utf8), c});
  }
  if (cps.empty()) return;
  size_t length = cps.back().end;

  std::vector<FontRun> runs = splitByFace(cps, font, *fontMgr_);
  std::vector<ShapedGlyph> glyphs;
  for (size_t r = 0; r < runs.size(); ++r) shapeRun(utf8, length, runs[r], r, leftToRight, &glyphs);

  // Clusters in logical order.
  std::vector<Cluster> clusters;
  // Neighbouring glyphs with the same cluster and run are merged, such as a base and a mark placed
  // as separate glyphs, and their advances are added up.
  for (size_t i = 0; i < glyphs.size();) {
    size_t j = i;
    float advance = 0;
    while (j < glyphs.size() && glyphs[j].cluster == glyphs[i].cluster && glyphs[j].run == glyphs[i].run)
      advance += glyphs[j++].advance;
    clusters.push_back({i, j - i, glyphs[i].cluster, 0, advance, glyphs[i].run, false});
    i = j;
  }
  size_t cpAt = 0;
  for (size_t c = 0; c < clusters.size(); ++c) {
    size_t next = c + 1 < clusters.size() ? clusters[c + 1].begin : length;
    // A cluster ends where the next begins, the last at length: begins 0, 1 and 4 in 5 bytes give
    // ends 1, 4 and 5.
    clusters[c].end = std::max(next, clusters[c].begin);
    while (cpAt < cps.size() && cps[cpAt].begin < clusters[c].begin) ++cpAt;
    bool ws = true;
    for (size_t k = cpAt; k < cps.size() && cps[k].begin < clusters[c].end; ++k)
      if (!u_isWhitespace(cps[k].value)) ws = false;
    clusters[c].whitespace = ws;
  }

  // Lines as cluster ranges.
  std::vector<std::pair<size_t, size_t>> lines;
  // An unwrapped text stays on one line even across newlines, since lineBreaks is consulted only
  // when wrapping.
  bool wrap = std::isfinite(width) && width < 1e30f;
  if (!wrap) {
    lines.push_back({0, clusters.size()});
  } else {
    size_t lineStart = 0, c = 0;
    float lineWidth = 0;
    for (auto [breakAt, hard] : lineBreaks(utf8, length)) {
      size_t segStart = c;
      float segWidth = 0, trailing = 0;
      while (c < clusters.size() && clusters[c].begin < breakAt) {
        segWidth += clusters[c].advance;
        // Trailing whitespace is summed apart and reset by any visible cluster, so spaces at a
        // line's end may hang past the width.
        trailing = clusters[c].whitespace ? trailing + clusters[c].advance : 0;
        ++c;
      }
      // A break falling inside a cluster already taken adds nothing.
      if (segStart == c) continue;
      float visible = segWidth - trailing;
      // With width 100, "hello " at 50 plus 5 for the space leaves lineWidth 55; "world" at 50
      // would reach 105, so it starts a new line. The segStart test avoids closing an empty line.
      if (lineWidth + visible > width && segStart > lineStart) {
        lines.push_back({lineStart, segStart});
        lineStart = segStart;
        lineWidth = 0;
      }
      if (visible > width) {
        // A word wider than the line: broken between clusters.
        for (size_t k = segStart; k < c; ++k) {
          // With width 100 and clusters of 40, the third would reach 120 and moves to the next
          // line. Requiring k > lineStart gives each line at least one cluster, even one wider
          // than the width.
          if (lineWidth + clusters[k].advance > width && k > lineStart && !clusters[k].whitespace) {
            lines.push_back({lineStart, k});
            lineStart = k;
            lineWidth = 0;
          }
          lineWidth += clusters[k].advance;
        }
      } else {
        lineWidth += segWidth;
      }
      if (hard) {
        lines.push_back({lineStart, c});
        lineStart = c;
        lineWidth = 0;
      }
    }
    // Closes the last line, and yields one empty line if shaping produced no clusters.
    if (lineStart < clusters.size() || lines.empty()) lines.push_back({lineStart, clusters.size()});
  }

  for (auto [first, last] : lines) {
    // The line's runs: consecutive clusters of one face.
    struct LineRun {
      size_t run, firstCluster, lastCluster;
      size_t glyphCount;
      float advance;
    };
    std::vector<LineRun> lineRuns;
    for (size_t c = first; c < last; ++c) {
      if (lineRuns.empty() || lineRuns.back().run != clusters[c].run) lineRuns.push_back({clusters[c].run, c, c, 0, 0});
      LineRun& lr = lineRuns.back();
      lr.lastCluster = c;
      lr.glyphCount += clusters[c].glyphCount;
      lr.advance += clusters[c].advance;
    }
    handler->beginLine();
    std::vector<RunHandler::RunInfo> infos;
    infos.reserve(lineRuns.size());
    for (const LineRun& lr : lineRuns) {
      size_t b = clusters[lr.firstCluster].begin, e = clusters[lr.lastCluster].end;
      // RunInfo refers to the font inside runs, which lives until shape returns; a handler that
      // needs it longer must copy it.
      infos.push_back({runs[lr.run].font, uint8_t(leftToRight ? 0 : 1), {lr.advance, 0}, lr.glyphCount, {b, e - b}});
    }
    for (const auto& info : infos) handler->runInfo(info);
    handler->commitRunInfo();
    for (size_t r = 0; r < lineRuns.size(); ++r) {
      RunHandler::Buffer buffer = handler->runBuffer(infos[r]);
      size_t g = 0;
      // The pen restarts at zero for each run, so the handler must advance buffer.point past
      // earlier runs itself.
      float pen = 0;
      for (size_t c = lineRuns[r].firstCluster; c <= lineRuns[r].lastCluster; ++c) {
        for (size_t k = 0; k < clusters[c].glyphCount; ++k, ++g) {
          const ShapedGlyph& sg = glyphs[clusters[c].firstGlyph + k];
          if (buffer.glyphs) buffer.glyphs[g] = sg.id;
          // With point x 100, pen 20 and dx 2, a buffer with offsets gets position 120 and offset
          // 2; one without gets 122. Positions must be non-null whenever offsets is set.
          if (buffer.offsets) {
            buffer.positions[g] = buffer.point + SkVector{pen, 0};
            buffer.offsets[g] = {sg.dx, sg.dy};
          } else if (buffer.positions) {
            buffer.positions[g] = buffer.point + SkVector{pen + sg.dx, sg.dy};
          }
          if (buffer.clusters) buffer.clusters[g] = sg.cluster;
          pen += sg.advance;
        }
      }
      handler->commitRunBuffer(infos[r]);
    }
    handler->commitLine();
  }
}
