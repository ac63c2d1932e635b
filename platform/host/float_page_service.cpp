/*
 * Shows float pages for all engines in one shared window, the panel, which is itself an engine. A
 * show request is noted, answered and passed through onShow to show, which opens the panel if
 * there is none, places it and sends it the page; until the panel reports ready, the page waits in
 * pending_. current_ holds the page on display and its opener, and the relay events use it to
 * carry method calls between the two. Closing hides and blanks the panel but keeps it for the next
 * show. An opener of 0 means that no engine asked for the page, and a panel_ of 0 that there is no
 * panel.
 */
#include "platform/host/float_page_service.h"

#include <QLoggingCategory>
#include <map>
#include <set>

#include "platform/channels/standard_codec.h"
#include "platform/engine/window_frame.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/window_events.h"

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;

// The destructor clears handlers by this list, so an event registered in the constructor must also
// stand here, or its handler would outlive the object it captures.
constexpr const char* kEvents[] = {"show_global_float_page", "close_global_float_page",
                                   "active_global_float_page", "call_float_page_parent_method",
                                   "call_global_float_page_method"};

// {method, param} of a relay request; none when it has no text "method".
std::optional<std::pair<std::string, Json>> relayOf(const std::optional<std::string>& params) {
  const Json map = Json::parse(params.value_or(""), nullptr, /*allow_exceptions=*/false);
  if (!map.is_object()) return std::nullopt;
  auto method = map.find("method");
  if (method == map.end() || !method->is_string() || method->get<std::string>().empty())
    return std::nullopt;
  // A missing param travels on as JSON null; only the method is required, and an empty one counts
  // as missing.
  auto param = map.find("param");
  return std::make_pair(method->get<std::string>(), param == map.end() ? Json() : *param);
}

}  // namespace

WindowFrame FloatPageService::standaloneFrame(const std::string& page) {
  // The rectangles the meeting window's title bar, screen-share bar, chat
  // and AI bar open these pages at; the other pages size and place themselves.
  static const std::map<std::string, WindowFrame> kFixed = {
      {"conf_emoji_selector", {100, 100, 346, 262}},
      {"conf_setup_timer_page", {100, 100, 216, 270}},
      {"conf_template_timer", {100, 100, 216, 134}},
      {"conf_share_detail", {100, 100, 360, 350}},
      {"conf_net_info", {100, 100, 170, 151}},
      {"conf_top_net_info", {100, 100, 120, 112}},
      {"conf_title_gallery_menu", {100, 100, 140, 80}},
      {"conf_title_bar_more", {100, 100, 120, 111}},
      {"conf_white_board_menu", {100, 100, 284, 203}},
      {"conf_desktop_dial_page", {100, 100, 346, 282}},
      {"conf_member_rename", {100, 100, 360, 140}},
      {"conf_aigc_detail", {100, 100, 247, 112}},
      {"conf_aigc_more", {100, 100, 280, 140}},
  };
  auto it = kFixed.find(page);
  // A page outside the table starts 200 wide and 1 high at 100, 100.
  return it == kFixed.end() ? WindowFrame{100, 100, 200, 1} : it->second;
}

