/*
 * Draws the AI notes of each engine as a picture laid over its window. Requests from
 * NotePanelEvents open, close or fill the notes, and a switch to another right-hand panel hides
 * them; both change the engine's Notes and then call draw, which paints the text from lines and
 * hands the pixels to the host layer. Minutes and retry timers answer later, so they look the
 * engine up again: its entry goes when the engine does.
 */
#include "platform/host/note_panel_picture.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/gfx/geom/sk_rrect.h"
#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_surface.h"
#include "platform/gfx/text/sk_font.h"
#include "platform/gfx/text/sk_font_mgr.h"
#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/host_layer.h"
#include "platform/host/texture_frame_pacer.h"
#include "platform/host/tool_bar_events.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;

// A frame still on its way is followed by the newest once it is answered.
constexpr int kRetryMs = 50;
constexpr int kHeadHeight = 56;
// A card is 44 high, which leaves a gap of 8 to the next row.
constexpr int kRowHeight = 52;

// A missing key, another type or a value that is no object all give an empty text, so callers test
// for empty alone.
std::string textAt(const Json& json, const char* key) {
  const auto it = json.find(key);
  return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flagAt(const Json& json, const char* key) {
  const auto it = json.find(key);
  return it != json.end() && it->is_boolean() && it->get<bool>();
}

// The pointer leads into `json` and is valid only as long as that lives; null when there is no
// such list.
const Json* listAt(const Json& json, const char* key) {
  const auto it = json.is_object() ? json.find(key) : json.end();
  return it != json.end() && it->is_array() ? &*it : nullptr;
}

// The decimal text of an integer id, empty for anything else.
std::string idText(const Json& json, const char* key) {
  // The number 12 gives "12"; 12.0 and the text "12" give an empty text.
  const auto it = json.find(key);
  return it != json.end() && it->is_number_integer() ? std::to_string(it->get<int64_t>())
                                                     : std::string();
}

// The text of the to-do or key point `place` names in the minutes' segments:
// a to-do by its segment and content id, a point by its content id alone.
std::string listedText(const Json& minutes, const Json& place) {
  const std::string type = textAt(place, "type");
  // A point names its id as text, a to-do as a number; both become text to compare with the
  // numeric ids in the minutes. A point with "12" finds the value whose id is 12.
  const std::string id = type == "point" ? textAt(place, "id") : idText(place, "aigc_content_id");
  const Json* segments = listAt(minutes, "aigc_list");
  // An empty id has to stop here: idText is also empty for a value without an id, so the two would
  // match.
  if (!segments || id.empty()) return {};
  for (const Json& segment : *segments) {
    if (!segment.is_object()) continue;
    if (type == "todo" && (textAt(segment, "aigc_id") != textAt(place, "aigcId") ||
                           textAt(segment, "segment_id") != textAt(place, "segmentId")))
      continue;
    const Json* content = listAt(segment, "content");
    if (!content) continue;
    for (const Json& element : *content) {
      if (!element.is_object() || textAt(element, "type") != type) continue;
      const Json* values = listAt(element, "value");
      if (!values) continue;
      for (const Json& value : *values)
        if (value.is_object() && idText(value, "id") == id) return textAt(value, "text");
    }
  }
  return {};
}

}  // namespace

// What is remembered for one engine. `shown` is what the window asked for, `layerShown` whether a
// layer is up; draw brings the second in line with the first.
struct NotePanelPicture::Notes {
  bool en = false;
  bool shown = false;
  // Located items by key (type and number or segment), newest first.
  std::vector<std::pair<std::string, std::string>> items;
  // When each screenshot the window told of was taken, by its number.
  std::map<std::string, int64_t> shotTimes;
  // True while a retry timer is pending, so that there is at most one for each engine.
  bool retrying = false;
  bool layerShown = false;
};

NotePanelPicture::NotePanelPicture(DevHost& host, NotePanelEvents& events, ToolBarEvents* layout,
                                   MinutesReader minutes)
    : host_(host), minutes_(std::move(minutes)), frames_(std::make_unique<TextureFramePacer>()) {
  // Takes the single observer place of `events`, replacing an earlier observer.
  events.setObserver([this](const NotePanelEvents::Request& r) { request(r); });
  if (layout)
    layout->addLayoutSwitchListener(
        [this](EngineId engine, const std::string& params) { layoutSwitched(engine, params); });
  QObject::connect(&host, &DevHost::engineGone, this,
                   [this](qint64 engine, const QString&) { notes_.erase(engine); });
}

// Defined here, where Notes is a complete type, as destroying the entries needs it.
NotePanelPicture::~NotePanelPicture() = default;

