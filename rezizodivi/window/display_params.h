/*
 * Gathers the settings a window context is created with, each with a default, so a caller sets
 * only what differs from an RGBA surface with one sample and vsync on.
 */
#pragma once
// The surface a window asks its context for.
#include "platform/gfx/gpu/gr_context_options.h"
#include "platform/gfx/raster/sk_image_info.h"

namespace sk_app {

enum class PixelGeometry { kUnknown, kRGB_H, kBGR_H, kRGB_V, kBGR_V };

struct DisplayParams {
  SkColorType fColorType = kRGBA_8888_SkColorType;
  GrContextOptions fGrContextOptions;
  int fMSAASampleCount = 1;
  uint32_t fSurfaceFlags = 0;
  PixelGeometry fPixelGeometry = PixelGeometry::kRGB_H;
  bool fDisableVsync = false;
  bool fDelayDrawableAcquisition = false;
  bool fEnableBinaryArchive = false;
};

}  // namespace sk_app