FloatPageService::FloatPageService(DevHost& host, HostApiService& api, WindowEvents& windows,
                                   MultiWindowService& multiWindow)
    : host_(host), api_(api), multiWindow_(multiWindow) {
  api_.setEventHandler("show_global_float_page", [this](EngineId engine, const Front2NAMessage& m,
                                                        HostApiService::Completion done) {
    const FloatPageRecords::Noted noted = records_.noteShow(engine, m.params.value_or(""));
    if (noted.error) {
      done({}, HostApiError{"bad_args", *noted.error});
      return;
    }
    done({}, std::nullopt);
    // An overlong request has neither error nor record: it is answered with success, and no page
    // opens.
    if (noted.shown) onShow(engine, m.params.value_or(""));
  });
  api_.setEventHandler("close_global_float_page", [this](EngineId engine, const Front2NAMessage&,
                                                         HostApiService::Completion done) {
    // This drops the entry of the engine that asked. When the panel asks, the opener's entry stays
    // until the opener sends its own close.
    records_.noteClose(engine);
    done({}, std::nullopt);
    // The opener's own close after it heard of the close finds nothing open.
    if (current_ && (engine == panel_ || engine == current_->opener)) closeCurrent();
  });
  api_.setEventHandler("active_global_float_page", [this](EngineId engine, const Front2NAMessage&,
                                                          HostApiService::Completion done) {
    // A request from any engine but the panel is answered with success and changes nothing.
    if (engine == panel_) multiWindow_.showHostWindow(panel_, true);
    done({}, std::nullopt);
  });
  api_.setEventHandler(
      "call_float_page_parent_method",
      [this](EngineId engine, const Front2NAMessage& m, HostApiService::Completion done) {
        const auto relay = relayOf(m.params);
        if (!relay) {
          done({}, HostApiError{"bad_args", "call_float_page_parent_method needs a \"method\""});
          return;
        }
        done({}, std::nullopt);
        // The answer has already gone out, so a missing opener shows in the log and not in the
        // reply.
        if (!current_ || current_->opener == 0) {
          qCInfo(lcHost) << "engine" << engine << "float page method" << relay->first.c_str()
                         << "has no opener to reach";
          return;
        }
        toEngine(current_->opener, relay->first, relay->second);
      });
  api_.setEventHandler(
      "call_global_float_page_method",
      [this](EngineId engine, const Front2NAMessage& m, HostApiService::Completion done) {
        const auto relay = relayOf(m.params);
        if (!relay) {
          done({}, HostApiError{"bad_args", "call_global_float_page_method needs a \"method\""});
          return;
        }
        done({}, std::nullopt);
        // A call that comes before the panel is ready is logged and dropped; unlike a page, it is
        // not queued.
        if (!panelReady_ || !current_) {
          qCInfo(lcHost) << "engine" << engine << "float page method" << relay->first.c_str()
                         << "finds no page open";
          return;
        }
        toEngine(panel_, relay->first, relay->second);
      });
  // Counts once per panel: after the first report panelReady_ is set, and later ones from the same
  // panel are ignored.
  connect(&windows, &WindowEvents::pageReady, this, [this](qint64 engine, const QString&) {
    if (engine == panel_ && panel_ != 0 && !panelReady_) onPanelReady();
  });
  connect(&host_, &DevHost::engineGone, this,
          [this](qint64 engine, const QString&) { onGone(engine); });
}

FloatPageService::~FloatPageService() {
  for (const char* event : kEvents) api_.setEventHandler(event, {});
}

void FloatPageService::onShow(EngineId opener, const std::string& params) {
  // Parsed again beside parseShow because the record has no "show" flag and keeps the parameters
  // as text, while the panel needs them as JSON.
  const Json map = Json::parse(params, nullptr, /*allow_exceptions=*/false);
  const auto shown = FloatPageRecords::parseShow(opener, params);
  if (!shown) return;
  auto show = map.find("show");
  // Only an explicit false hides the window; an absent or non-boolean "show" counts as true.
  const bool visible = show == map.end() || !show->is_boolean() || show->get<bool>();
  auto param = map.find("param");
  const FloatPageRecords::Rect& r = shown->rect;
  EngineLink* link = host_.engine(opener);
  this->show(Current{opener, shown->page, param == map.end() ? Json() : *param},
             WindowFrame{r.left, r.top, r.width, r.height}, visible,
             link ? link->info().lang : std::string("zh"));
}

Json FloatPageService::standaloneParam(const std::string& page, Json param) {
  // The device, share and manage menus of the meeting's bars: their openers
  // give the point of the button they belong to.
  static const std::set<std::string> kOnOrigin = {"conf_audio_menu", "conf_speaker_menu",
                                                  "conf_camera_menu", "conf_share_menu",
                                                  "conf_manage_menu"};
  if (!param.is_object()) param = Json::object();
  // The origin is added as a pair and only when both halves are absent; a caller that gives just
  // originX keeps its map unchanged.
  if (kOnOrigin.count(page) && !param.contains("originX") && !param.contains("originY")) {
    param["originX"] = kStandaloneOrigin[0];
    param["originY"] = kStandaloneOrigin[1];
  }
  return param;
}