void NotePanelPicture::request(const NotePanelEvents::Request& r) {
  const bool opens = r.event == "conf_open_note" || r.event == "conf_open_note_and_locate";
  if (!opens && r.event != "conf_notify_note_aigc_add") return;
  // Parsed without exceptions: malformed text gives a discarded value, which is no object and is
  // dropped below.
  const Json params = Json::parse(r.params, nullptr, false);
  if (!params.is_object() || flagAt(params, "openWindow")) return;
  auto& slot = notes_[r.engine];
  if (!slot) {
    slot = std::make_unique<Notes>();
    const EngineLink* link = host_.engine(r.engine);
    // "en" and "en-US" give English; any other language, or no link, gives Chinese.
    slot->en = link && link->info().lang.rfind("en", 0) == 0;
  }
  Notes& notes = *slot;
  if (!opens) {
    // A new-item notice only stores the time, for use when that screenshot is located; nothing is
    // drawn.
    const auto taken = params.find("screenshotTime");
    const std::string number = textAt(params, "aigcScreenshotNo");
    if (!number.empty() && taken != params.end() && taken->is_number_integer())
      notes.shotTimes[number] = taken->get<int64_t>();
    return;
  }
  // Kept so that a request that closes the notes still reaches draw, which then removes the layer.
  const bool wasShown = notes.shown;
  notes.shown = flagAt(params, "show");
  const auto place = params.find("aigcModel");
  if (r.event == "conf_open_note_and_locate" && place != params.end() && place->is_object()) {
    auto t = [&notes](const char* english, const char* chinese) {
      return std::string(notes.en ? english : chinese);
    };
    const std::string type = textAt(*place, "type");
    const std::string id = textAt(*place, "id");
    if (type == "screenShot" && !id.empty()) {
      std::string text = t("Screenshot ", "截图 ") + id;
      // When it was taken, as the meeting's clock on the wall shows it.
      const auto taken = notes.shotTimes.find(id);
      if (taken != notes.shotTimes.end())
        text += " · " + QDateTime::fromMSecsSinceEpoch(taken->second)
                            .toString(QStringLiteral("HH:mm:ss"))
                            .toStdString();
      locate(r.engine, type + ":" + id, std::move(text));
    } else if (type == "midwaySummary") {
      locate(r.engine, type + ":" + id, t("What was discussed before you joined", "加入前的讨论"));
    } else if ((type == "todo" || type == "point") && minutes_) {
      // The minutes may arrive after this object is gone, hence the QPointer, and after this call
      // has returned, hence the copies of engine, key and descriptor.
      QPointer<NotePanelPicture> self(this);
      const EngineId engine = r.engine;
      // The whole descriptor is the key, since a to-do's content id counts only within its
      // segment.
      std::string key = type + ":" + place->dump();
      minutes_(engine, [self, engine, key, descriptor = *place](const Json& minutes) {
        if (!self || !self->locate(engine, key, listedText(minutes, descriptor))) return;
        // The entry exists, as locate has just found it, but the notes may have been closed while
        // the minutes were on their way.
        if (self->notes_.at(engine)->shown) self->draw(engine);
      });
    }
  }
  if (notes.shown || wasShown) draw(r.engine);
}

// Puts an item on top and drops its older entry: with A, B, C listed, locating C gives C, A, B.
// Past kMaxItems the oldest go. False, with nothing changed, for an unknown engine or an empty
// text, which is how an item not found in the minutes is left out.
bool NotePanelPicture::locate(EngineId engine, std::string key, std::string text) {
  const auto found = notes_.find(engine);
  if (found == notes_.end() || text.empty()) return false;
  auto& items = found->second->items;
  items.erase(std::remove_if(items.begin(), items.end(),
                             [&key](const auto& item) { return item.first == key; }),
              items.end());
  items.insert(items.begin(), {std::move(key), std::move(text)});
  if (items.size() > kMaxItems) items.resize(kMaxItems);
  return true;
}

// Hides the notes when another panel is selected. Parameters without an integer "rightPanelSel"
// change nothing.
void NotePanelPicture::layoutSwitched(EngineId engine, const std::string& params) {
  const auto found = notes_.find(engine);
  if (found == notes_.end() || !found->second->shown) return;
  const Json layout = Json::parse(params, nullptr, false);
  const auto panel = layout.is_object() ? layout.find("rightPanelSel") : layout.end();
  if (panel == layout.end() || !panel->is_number_integer() || panel->get<int64_t>() == kNotesPanel)
    return;
  // The items stay, so opening the notes again lists them as before.
  found->second->shown = false;
  draw(engine);
}

// Empty means hidden. Shown notes give at least two lines, the title and an item or the hint, and
// draw relies on the title being first.
std::vector<std::string> NotePanelPicture::lines(EngineId engine) const {
  const auto found = notes_.find(engine);
  if (found == notes_.end() || !found->second->shown) return {};
  const Notes& notes = *found->second;
  auto t = [&notes](const char* english, const char* chinese) {
    return std::string(notes.en ? english : chinese);
  };
  std::vector<std::string> out{t("AI Notes", "AI笔记")};
  for (const auto& item : notes.items) out.push_back(item.second);
  if (notes.items.empty())
    out.push_back(t("Nothing noted yet: screenshots and the AI minutes you open show here",
                    "暂无笔记：截图和打开的AI纪要会显示在这里"));
  return out;
}

