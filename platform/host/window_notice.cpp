#include "platform/host/window_notice.h"

#include <QString>
#include <QTimer>
#include <algorithm>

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
// Baselines: the title's first, its next ones, the gap to the body, the
// body's lines, and the room under the last.
constexpr float kTitleTop = 52;
constexpr float kTitleStep = 28;
constexpr float kBodyGap = 36;
constexpr float kBodyStep = 26;
constexpr float kBottom = 36;

// Painted with the board's raster library: the host has no GUI
// application, so Qt's fonts are not there for it. A CJK face also has the
// Latin letters, so one face draws both languages.
const SkFont& titleFont() {
  static const SkFont font(
      SkFontMgr::RefDefault()->legacyMakeTypeface("Noto Sans CJK SC", SkFontStyle::Bold()), 20);
  return font;
}
const SkFont& bodyFont() {
  static const SkFont font(
      SkFontMgr::RefDefault()->legacyMakeTypeface("Noto Sans CJK SC", SkFontStyle::Normal()), 15);
  return font;
}

float widthIn(const SkFont& font, const std::string& text) {
  return font.measureText(text.data(), text.size(), SkTextEncoding::kUTF8);
}

// The bytes of the UTF-8 character that starts at `at`.
size_t charLength(const std::string& text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return std::min(n, text.size() - at);
}

// `line` broken so that each piece fits `width`: after the last blank that
// fits, else (a word or a text without blanks, as Chinese is) after the last
// character that fits; a piece holds one character at least.
std::vector<std::string> broken(const std::string& line, const SkFont& font, float width) {
  std::vector<std::string> pieces;
  std::string rest = line;
  while (!rest.empty() && widthIn(font, rest) > width) {
    size_t fits = 0;  // bytes of the longest prefix that fits
    size_t blank = std::string::npos;
    for (size_t at = 0; at < rest.size();) {
      const size_t next = at + charLength(rest, at);
      if (widthIn(font, rest.substr(0, next)) > width) break;
      if (rest[at] == ' ') blank = at;
      fits = next;
      at = next;
    }
    if (fits == 0) fits = charLength(rest, 0);
    const size_t cut = blank != std::string::npos && blank > 0 && fits < rest.size() ? blank : fits;
    pieces.push_back(rest.substr(0, cut));
    rest = rest.substr(cut);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  }
  if (!rest.empty() || pieces.empty()) pieces.push_back(rest);
  return pieces;
}

}  // namespace

float WindowNotice::titleWidth(const std::string& text) { return widthIn(titleFont(), text); }
float WindowNotice::bodyWidth(const std::string& text) { return widthIn(bodyFont(), text); }

WindowNotice::Card WindowNotice::layOut(const std::vector<std::string>& lines, int windowWidth,
                                        int windowHeight) {
  Card card;
  card.width = std::max(1, std::min(kWidth, windowWidth - 2 * kWindowMargin));
  // A narrow card keeps less room at its sides.
  card.textLeft = card.width < kWidth ? 16 : 32;
  card.textWidth = std::max(1.0f, card.width - 2 * card.textLeft);
  if (lines.empty()) return card;
  card.title = broken(lines[0], titleFont(), card.textWidth);
  for (size_t i = 1; i < lines.size(); ++i)
    for (std::string& piece : broken(lines[i], bodyFont(), card.textWidth))
      card.body.push_back(std::move(piece));
  float last = kTitleTop + kTitleStep * float(card.title.size() - 1);
  if (!card.body.empty()) last += kBodyGap + kBodyStep * float(card.body.size() - 1);
  // The card never leaves the window: what does not fit is cut off. A
  // small window is covered whole, in either language, so none of the
  // page's empty look (an invitation with nobody) shows beside the notice.
  const int room = std::max(1, windowHeight - 2 * kWindowMargin);
  card.height = card.width < kWidth ? room : std::max(1, std::min(int(last + kBottom), room));
  return card;
}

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

std::pair<int, int> WindowNotice::placed(const Card& card, int windowWidth, int windowHeight,
                                         Area area) {
  return {area.left + std::max(0, (windowWidth - area.left - card.width) / 2),
          area.top + std::max(0, (windowHeight - area.top - card.height) / 2)};
}

void WindowNotice::showOver(EngineId engine, Area area) {
  engine_ = engine;
  area_ = area;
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

  const Card card = layOut(shown, size->first - area_.left, size->second - area_.top);
  std::vector<uint8_t> bgra(size_t(card.width) * card.height * 4);
  const sk_sp<SkSurface> surface = SkSurface::MakeRasterDirect(
      SkImageInfo::MakeN32Premul(card.width, card.height), bgra.data(), size_t(card.width) * 4);
  if (!surface) return;
  SkCanvas* canvas = surface->getCanvas();
  canvas->clear(SK_ColorTRANSPARENT);
  SkPaint paint;
  paint.setAntiAlias(true);
  paint.setColor(SkColorSetRGB(0x2B, 0x2D, 0x31));
  canvas->drawRRect(SkRRect::MakeRectXY(SkRect::MakeWH(card.width, card.height), 12, 12), paint);
  paint.setColor(SK_ColorWHITE);
  float y = kTitleTop;
  for (const std::string& line : card.title) {
    canvas->drawString(line.c_str(), card.textLeft, y, titleFont(), paint);
    y += kTitleStep;
  }
  paint.setColor(SkColorSetRGB(0xBB, 0xBF, 0xC4));
  y += kBodyGap - kTitleStep;
  for (const std::string& line : card.body) {
    canvas->drawString(line.c_str(), card.textLeft, y, bodyFont(), paint);
    y += kBodyStep;
  }
  frames_->send(*link, engine, kTexture, card.width, card.height, std::move(bgra));
  engine::NativeLayerMessage layer;
  const auto [left, top] = placed(card, size->first, size->second, area_);
  layer.layer = engine::NativeLayer{kTexture,
                                    kTexture,
                                    double(left),
                                    double(top),
                                    double(card.width),
                                    double(card.height),
                                    {"left", "top"},
                                    double(size->first),
                                    double(size->second)};
  const auto bytes = channels::StandardMessageCodec().encode(engine::encodeNativeLayer(layer));
  link->send(engine::kNativeLayerChannel, bytes.data(), bytes.size(), nullptr);
}

}  // namespace devhost