void FloatPageService::showStandalone(const std::string& page, Json param,
                                      const std::string& lang) {
  show(Current{0, page, standaloneParam(page, std::move(param))}, standaloneFrame(page), true,
       lang);
}

// If engine 3 has page A open and engine 5 shows B, closeCurrent first hides the panel and tells
// engine 3 that A closed, then B is placed and sent. A new show from the same opener replaces the
// page with no close message.
void FloatPageService::show(Current page, const WindowFrame& frame, bool visible,
                            const std::string& lang) {
  // One page at a time: another opener's page loses its place.
  if (current_ && current_->opener != page.opener) closeCurrent();
  if (!panel_) {
    // The language counts only here: a panel already open keeps the one it was opened with,
    // whoever shows the next page.
    panel_ = host_.openWindow(kPanelPage, lang);
    panelReady_ = false;
    qCInfo(lcHost) << "float panel is engine" << panel_;
  }
  multiWindow_.placeHostWindow(panel_, frame, visible);
  current_ = page;
  replacePage(page.page, page.param);
}

void FloatPageService::replacePage(const std::string& page, const Json& param) {
  const Json map = param.is_object() ? param : Json::object();
  if (!panelReady_) {
    // One slot, the latest wins: if A and then B are shown before the panel is ready, only B is
    // sent.
    pending_ = std::make_pair(page, map);
    return;
  }
  toEngine(panel_, "replace_front_page", Json{{"page", page}, {"param", map}});
}

void FloatPageService::onPanelReady() {
  // Set before replacePage runs, which would otherwise put the waiting page straight back into
  // pending_.
  panelReady_ = true;
  sendPanelSize();
  if (pending_) {
    auto [page, param] = std::move(*pending_);
    pending_.reset();
    replacePage(page, param);
  }
}

void FloatPageService::sendPanelSize() {
  // Reads the frame the window has now, so a placement made while the panel was loading is the one
  // it hears of.
  const HostWindow* window = multiWindow_.window(panel_);
  EngineLink* link = host_.engine(panel_);
  if (!window || !link || !link->isConnected()) return;
  // The pop-ups draw their own shapes and arrows: the panel is see-through
  // around them.
  const channels::ByteBuffer message =
      channels::StandardMessageCodec().encode(channels::EncodableMap{
          {"width", window->frame.width}, {"height", window->frame.height}, {"transparent", true}});
  link->send(engine::kWindowFrameChannel, message.data(), message.size(), nullptr);
}

void FloatPageService::closeCurrent() {
  if (!current_) return;
  // Taken out and cleared before anything is sent, so a close arriving in answer finds no current
  // page and the exchange ends there.
  const Current closed = std::move(*current_);
  current_.reset();
  if (panel_) {
    multiWindow_.showHostWindow(panel_, false);
    // While the panel is still loading, this overwrites pending_, so a page closed early never
    // appears.
    replacePage("blank", Json::object());
  }
  if (closed.opener != 0 && host_.engine(closed.opener))
    toEngine(closed.opener, "global_float_page_close", Json{{"page", closed.page}});
}

void FloatPageService::loseFocus() { closeCurrent(); }

void FloatPageService::toEngine(EngineId engine, const std::string& event, const Json& param) {
  // A message to an engine the host no longer knows is dropped without a log line.
  EngineLink* link = host_.engine(engine);
  if (!link) return;
  api_.toFrontMessage(engine, NA2FrontMessage{event, param.dump()});
}

void FloatPageService::onGone(EngineId engine) {
  if (engine == panel_) {
    // Back to the state before the first show, so the next one opens a new panel.
    panel_ = 0;
    panelReady_ = false;
    pending_.reset();
    current_.reset();
    return;
  }
  // A page whose opener is gone has nobody to answer.
  if (current_ && current_->opener == engine) {
    // Cleared first so that closeCurrent still hides and blanks the panel but sends nothing to the
    // engine that left.
    current_->opener = 0;
    closeCurrent();
  }
}

}  // namespace devhost
