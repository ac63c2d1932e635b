#include "platform/host/window_notice.h"

#include <QString>
#include <QTimer>

#include "platform/channels/standard_codec.h"
#include "platform/engine/native_layer.h"
#include "platform/gfx/geom/sk_rrect.h"
#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_surface.h"
#include "platform/gfx/text/sk_font.h"
#include "platform/gfx/text/sk_font_mgr.h"
#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/texture_frame_pacer.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

// A frame still on its way is followed by the newest once it is answered.
constexpr int kRetryMs = 50;

}  // namespace

WindowNotice::WindowNotice(DevHost& host, WindowEvents& windows, SizeOf sizeOf, LinesOf linesOf)
    : host_(host),
      sizeOf_(std::move(sizeOf)),
      linesOf_(std::move(linesOf)),
      frames_(std::make_unique<TextureFramePacer>()) {
  QObject::connect(&windows, &WindowEvents::pageReady, this, [this](qint64 engine, const QString&) {
    if (!engine_ || *engine_ != engine || ready_) return;
    ready_ = true;
    draw(engine);
  });
  QObject::connect(&host, &DevHost::engineGone, this, [this](qint64 engine, const QString&) {
    if (engine_ && *engine_ == engine) engine_.reset();
  });
}

WindowNotice::~WindowNotice() = default;

void WindowNotice::showOver(EngineId engine) {
  engine_ = engine;
  ready_ = false;
}

std::vector<std::string> WindowNotice::lines(EngineId engine) const {
  if (!engine_ || *engine_ != engine || !ready_ || !linesOf_) return {};
  const EngineLink* link = host_.engine(engine);
  return linesOf_(link && link->info().lang.rfind("en", 0) == 0);
}

void WindowNotice::draw(EngineId engine) {
  EngineLink* link = host_.engine(engine);
  if (!link || !link->isConnected()) return;
  if (!frames_->ready(engine, kTexture)) {
    QTimer::singleShot(kRetryMs, this, [this, engine] { draw(engine); });
    return;
  }
  const std::vector<std::string> shown = lines(engine);
  const auto size = sizeOf_ ? sizeOf_(engine) : std::nullopt;
  if (shown.empty() || !size) return;

  // Painted with the board's raster library: the host has no GUI
  // application, so Qt's fonts are not there for it.
  std::vector<uint8_t> bgra(size_t{kWidth} * kHeight * 4);
  const sk_sp<SkSurface> surface = SkSurface::MakeRasterDirect(
      SkImageInfo::MakeN32Premul(kWidth, kHeight), bgra.data(), kWidth * 4);
  if (!surface) return;
  SkCanvas* canvas = surface->getCanvas();
  canvas->clear(SK_ColorTRANSPARENT);
  SkPaint paint;
  paint.setAntiAlias(true);
  paint.setColor(SkColorSetRGB(0x2B, 0x2D, 0x31));
  canvas->drawRRect(SkRRect::MakeRectXY(SkRect::MakeWH(kWidth, kHeight), 12, 12), paint);
  // A CJK face also has the Latin letters, so one face draws both languages.
  const sk_sp<SkFontMgr> fonts = SkFontMgr::RefDefault();
  const SkFont title(fonts->legacyMakeTypeface("Noto Sans CJK SC", SkFontStyle::Bold()), 20);
  const SkFont body(fonts->legacyMakeTypeface("Noto Sans CJK SC", SkFontStyle::Normal()), 15);
  paint.setColor(SK_ColorWHITE);
  canvas->drawString(shown[0].c_str(), 32, 52, title, paint);
  paint.setColor(SkColorSetRGB(0xBB, 0xBF, 0xC4));
  float y = 88;
  for (size_t i = 1; i < shown.size(); ++i, y += 26)
    canvas->drawString(shown[i].c_str(), 32, y, body, paint);
  frames_->send(*link, engine, kTexture, kWidth, kHeight, std::move(bgra));
  engine::NativeLayerMessage layer;
  const double left = std::max(0, (size->first - kWidth) / 2);
  const double top = std::max(0, (size->second - kHeight) / 2);
  layer.layer = engine::NativeLayer{kTexture,
                                    kTexture,
                                    left,
                                    top,
                                    double(kWidth),
                                    double(kHeight),
                                    {"left", "top"},
                                    double(size->first),
                                    double(size->second)};
  const auto bytes = channels::StandardMessageCodec().encode(engine::encodeNativeLayer(layer));
  link->send(engine::kNativeLayerChannel, bytes.data(), bytes.size(), nullptr);
}

}  // namespace devhost