size_t NotePanelPicture::located(EngineId engine) const {
  const auto found = notes_.find(engine);
  return found == notes_.end() || !found->second->shown ? 0 : found->second->items.size();
}

// Brings the layer in line with the notes as they are now, so it may be called after any change.
// Without a connected engine it does nothing.
void NotePanelPicture::draw(EngineId engine) {
  const auto found = notes_.find(engine);
  if (found == notes_.end()) return;
  Notes& notes = *found->second;
  EngineLink* link = host_.engine(engine);
  if (!link || !link->isConnected()) return;
  const std::vector<std::string> shown = lines(engine);
  if (shown.empty()) {
    if (notes.layerShown) removeHostLayer(*link, kTexture);
    notes.layerShown = false;
    return;
  }
  if (!frames_->ready(engine, kTexture)) {
    if (notes.retrying) return;
    // Changes made while waiting need no timer of their own: the retry draws whatever the notes
    // hold by then.
    notes.retrying = true;
    QTimer::singleShot(kRetryMs, this, [this, engine] {
      const auto again = notes_.find(engine);
      if (again == notes_.end()) return;
      // Cleared before drawing, so that draw can set a new timer if the frame is still not
      // answered.
      again->second->retrying = false;
      draw(engine);
    });
    return;
  }
  // The title is not a row, hence the minus one. With three items there are four lines: 56 + 3 *
  // 52 + 8 = 220.
  const int height = kHeadHeight + kRowHeight * static_cast<int>(shown.size() - 1) + 8;
  // Painted with the board's raster library: the host has no GUI
  // application, so Qt's fonts are not there for it.
  std::vector<uint8_t> bgra(size_t{kWidth} * height * 4);
  // The surface paints straight into `bgra`, with rows of kWidth * 4 bytes and no padding, so the
  // buffer must not move until painting is done.
  const sk_sp<SkSurface> surface = SkSurface::MakeRasterDirect(
      SkImageInfo::MakeN32Premul(kWidth, height), bgra.data(), kWidth * 4);
  if (!surface) return;
  SkCanvas* canvas = surface->getCanvas();
  // The column's own dark grey, so that the notes continue it.
  canvas->clear(SkColorSetRGB(0x2B, 0x2B, 0x2E));
  // A CJK face also has the Latin letters, so one face draws both languages.
  const sk_sp<SkFontMgr> fonts = SkFontMgr::RefDefault();
  const SkFont title(fonts->legacyMakeTypeface("Noto Sans CJK SC", SkFontStyle::Bold()), 16);
  const SkFont body(fonts->legacyMakeTypeface("Noto Sans CJK SC", SkFontStyle::Normal()), 13);
  SkPaint white;
  white.setAntiAlias(true);
  white.setColor(SK_ColorWHITE);
  SkPaint card;
  card.setAntiAlias(true);
  card.setColor(SkColorSetRGB(0x3A, 0x3B, 0x40));
  SkPaint newest;
  newest.setAntiAlias(true);
  newest.setStyle(SkPaint::kStroke_Style);
  newest.setStrokeWidth(1.5f);
  newest.setColor(SkColorSetRGB(0x33, 0x77, 0xFF));
  canvas->drawString(shown.front().c_str(), 20, 36, title, white);
  float y = kHeadHeight;
  // Starts at 1, as the title at 0 is already drawn.
  for (size_t i = 1; i < shown.size(); ++i) {
    const SkRRect box = SkRRect::MakeRectXY(SkRect::MakeXYWH(16, y, kWidth - 32, 44), 6, 6);
    canvas->drawRRect(box, card);
    // The item the window located last.
    if (i == 1 && !notes.items.empty()) canvas->drawRRect(box, newest);
    canvas->save();
    // Long text is cut 12 pixels before the card's right edge, matching the 12 on its left: the
    // card ends at kWidth - 16, the clip at kWidth - 28. Save and restore keep the clip from
    // narrowing the next row.
    canvas->clipRect(SkRect::MakeXYWH(16, y, kWidth - 44, 44));
    canvas->drawString(shown[i].c_str(), 28, y + 27, body, white);
    canvas->restore();
    y += kRowHeight;
  }
  // The pixels are given away here, so nothing may be painted after it. `layerShown` is set only
  // on success; a failed call leaves it as it was.
  if (showHostLayer(*link, engine, *frames_,
                    engine::NativeLayer{kTexture, kTexture, 0, kTop, kWidth,
                                        static_cast<double>(height), {"right", "top"}, kWidth,
                                        static_cast<double>(height)},
                    std::move(bgra)))
    notes.layerShown = true;
}

}  // namespace devhost
