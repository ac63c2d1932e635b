/*
 * Builds immutable blobs of glyph runs in two stages. An allocation adds a run with zeroed arrays
 * and lends the caller pointers to fill; make() then places default runs by their advances,
 * computes tight bounds and moves the runs into the blob. The meaning of a run's position array
 * depends on its positioning mode, which alloc uses to size it and glyphMatrix to read it, so the
 * two must agree.
 */
#include "platform/gfx/text/sk_text_blob.h"

#include <atomic>
#include <cstring>

namespace {
// Atomic, so blobs made on different threads get different ids; counting starts at 1.
std::atomic<uint32_t> gNextBlobId{1};
}  // namespace

// Reads one, two or four scalars a glyph: for i = 2 a full run uses positions 4 and 5. The run's
// offset applies just to default and horizontal runs. A default run's positions are zero until
// make() fills them.
SkMatrix SkTextBlob::Run::glyphMatrix(size_t i) const {
  switch (positioning) {
    case Positioning::kDefault:
    case Positioning::kHorizontal:
      return SkMatrix::Translate(offset.fX + positions[i], offset.fY);
    case Positioning::kFull:
      return SkMatrix::Translate(positions[2 * i], positions[2 * i + 1]);
    case Positioning::kRSXform: {
      // The four scalars are scaled cosine, scaled sine, x and y. With 0, 1, 10, 5 the point (1,
      // 0) maps to (10, 6), a quarter turn followed by the move.
      return SkMatrix::MakeAll(positions[4 * i], -positions[4 * i + 1], positions[4 * i + 2], positions[4 * i + 1],
                               positions[4 * i], positions[4 * i + 3], 0, 0, 1);
    }
  }
  return SkMatrix();
}

SkTextBlob::SkTextBlob(std::vector<Run> runs, const SkRect& bounds)
    : runs_(std::move(runs)), bounds_(bounds), id_(gNextBlobId.fetch_add(1)) {}

sk_sp<SkTextBlob> SkTextBlob::MakeFromString(const char* string, const SkFont& font) {
  return string ? MakeFromText(string, std::strlen(string), font) : nullptr;
}

sk_sp<SkTextBlob> SkTextBlob::MakeFromText(const void* text, size_t byteLength, const SkFont& font,
                                           SkTextEncoding encoding) {
  // The first pass only counts, so the run can be allocated at its exact size before the second
  // pass writes the glyphs.
  int count = font.textToGlyphs(text, byteLength, encoding, nullptr, 0);
  if (count <= 0) return nullptr;
  SkTextBlobBuilder builder;
  const auto& run = builder.allocRun(font, count, 0, 0);
  font.textToGlyphs(text, byteLength, encoding, run.glyphs, count);
  return builder.make();
}

const SkTextBlobBuilder::RunBuffer& SkTextBlobBuilder::alloc(const SkFont& font, int count,
                                                             SkTextBlob::Positioning positioning, int textBytes,
                                                             SkPoint offset) {
  // A negative count becomes an empty run, which make() drops.
  count = std::max(count, 0);
  SkTextBlob::Run run;
  run.font = font;
  run.positioning = positioning;
  run.offset = offset;
  run.glyphs.assign(size_t(count), 0);
  // Three glyphs take 3 scalars by default or horizontally, 6 as points and 12 as transforms.
  size_t perGlyph = positioning == SkTextBlob::Positioning::kFull      ? 2
                    : positioning == SkTextBlob::Positioning::kRSXform ? 4
                                                                       : 1;
  // Default runs are placed by their advances at make(); the slots hold them meanwhile.
  run.positions.assign(size_t(count) * perGlyph, 0);
  if (textBytes > 0) {
    run.text.assign(size_t(textBytes), '\0');
    run.clusters.assign(size_t(count), 0);
  }
  runs_.push_back(std::move(run));
  // Pointers are taken after the run is in the list, because moving a std::string can relocate
  // short text stored inside the object.
  SkTextBlob::Run& r = runs_.back();
  buffer_.glyphs = r.glyphs.data();
  // Default runs expose no position array, since make() overwrites it.
  buffer_.pos = positioning == SkTextBlob::Positioning::kDefault ? nullptr : r.positions.data();
  buffer_.utf8text = r.text.empty() ? nullptr : r.text.data();
  buffer_.clusters = r.clusters.empty() ? nullptr : r.clusters.data();
  return buffer_;
}

const SkTextBlobBuilder::RunBuffer& SkTextBlobBuilder::allocRun(const SkFont& font, int count, SkScalar x, SkScalar y,
                                                                const SkRect*) {
  return alloc(font, count, SkTextBlob::Positioning::kDefault, 0, {x, y});
}
const SkTextBlobBuilder::RunBuffer& SkTextBlobBuilder::allocRunPosH(const SkFont& font, int count, SkScalar y,
                                                                    const SkRect*) {
  // The caller's x values are used as they are; just y comes from the offset. The bounds argument
  // is ignored here, as in the sibling methods, because make() measures the glyphs.
  return alloc(font, count, SkTextBlob::Positioning::kHorizontal, 0, {0, y});
}
const SkTextBlobBuilder::RunBuffer& SkTextBlobBuilder::allocRunPos(const SkFont& font, int count, const SkRect*) {
  return alloc(font, count, SkTextBlob::Positioning::kFull, 0, {0, 0});
}
const SkTextBlobBuilder::RunBuffer& SkTextBlobBuilder::allocRunTextPos(const SkFont& font, int count, int textByteCount,
                                                                       const SkRect*) {
  // With a textByteCount of zero or less, utf8text and clusters come back null.
  return alloc(font, count, SkTextBlob::Positioning::kFull, textByteCount, {0, 0});
}
const SkTextBlobBuilder::RunBuffer& SkTextBlobBuilder::allocRunRSXform(const SkFont& font, int count) {
  return alloc(font, count, SkTextBlob::Positioning::kRSXform, 0, {0, 0});
}

sk_sp<SkTextBlob> SkTextBlobBuilder::make() {
  std::vector<SkTextBlob::Run> runs;
  SkRect bounds = SkRect::MakeEmpty();
  for (auto& run : runs_) {
    if (run.glyphs.empty()) continue;
    std::vector<SkScalar> widths(run.glyphs.size());
    std::vector<SkRect> glyphBounds(run.glyphs.size());
    run.font.getWidthsBounds(run.glyphs.data(), int(run.glyphs.size()), widths.data(), glyphBounds.data(), nullptr);
    if (run.positioning == SkTextBlob::Positioning::kDefault) {
      SkScalar x = 0;
      for (size_t i = 0; i < widths.size(); ++i) {
        // Each glyph starts where the advances before it end: widths 5, 7 and 6 give x of 0, 5 and
        // 12. This must precede the bounds loop, which reads these positions through glyphMatrix.
        run.positions[i] = x;
        x += widths[i];
      }
    }
    // Tight bounds: each glyph's outline bounds where it is placed.
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
      // Glyphs without an outline, such as spaces, do not widen the bounds.
      if (glyphBounds[i].isEmpty()) continue;
      SkMatrix m = run.glyphMatrix(i);
      // A glyph with a non-finite placement is left out of the bounds but stays in the run.
      if (!m.isFinite()) continue;
      bounds.join(m.mapRect(glyphBounds[i]));
    }
    runs.push_back(std::move(run));
  }
  // The moved-from runs are dropped and the lent pointers reset, since the arrays now belong to
  // the blob.
  runs_.clear();
  buffer_ = RunBuffer();
  if (runs.empty()) return nullptr;
  return sk_sp<SkTextBlob>(new SkTextBlob(std::move(runs), bounds));
}
