#pragma once
// Reference pictures: a document drawn through SkSVGDOM beside the same geometry drawn straight
// through Cairo (and glyphs through HarfBuzz and FreeType), compared pixel by pixel. A failing
// case writes both pictures and their difference; VELACORD_PICTURES=<folder> writes them all.
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <hb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/gfx/raster/sk_surface.h"
#include "platform/gfx/text/sk_font_mgr.h"
#include "rezizodivi/svg/tests/image_fixture.h"

namespace svgtest {

struct Tolerance {
  int channel = 2;           // the largest difference a pixel may have in any channel
  double fraction = 0.002;   // the share of pixels that may differ by more
};

inline cairo_surface_t* renderDocument(const std::string& text, int w, int h) {
  auto dom = parseWithResources(text);
  EXPECT_TRUE(dom) << text;
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (!dom) return out;
  auto surface = SkSurface::MakeRasterN32Premul(w, h);
  dom->setContainerSize(SkSize::Make(float(w), float(h)));
  dom->render(surface->getCanvas());
  SkPixmap pm;
  surface->peekPixels(&pm);
  cairo_surface_flush(out);
  for (int y = 0; y < h; ++y)
    std::memcpy(cairo_image_surface_get_data(out) + size_t(y) * size_t(cairo_image_surface_get_stride(out)),
                pm.addr8(0, y), size_t(w) * 4);
  cairo_surface_mark_dirty(out);
  return out;
}

inline void writePictures(const std::string& dir, const std::string& name, cairo_surface_t* svg, cairo_surface_t* ref,
                          cairo_surface_t* diff) {
  system(("mkdir -p " + dir).c_str());
  cairo_surface_write_to_png(svg, (dir + "/" + name + "-svg.png").c_str());
  cairo_surface_write_to_png(ref, (dir + "/" + name + "-ref.png").c_str());
  cairo_surface_write_to_png(diff, (dir + "/" + name + "-diff.png").c_str());
}

// Draws the document and the reference (the callback draws on a white-less, transparent
// Cairo surface) and compares them.
inline void expectSamePicture(const std::string& name, const std::string& document, int w, int h,
                              const std::function<void(cairo_t*)>& reference, Tolerance tol = {}) {
  cairo_surface_t* svg = renderDocument(document, w, h);
  cairo_surface_t* ref = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(ref);
  reference(cr);
  cairo_destroy(cr);
  cairo_surface_flush(svg);
  cairo_surface_flush(ref);
  cairo_surface_t* diff = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(diff);
  long bad = 0;
  int worst = 0;
  for (int y = 0; y < h; ++y) {
    const uint8_t* a = cairo_image_surface_get_data(svg) + size_t(y) * size_t(cairo_image_surface_get_stride(svg));
    const uint8_t* b = cairo_image_surface_get_data(ref) + size_t(y) * size_t(cairo_image_surface_get_stride(ref));
    uint8_t* d = cairo_image_surface_get_data(diff) + size_t(y) * size_t(cairo_image_surface_get_stride(diff));
    for (int x = 0; x < w * 4; x += 4) {
      int m = 0;
      for (int c = 0; c < 4; ++c) m = std::max(m, std::abs(int(a[x + c]) - int(b[x + c])));
      worst = std::max(worst, m);
      if (m > tol.channel) ++bad;
      uint8_t v = uint8_t(std::min(255, m * 4));
      d[x] = d[x + 1] = d[x + 2] = v, d[x + 3] = 255;
    }
  }
  cairo_surface_mark_dirty(diff);
  double share = double(bad) / double(w * h);
  bool ok = share <= tol.fraction;
  const char* all = std::getenv("VELACORD_PICTURES");
  if (all) writePictures(all, name, svg, ref, diff);
  if (!ok) writePictures(::testing::TempDir() + "/reference-pictures", name, svg, ref, diff);
  EXPECT_TRUE(ok) << name << ": " << bad << " pixels (" << share * 100 << " %) differ by more than " << tol.channel
                  << ", at most " << worst << "; pictures in " << ::testing::TempDir() << "/reference-pictures";
  cairo_surface_destroy(svg);
  cairo_surface_destroy(ref);
  cairo_surface_destroy(diff);
}

// A Cairo face for a family, from the file the font manager matches, and its HarfBuzz font.
struct DirectFont {
  cairo_font_face_t* face = nullptr;
  hb_font_t* hb = nullptr;
  unsigned upem = 1000;
  explicit DirectFont(const char* family) {
    // The file the font manager picks for the family; everything after is FreeType and HarfBuzz.
    sk_sp<SkTypeface> tf = SkFontMgr::RefDefault()->legacyMakeTypeface(family, SkFontStyle());
    const char* file = tf->filePath().c_str();
    FcPattern* only = FcPatternCreate();
    FcPatternAddString(only, FC_FILE, reinterpret_cast<const FcChar8*>(file));
    FcPatternAddInteger(only, FC_INDEX, tf->faceIndex());
    face = cairo_ft_font_face_create_for_pattern(only);
    FcPatternDestroy(only);
    hb_blob_t* blob = hb_blob_create_from_file(file);
    hb_face_t* hf = hb_face_create(blob, unsigned(tf->faceIndex()));
    upem = hb_face_get_upem(hf);
    hb = hb_font_create(hf);
    hb_font_set_scale(hb, int(upem), int(upem));
    hb_face_destroy(hf);
    hb_blob_destroy(blob);
  }
  ~DirectFont() {
    cairo_font_face_destroy(face);
    hb_font_destroy(hb);
  }
  // Glyphs of the text with their pen positions from (x, y), one a character cluster.
  std::vector<cairo_glyph_t> shape(const std::string& text, double size, double x, double y) const {
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, text.data(), int(text.size()), 0, int(text.size()));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(hb, buf, nullptr, 0);
    unsigned n;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
    std::vector<cairo_glyph_t> out;
    double s = size / upem;
    for (unsigned i = 0; i < n; ++i) {
      out.push_back({info[i].codepoint, x + pos[i].x_offset * s, y - pos[i].y_offset * s});
      x += pos[i].x_advance * s;
    }
    hb_buffer_destroy(buf);
    return out;
  }
  void use(cairo_t* cr, double size) const {
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, size);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
  }
};

}  // namespace svgtest
