/*
 * Opens one face of a font file with FreeType and answers queries about metrics, characters and
 * outlines in font units; a HarfBuzz font for shaping is built from the same path on first use.
 * The FreeType face is shared mutable state, so every use of it takes ftLock(). The glyph cache
 * has its own lock, and the two are never held together. FreeType's y axis points up, so vertical
 * values are negated on the way out.
 */
#include "platform/gfx/text/sk_typeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {

// FreeType's library object is not thread-safe; one lock serves it and every face.
std::mutex& ftLock() {
  // The mutex is never deleted, so a face released during static destruction can still lock it.
  static auto* m = new std::mutex();
  return *m;
}

FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}

std::atomic<uint32_t> gNextId{1};

struct OutlineSink {
  SkPath* path;
  bool open = false;
};

SkPoint pt(const FT_Vector* v) { return {float(v->x), -float(v->y)}; }

// FreeType reports where a contour starts but not where it ends, so each start closes the contour
// before it and glyph() closes the last one. Returning 0 lets the walk go on.
int moveTo(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  if (s->open) s->path->close();
  s->path->moveTo(pt(to));
  s->open = true;
  return 0;
}
int lineTo(const FT_Vector* to, void* user) {
  static_cast<OutlineSink*>(user)->path->lineTo(pt(to));
  return 0;
}
int conicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
  static_cast<OutlineSink*>(user)->path->quadTo(pt(c), pt(to));
  return 0;
}
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  static_cast<OutlineSink*>(user)->path->cubicTo(pt(c1), pt(c2), pt(to));
  return 0;
}

}  // namespace

struct SkTypeface::Impl {
  FT_Face face = nullptr;
  mutable std::mutex cacheLock;
  mutable std::unordered_map<SkGlyphID, Glyph> glyphs;
  mutable std::once_flag hbOnce;
  mutable hb_font_t* hb = nullptr;

  ~Impl() {
    if (hb) hb_font_destroy(hb);
    std::lock_guard lock(ftLock());
    if (face) FT_Done_Face(face);
  }
};

sk_sp<SkTypeface> SkTypeface::MakeFromFile(const char path[], int index) {
  if (!path || index < 0) return nullptr;
  // Declared outside the locked block: on an early return the guard releases the lock before ~Impl
  // takes it again. The mutex is not recursive, so the constructor call below must also come after
  // the block.
  auto impl = std::make_unique<Impl>();
  {
    std::lock_guard lock(ftLock());
    if (!library() || FT_New_Face(library(), path, index, &impl->face) != 0) return nullptr;
    if (!FT_IS_SCALABLE(impl->face)) return nullptr;
  }
  return sk_sp<SkTypeface>(new SkTypeface(std::move(impl), SkString(path), index));
}

SkTypeface::SkTypeface(std::unique_ptr<Impl> impl, SkString path, int index)
    : impl_(std::move(impl)), id_(gNextId.fetch_add(1)), path_(std::move(path)), index_(index) {
  std::lock_guard lock(ftLock());
  FT_Face f = impl_->face;
  family_ = SkString(f->family_name ? f->family_name : "");
  glyphCount_ = int(f->num_glyphs);
  int weight = (f->style_flags & FT_STYLE_FLAG_BOLD) ? SkFontStyle::kBold_Weight : SkFontStyle::kNormal_Weight;
  SkFontStyle::Slant slant = (f->style_flags & FT_STYLE_FLAG_ITALIC) ? SkFontStyle::kItalic_Slant : SkFontStyle::kUpright_Slant;
  int width = SkFontStyle::kNormal_Width;
  metrics_.unitsPerEm = f->units_per_EM ? float(f->units_per_EM) : 1000.f;
  metrics_.ascent = -float(f->ascender);
  metrics_.descent = -float(f->descender);
  // The part of the line height that ascent and descent leave over. With ascender 1900, descender
  // -480 and height 2450 it is 2450 - 2380 = 70; a height below 2380 gives 0.
  metrics_.leading = std::max(0.f, float(f->height) - float(f->ascender - f->descender));
  metrics_.maxAdvance = float(f->max_advance_width);
  metrics_.underlinePosition = -float(f->underline_position);
  metrics_.underlineThickness = float(f->underline_thickness);
  metrics_.bounds = SkRect::MakeLTRB(float(f->bbox.xMin), -float(f->bbox.yMax), float(f->bbox.xMax), -float(f->bbox.yMin));
  // FreeType marks a missing OS/2 table with version 0xFFFF. Weight and width classes in range
  // replace the values set above; the x-height and cap height fields exist only from version 2.
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
    metrics_.avgCharWidth = float(os2->xAvgCharWidth);
    if (os2->usWeightClass >= 1 && os2->usWeightClass <= 1000) weight = os2->usWeightClass;
    if (os2->usWidthClass >= 1 && os2->usWidthClass <= 9) width = os2->usWidthClass;
    if (os2->version >= 2) {
      metrics_.xHeight = float(os2->sxHeight);
      metrics_.capHeight = float(os2->sCapHeight);
    }
  }
  style_ = SkFontStyle(weight, width, slant);
}

SkTypeface::~SkTypeface() = default;

SkGlyphID SkTypeface::unicharToGlyph(SkUnichar c) const {
  std::lock_guard lock(ftLock());
  FT_UInt g = FT_Get_Char_Index(impl_->face, FT_ULong(c));
  return g <= 0xFFFF ? SkGlyphID(g) : 0;
}

SkTypeface::Glyph SkTypeface::glyph(SkGlyphID id) const {
  {
    std::lock_guard lock(impl_->cacheLock);
    auto it = impl_->glyphs.find(id);
    if (it != impl_->glyphs.end()) return it->second;
  }
  Glyph g;
  if (id < glyphCount_) {
    std::lock_guard lock(ftLock());
    FT_Face f = impl_->face;
    if (FT_Load_Glyph(f, id, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM) == 0) {
      g.advance = float(f->glyph->advance.x);
      if (f->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        OutlineSink sink{&g.path};
        FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
        FT_Outline_Decompose(&f->glyph->outline, &funcs, &sink);
        if (sink.open) g.path.close();
        g.bounds = g.path.computeTightBounds();
      }
    }
  }
  std::lock_guard lock(impl_->cacheLock);
  // Two threads may both miss and load the same glyph; emplace keeps the first result and both
  // return it. Ids past the end are cached as empty glyphs.
  return impl_->glyphs.emplace(id, std::move(g)).first->second;
}

void* SkTypeface::harfBuzzFont() const {
  std::call_once(impl_->hbOnce, [this] {
    hb_blob_t* blob = hb_blob_create_from_file(path_.c_str());
    hb_face_t* face = hb_face_create(blob, unsigned(index_));
    // The face holds its own reference to the blob, and the font one to the face, so the local
    // references are dropped.
    hb_blob_destroy(blob);
    impl_->hb = hb_font_create(face);
    hb_face_destroy(face);
    int upem = int(metrics_.unitsPerEm);
    hb_font_set_scale(impl_->hb, upem, upem);
    hb_ot_font_set_funcs(impl_->hb);
    // The font is shared by all callers, so it is frozen once its scale and functions are set.
    hb_font_make_immutable(impl_->hb);
  });
  return impl_->hb;
}
