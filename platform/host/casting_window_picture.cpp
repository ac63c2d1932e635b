/*
 * Turns the commands exchanged over a casting page into a painted list of status lines. Commands
 * from both sides and the driver's answer update one state record per engine, which may exist
 * before its window is shown. Showing the window does the first draw, and later changes draw again
 * from the whole record. A draw waits by timer while the previous frame is unanswered. The picture
 * is held before the first draw and released once a painting has been taken.
 */
#include "platform/host/casting_window_picture.h"

#include <QString>
#include <QTimer>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/engine/native_layer.h"
#include "platform/gfx/geom/sk_rrect.h"
#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_surface.h"
#include "platform/gfx/text/sk_font.h"
#include "platform/gfx/text/sk_font_mgr.h"
#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/held_windows.h"
#include "platform/host/host_layer.h"
#include "platform/host/texture_frame_pacer.h"
#include "platform/host/window_events.h"
#include "platform/host/wireless_window_events.h"

namespace devhost {
namespace {

using Json = nlohmann::json;

// A frame still on its way is followed by the newest once it is answered.
constexpr int kRetryMs = 50;

// With exceptions off, broken text parses to a discarded value, which is no object, so it ends as
// {} just like a bare array or number. Callers can look up keys without checking the shape first.
Json parsed(const std::string& data) {
  Json json = Json::parse(data, nullptr, false);
  return json.is_object() ? json : Json::object();
}

std::string textAt(const Json& json, const char* key) {
  const auto it = json.find(key);
  return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// What a box's input event did, in words a user reads, by its type; the
// event's own name is the box's wording, never shown.
struct InputKind {
  const char* type;
  const char* en;
  const char* zh;
};
constexpr InputKind kInputKinds[] = {
    {"mouse_move", "pointer moved", "移动指针"},   {"mouse_down", "button pressed", "按下鼠标键"},
    {"mouse_up", "button released", "松开鼠标键"}, {"mouse_wheel", "scrolled", "滚动"},
    {"key_down", "key pressed", "按下按键"},       {"key_up", "key released", "松开按键"},
    {"touch_down", "screen touched", "触摸屏幕"},  {"touch_move", "touch moved", "滑动"},
    {"touch_up", "touch ended", "结束触摸"},
};

std::string inputDescription(const std::string& type, bool en) {
  for (const InputKind& kind : kInputKinds)
    if (type == kind.type) return en ? kind.en : kind.zh;
  return en ? "other input" : "其他操作";
}

}  // namespace

struct CastingWindowPicture::Window {
  bool en = false;
  // The box cast to: the room the host asked for, its code, and whether the
  // page reported the cast started (none while connecting).
  std::string room, code;
  // Read together with casting: neither set is idle, asked without a result is connecting, and a
  // result of true or false is casting or a failed start.
  bool asked = false;
  std::optional<bool> casting;
  // Added boxes by code: their last status (0 while they show the cast).
  std::map<std::string, int64_t> added;
  std::string askingForInput;
  bool inputAllowed = false;
  int inputEvents = 0;
  std::string lastInput;
  // The sound driver: "" before the host asked, "asked", or the install's
  // answer (1 installed now, 2 failed, 3 installed already).
  std::string driver;
  // Set by the first draw. Before that, commands only collect state, and lines and viewNames stay
  // empty.
  bool drawnOnce = false;
  bool retrying = false;
  // The window's picture waits until its first painting has reached it.
  bool heldForPainting = false;
};

CastingWindowPicture::CastingWindowPicture(DevHost& host, WindowEvents& windows,
                                           WirelessWindowEvents& events)
    : host_(host), frames_(std::make_unique<TextureFramePacer>()) {
  events.onCommand = [this](EngineId engine, bool fromHost, const std::string& cmd,
                            const std::string& data) { command(engine, fromHost, cmd, data); };
  events.onAnswer = [this](EngineId engine, const std::string& cmd, const std::string& answer) {
    if (cmd != "install_audio_drive") return;
    auto& window = windows_[engine];
    if (!window) window = std::make_unique<Window>();
    // A broken answer, or one without a whole-number status, becomes "none" and is drawn as no
    // answer; a status of 3 is kept as "3".
    const Json status = parsed(answer).value("status", Json());
    window->driver = status.is_number_integer() ? std::to_string(status.get<int64_t>()) : "none";
    if (window->drawnOnce) draw(engine);
  };
  QObject::connect(&windows, &WindowEvents::windowShown, this,
                   [this](qint64 engine, const QString& page) {
                     if (page.section('?', 0, 0) != QString::fromLatin1(kPage)) return;
                     auto& window = windows_[engine];
                     if (!window) window = std::make_unique<Window>();
                     const EngineLink* link = host_.engine(engine);
                     // A prefix test: en and en-US give English, while zh, or an engine without a
                     // link, gives Chinese.
                     window->en = link && link->info().lang.rfind("en", 0) == 0;
                     // The flag keeps a window shown again during its hold from being held twice.
                     // The hold comes before draw, since draw may already lead to the release.
                     if (!window->heldForPainting) {
                       window->heldForPainting = true;
                       hold(host_, engine);
                     }
                     draw(engine);
                   });
  QObject::connect(&host, &DevHost::engineGone, this,
                   [this](qint64 engine, const QString&) { windows_.erase(engine); });
}

// Defined here because Window and the pacer are incomplete types in the header, where their
// unique_ptr could not delete them.
CastingWindowPicture::~CastingWindowPicture() = default;

void CastingWindowPicture::command(EngineId engine, bool fromHost, const std::string& cmd,
                                   const std::string& data) {
  auto& window = windows_[engine];
  if (!window) window = std::make_unique<Window>();
  Window& w = *window;
  const Json d = parsed(data);
  // A new attempt forgets the last result, or the old outcome would stay on screen in place of the
  // connecting line.
  if (fromHost && cmd == "start_connect") {
    w.asked = true;
    w.casting.reset();
    w.room = textAt(d, "main_meeting_name");
    w.code = textAt(d, "cast_code");
  } else if (fromHost && cmd == "agree_uibc") {
    w.inputAllowed = true;
  } else if (fromHost && cmd == "install_audio_drive") {
    w.driver = "asked";
  } else if (!fromHost && cmd == "start_connect") {
    // The same command name from the page carries the outcome. Without a code key it counts as
    // failed; the host's cast code stays unless the page names another.
    w.casting = d.value("code", false);
    if (const std::string code = textAt(d, "cast_code"); !code.empty()) w.code = code;
  } else if (!fromHost && cmd == "device_status_change") {
    const std::string code = textAt(d, "cast_code");
    const auto status = d.find("status");
    if (!code.empty() && status != d.end() && status->is_number_integer())
      w.added[code] = status->get<int64_t>();
  } else if (!fromHost && cmd == "show_ask_uibc") {
    w.askingForInput = textAt(d, "castName");
  } else if (!fromHost && cmd == "generic_event") {
    ++w.inputEvents;
    w.lastInput = textAt(d, "type");
  } else if (!fromHost && (cmd == "stop_connect" || cmd == "exit_connect")) {
    // Back to a fresh state, except for what outlives a cast. Without drawnOnce the ended cast
    // would not be redrawn, and without heldForPainting a hold still in force would not be
    // released.
    Window stopped;
    stopped.en = w.en;
    stopped.drawnOnce = w.drawnOnce;
    stopped.driver = w.driver;
    stopped.heldForPainting = w.heldForPainting;
    w = stopped;
  } else {
    return;
  }
  if (w.drawnOnce) draw(engine);
}

std::vector<std::string> CastingWindowPicture::lines(EngineId engine) const {
  return shown(engine).lines;
}

std::vector<std::string> CastingWindowPicture::viewNames(EngineId engine) const {
  return shown(engine).views;
}

// There is one view fewer than lines, since the title has none: lines[i + 1] belongs to views[i].
// The line helper adds to both lists at once, which keeps them in step.
CastingWindowPicture::Shown CastingWindowPicture::shown(EngineId engine) const {
  const auto found = windows_.find(engine);
  if (found == windows_.end() || !found->second->drawnOnce) return {};
  const Window& w = *found->second;
  auto t = [&w](const std::string& en, const std::string& zh) { return w.en ? en : zh; };
  Shown out{{t("Wireless casting", "无线投屏")}, {}};
  const auto line = [&out](std::string text, const char* view) {
    out.lines.push_back(std::move(text));
    out.views.push_back(view);
  };
  // Room Blue with code 123 gives "Blue (123)", the room alone "Blue", the code alone "123".
  const std::string box = w.room.empty() ? w.code : w.room + (w.code.empty() ? "" : " (" + w.code + ")");
  if (!w.asked && !w.casting) {
    line(t("Not casting", "未在投屏"), kNotCastingView);
  } else if (!w.casting) {
    line(t("Connecting to ", "正在连接 ") + box + "…", kConnectingView);
  } else if (*w.casting) {
    line(t("Casting to ", "正在投屏到 ") + box, kCastingView);
  } else {
    line(t("Could not cast to ", "未能投屏到 ") + box, kCastFailedView);
  }
  for (const auto& [code, status] : w.added) {
    if (status == 0)
      line(t("Screen ", "屏幕 ") + code + t(" shows the cast too", " 也在显示投屏"),
           kScreenAddedView);
    else
      line(t("Screen ", "屏幕 ") + code + t(" left the cast (", " 已离开投屏（") +
               std::to_string(status) + t(")", "）"),
           kScreenLeftView);
  }
  // Once permission is given, the request line gives way to the allowed line, which names the cast
  // box if no box had asked by name.
  if (!w.askingForInput.empty() && !w.inputAllowed)
    line(w.askingForInput + t(" asks to control this computer", " 请求控制这台电脑"),
         kInputAskedView);
  if (w.inputAllowed)
    line(t("Remote input allowed for ", "已允许远程操作：") +
             (w.askingForInput.empty() ? box : w.askingForInput),
         kInputAllowedView);
  if (w.inputEvents > 0)
    line(t("Input from the screen: ", "来自屏幕的操作：") + std::to_string(w.inputEvents) +
             t(", last: ", "，最近：") + inputDescription(w.lastInput, w.en),
         kInputReceivedView);
  // Statuses 1 and 3 are successes. Another non-empty value is a failure with its code in
  // brackets, so 2 ends as "(2)"; an empty value adds no line.
  if (w.driver == "asked") {
    line(t("Installing the sound driver for casting…", "正在安装投屏声音驱动…"),
         kDriverInstallingView);
  } else if (w.driver == "1" || w.driver == "3") {
    line(t("The sound driver for casting is installed", "投屏声音驱动已安装") +
             (w.driver == "3" ? t(" (it was already)", "（此前已安装）") : ""),
         kDriverInstalledView);
  } else if (!w.driver.empty()) {
    line(t("The sound driver for casting could not be installed (", "投屏声音驱动安装失败（") +
             (w.driver == "none" ? t("no answer", "无应答") : w.driver) + t(")", "）"),
         kDriverFailedView);
  }
  return out;
}

void CastingWindowPicture::draw(EngineId engine) {
  const auto found = windows_.find(engine);
  if (found == windows_.end()) return;
  Window& w = *found->second;
  // Set even when there is no connected link below, so that the lines can be read and later
  // commands try to draw again.
  w.drawnOnce = true;
  EngineLink* link = host_.engine(engine);
  if (!link || !link->isConnected()) return;
  if (!frames_->ready(engine, kTexture)) {
    // The waiting timer will draw the state as it is then, so this change is not lost.
    if (w.retrying) return;
    w.retrying = true;
    QTimer::singleShot(kRetryMs, this, [this, engine] {
      // Looked up again, as the window may have gone during the wait. The flag is cleared before
      // drawing so that a still unanswered frame can start the next timer.
      const auto again = windows_.find(engine);
      if (again == windows_.end()) return;
      again->second->retrying = false;
      draw(engine);
    });
    return;
  }
  // Painted with the board's raster library: the host has no GUI
  // application, so Qt's fonts are not there for it.
  std::vector<uint8_t> bgra(size_t{kWidth} * kHeight * 4);
  // The surface draws straight into bgra, at 1024 * 4 = 4096 bytes a row, so the buffer may be
  // moved on only after the last drawing call.
  const sk_sp<SkSurface> surface =
      SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(kWidth, kHeight), bgra.data(), kWidth * 4);
  if (!surface) return;
  SkCanvas* canvas = surface->getCanvas();
  canvas->clear(SkColorSetRGB(0xF5, 0xF6, 0xF7));
  // A CJK face also has the Latin letters, so one face draws both languages.
  const sk_sp<SkFontMgr> fonts = SkFontMgr::RefDefault();
  const SkFont title(fonts->legacyMakeTypeface("Noto Sans CJK SC", SkFontStyle::Bold()), 22);
  const SkFont body(fonts->legacyMakeTypeface("Noto Sans CJK SC", SkFontStyle::Normal()), 16);
  SkPaint text;
  text.setAntiAlias(true);
  text.setColor(SkColorSetRGB(0x1F, 0x23, 0x29));
  SkPaint card;
  card.setAntiAlias(true);
  card.setColor(SK_ColorWHITE);
  Shown now = shown(engine);
  // Each name once, as many as a placement may carry.
  std::vector<std::string> views;
  // Two added boxes that both show the cast give two lines but one CastingWindowScreenAdded.
  for (std::string& view : now.views)
    if (views.size() < engine::kMaxNativeLayerNames &&
        std::find(views.begin(), views.end(), view) == views.end())
      views.push_back(std::move(view));
  canvas->drawString(now.lines.front().c_str(), 40, 72, title, text);
  float y = 104;
  // Starts after the title. Cards are 48 high with a gap of 12, so their tops are at 104, 164, 224
  // and so on, with the text baseline 30 below each top.
  for (size_t i = 1; i < now.lines.size(); ++i) {
    canvas->drawRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(40, y, kWidth - 80, 48), 8, 8), card);
    canvas->drawString(now.lines[i].c_str(), 60, y + 30, body, text);
    y += 60;
  }
  engine::NativeLayer layer{kTexture, kTexture, 0, 0, kWidth, kHeight, {"left", "top"}, kWidth,
                            kHeight};
  layer.names = std::move(views);
  // If sending fails the hold stays, and a later draw that is sent takes up the release.
  const bool sent = showHostLayer(*link, engine, *frames_, layer, std::move(bgra));
  if (sent && w.heldForPainting) releaseOncePainted(engine);
}

// Several draws during the hold can each start this polling. The first to find the frame answered
// clears the flag and releases; the others then stop at the first check.
void CastingWindowPicture::releaseOncePainted(EngineId engine) {
  const auto found = windows_.find(engine);
  if (found == windows_.end() || !found->second->heldForPainting) return;
  // The frame is answered once the window has taken it.
  if (!frames_->ready(engine, kTexture)) {
    QTimer::singleShot(kRetryMs, this, [this, engine] { releaseOncePainted(engine); });
    return;
  }
  found->second->heldForPainting = false;
  release(host_, engine);
}

}  // namespace devhost
