/*
 * Paints a page for a shared document and lays it over an engine's window. heard keeps the latest
 * show flag, document and sharer per engine, then calls draw, which takes the layer away, waits
 * until the pacer is ready, or paints the page and sends it. Pixels and placement go out
 * separately, on the engine's link. The page's wording comes from lines, in the language of the
 * window.
 */
#include "platform/host/lum_share_web_view.h"

#include <QByteArray>
#include <QTimer>
#include <nlohmann/json.hpp>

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

namespace devhost {
namespace {

using Json = nlohmann::json;

// A frame still on its way is followed by the newest once it is answered.
constexpr int kRetryMs = 50;
// The view keeps a page of at least this size, however small the window.
constexpr int kMinWidth = 320;
constexpr int kMinHeight = 240;

Json parsed(const std::string& text) {
  // With exceptions off, bad text gives a discarded value. That, an array or a scalar becomes an
  // empty object, so callers can use find and value.
  Json json = Json::parse(text, nullptr, false);
  return json.is_object() ? json : Json::object();
}

}  // namespace

// What the window asked for and what its engine was last told are kept apart: shown is the
// request, layerPlaced the layer sent.
struct LumShareWebView::View {
  bool shown = false;
  bool layerPlaced = false;
  bool retrying = false;
  std::string documentId, address;
  int64_t sharer = 0;
};

LumShareWebView::LumShareWebView(DevHost& host, SizeOf sizeOf, NameOf nameOf)
    : host_(host),
      sizeOf_(std::move(sizeOf)),
      nameOf_(std::move(nameOf)),
      frames_(std::make_unique<TextureFramePacer>()) {
  QObject::connect(&host, &DevHost::engineGone, this,
                   [this](qint64 engine, const QString&) { views_.erase(engine); });
}

// Defined here because View and the pacer are incomplete types in the header.
LumShareWebView::~LumShareWebView() = default;

void LumShareWebView::heard(const KeptEvent& message) {
  const Json params = parsed(message.params);
  if (message.event == "show_lumshare_webview") {
    const auto show = params.find("lumshare_webview_show");
    if (show == params.end() || !show->is_boolean()) return;
    auto& view = views_[message.engine];
    if (!view) view = std::make_unique<View>();
    if (view->shown == show->get<bool>()) return;
    view->shown = show->get<bool>();
  } else if (message.event == "update_share_status") {
    if (params.value("action", Json()) != "start_lum_share") return;
    auto& view = views_[message.engine];
    if (!view) view = std::make_unique<View>();
    const Json data = params.value("base64ShareData", Json());
    if (data.is_string()) {
      // "token|document id|address"; the token is the service's, not shown.
      const std::string text =
          QByteArray::fromBase64(QByteArray::fromStdString(data.get<std::string>())).toStdString();
      // "t|d7|addr" has its bars at 1 and 4, giving the id "d7" and the address "addr". With fewer
      // than two bars the earlier values stay.
      const size_t first = text.find('|');
      // Without this test npos + 1 would wrap to 0 and search from the start.
      const size_t second = first == std::string::npos ? first : text.find('|', first + 1);
      if (second != std::string::npos) {
        view->documentId = text.substr(first + 1, second - first - 1);
        view->address = text.substr(second + 1);
      }
    }
    const Json sharer = params.value("shareUid", Json());
    if (sharer.is_number_integer()) view->sharer = sharer.get<int64_t>();
  } else {
    return;
  }
  draw(message.engine);
}

std::vector<std::string> LumShareWebView::lines(EngineId engine) const {
  const auto found = views_.find(engine);
  if (found == views_.end() || !found->second->shown) return {};
  const View& v = *found->second;
  const EngineLink* link = host_.engine(engine);
  // A prefix test: "en" and "en_US" both count as English; another language, or no link, gives
  // Chinese.
  const bool en = link && link->info().lang.rfind("en", 0) == 0;
  auto t = [en](const std::string& english, const std::string& chinese) {
    return en ? english : chinese;
  };
  std::vector<std::string> out;
  // Two entries are pushed whatever is known, and draw reads both by index; the third depends on a
  // sharer with a name.
  out.push_back(v.address.empty() ? t("Opening the shared document…", "正在打开共享的文档…")
                                  : v.address);
  out.push_back(t("Knowledge base document", "知识库文档") +
                (v.documentId.empty() ? "" : " " + v.documentId));
  const std::string name = v.sharer && nameOf_ ? nameOf_(v.sharer) : std::string();
  if (!name.empty()) out.push_back(t("Shared by " + name, name + " 正在共享此文档"));
  return out;
}

void LumShareWebView::draw(EngineId engine) {
  const auto found = views_.find(engine);
  if (found == views_.end()) return;
  View& v = *found->second;
  EngineLink* link = host_.engine(engine);
  if (!link || !link->isConnected()) return;
  if (!v.shown) {
    // Without a placed layer there is nothing to remove. Hiding is handled ahead of the pacer's
    // check, so it does not wait for a frame.
    if (!v.layerPlaced) return;
    v.layerPlaced = false;
    engine::NativeLayerMessage gone;
    gone.layer.id = kTexture;
    gone.remove = true;
    const auto bytes = channels::StandardMessageCodec().encode(engine::encodeNativeLayer(gone));
    link->send(engine::kNativeLayerChannel, bytes.data(), bytes.size(), nullptr);
    return;
  }
  if (!frames_->ready(engine, kTexture)) {
    // One timer per view is enough: when it fires, draw reads the newest state.
    if (v.retrying) return;
    v.retrying = true;
    QTimer::singleShot(kRetryMs, this, [this, engine] {
      const auto again = views_.find(engine);
      if (again == views_.end()) return;
      again->second->retrying = false;
      draw(engine);
    });
    return;
  }
  const auto size = sizeOf_ ? sizeOf_(engine) : std::nullopt;
  if (!size) return;
  // A window of 1280 by 800 leaves 948 by 676; one 600 wide would leave 268 and gets 320.
  const int width = std::max(size->first - kRightPanel, kMinWidth);
  const int height = std::max(size->second - kTop - kBottom, kMinHeight);

  // Painted with the board's raster library: the host has no GUI
  // application, so Qt's fonts are not there for it.
  std::vector<uint8_t> bgra(size_t(width) * size_t(height) * 4);
  // The surface paints straight into bgra, so the vector must not be resized or moved before the
  // last drawing call.
  const sk_sp<SkSurface> surface = SkSurface::MakeRasterDirect(
      SkImageInfo::MakeN32Premul(width, height), bgra.data(), size_t(width) * 4);
  if (!surface) return;
  SkCanvas* canvas = surface->getCanvas();
  canvas->clear(SK_ColorWHITE);
  const sk_sp<SkFontMgr> fonts = SkFontMgr::RefDefault();
  // A CJK face also has the Latin letters, so one face draws both languages.
  const SkFont small(fonts->legacyMakeTypeface("Noto Sans CJK SC", SkFontStyle::Normal()), 14);
  const SkFont title(fonts->legacyMakeTypeface("Noto Sans CJK SC", SkFontStyle::Bold()), 24);
  const SkFont body(fonts->legacyMakeTypeface("Noto Sans CJK SC", SkFontStyle::Normal()), 15);
  SkPaint paint;
  paint.setAntiAlias(true);
  const std::vector<std::string> shown = lines(engine);

  // The address line of the page.
  paint.setColor(SkColorSetRGB(0xF2, 0xF3, 0xF5));
  canvas->drawRect(SkRect::MakeXYWH(0, 0, width, 40), paint);
  paint.setColor(SkColorSetRGB(0x64, 0x6A, 0x73));
  canvas->drawString(shown[0].c_str(), 20, 26, small, paint);
  // The document: its title, who shares it, and its text as the page lays
  // it out (the dev host does not fetch the document itself).
  const float margin = std::max(40.0f, (width - 760) / 2.0f);
  paint.setColor(SkColorSetRGB(0x1F, 0x23, 0x29));
  canvas->drawString(shown[1].c_str(), margin, 92, title, paint);
  float y = 124;
  if (shown.size() > 2) {
    paint.setColor(SkColorSetRGB(0x8F, 0x95, 0x9E));
    canvas->drawString(shown[2].c_str(), margin, y, body, paint);
    y += 30;
  }
  paint.setColor(SkColorSetRGB(0xE5, 0xE6, 0xEB));
  // At width 948 the margin is 94 and the column 760; below 840 the margin stays at 40 and the
  // column narrows.
  const float column = width - 2 * margin;
  // Fractions of the column, one for each bar drawn in place of a text line; 0 leaves a gap
  // between paragraphs.
  const float widths[] = {1.0f, 0.94f, 0.97f, 0.62f, 0.0f, 1.0f, 0.9f, 0.96f, 0.4f};
  for (const float part : widths) {
    y += 28;
    // Keeps 20 pixels free at the bottom: at height 240 without a sharer, bars go at 152, 180 and
    // 208, and 236 ends the loop.
    if (y + 12 > height - 20) break;
    if (part > 0)
      canvas->drawRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(margin, y, column * part, 12), 6, 6),
                        paint);
  }
  // The frame goes out ahead of the layer that names its texture.
  frames_->send(*link, engine, kTexture, width, height, std::move(bgra));
  engine::NativeLayerMessage layer;
  // One number is both layer id and texture id, and the removal uses it too. The last two values
  // are the window's real size, not the size raised to the minimum.
  layer.layer = engine::NativeLayer{kTexture,
                                    kTexture,
                                    0,
                                    kTop,
                                    double(width),
                                    double(height),
                                    {"left", "top"},
                                    double(size->first),
                                    double(size->second)};
  const auto bytes = channels::StandardMessageCodec().encode(engine::encodeNativeLayer(layer));
  link->send(engine::kNativeLayerChannel, bytes.data(), bytes.size(), nullptr);
  v.layerPlaced = true;
}

}  // namespace devhost
