#pragma once
// Builds a document from text and draws it onto a recording canvas or a real surface.
#include <string>

#include "platform/gfx/raster/recording_canvas.h"
#include "platform/gfx/raster/sk_surface.h"
#include "rezizodivi/svg/sk_svg_dom.h"
#include "rezizodivi/svg/sk_svg_render_context.h"

namespace svgtest {

inline sk_sp<SkSVGDOM> parse(const std::string& text) {
  SkMemoryStream stream(text.data(), text.size());
  return SkSVGDOM::Builder().make(stream);
}

inline std::vector<gfx::testing::RecordedCall> draws(const std::vector<gfx::testing::RecordedCall>& calls) {
  std::vector<gfx::testing::RecordedCall> out;
  for (const auto& c : calls)
    if (c.name == "drawPath" || c.name == "saveLayer") out.push_back(c);
  return out;
}

}  // namespace svgtest
