#pragma once
// Ground of the AI-minutes view tests: the IM panels' host and root window,
// a window frame on the screen, and small builders of AI-minutes items.
#include <string>
#include <vector>

#include <QEnterEvent>
#include <cmath>

#include "app/im/panels/tests/im_panels_fixture.h"
#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/model/data/aigc_content_records.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "app/meeting/ai/conf_aigc/tests/scheduler_control_clock.h"
#include "app/shell/controls/control_clock.h"
#include "platform/engine/scheduler.h"

namespace aigc_testing {

using Json = nlohmann::ordered_json;

class AigcViewsTest : public im_testing::IMPanelsTest {
 protected:
  AigcViewsTest() : useClock(&controlClock) {
    host.answerHostEvent("local_report", Value());
    host.answerHostEvent("get_view_frame_on_screen",
                         Value(channels::EncodableMap{{"left", 1920.0},
                                                      {"top", 100.0},
                                                      {"width", 1000.0},
                                                      {"height", 700.0}}));
    for (const char* event : {"show_global_float_page", "close_global_float_page",
                              "call_float_page_parent_method"})
      host.answerHostEvent(event, Value());
    DesktopChannelManager::instance().lastShownFloatPage = "blank";
  }
  // The views go before the clock their animations hold.
  ~AigcViewsTest() override {
    root.reset();
    settle();
    DesktopChannelManager::instance().lastShownFloatPage = "blank";
  }

  // The float pages shown, in order, as their request maps.
  std::vector<Json> shownPages() const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("show_global_float_page"))
      out.push_back(Json::parse(*m.params));
    return out;
  }
  SchedulerControlClock controlClock;
  ScopedControlClock useClock;

  size_t closes() const { return host.sentMessages("close_global_float_page").size(); }
  // The panel-click kinds reported.
  std::vector<std::string> panelClicks() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("local_report")) {
      const Json outer = Json::parse(*m.params);
      const Json r = outer.contains("data") ? Json::parse(outer["data"].get<std::string>()) : outer;
      if (r["rep_id"] == "20010.1.1") out.push_back(r["rep_params"]["type"]);
    }
    return out;
  }
  // The parent calls of a float page: "method param".
  std::vector<std::string> parentCalls() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("call_float_page_parent_method")) {
      const Json p = Json::parse(*m.params);
      if (p["method"] == "float_page_mouse_inout") continue;
      out.push_back(p["method"].get<std::string>() + " " + p["param"].dump());
    }
    return out;
  }
};

// The views of a kind below `parent` (the views have no meta-objects of
// their own, so findChildren cannot tell them apart).
template <typename View>
std::vector<View*> viewsOf(const QWidget* parent) {
  std::vector<View*> out;
  for (QWidget* child : parent->findChildren<QWidget*>()) {
    if (auto* view = dynamic_cast<View*>(child)) out.push_back(view);
  }
  return out;
}

// Views under the pointer in the separate AI-minutes window: the pointer
// goes in and out, the host tells where it is, and what the main engine
// is asked is read back.
class AigcPointerTest : public AigcViewsTest {
 protected:
  AigcPointerTest() {
    // The separate AI-minutes window has no meeting identity of its own.
    ConfEngineStateUtil::resetForTest();
    host.answerHostEvent("active_current_app", Value());
    host.answerHostEvent("get_mouse_location", [this](const Front2NAMessage&) {
      return Value(channels::EncodableMap{{"x", mouse.x()}, {"y", mouse.y()}});
    });
    settle();
    host.clearSent();
  }
  ~AigcPointerTest() override { ConfEngineStateUtil::resetForTest(); }

  // Shows a view made for the root window, at `at`.
  template <typename View>
  View* placed(View* view, QPoint at) {
    view->move(at);
    root->show();
    view->show();
    settle();
    host.clearSent();
    return view;
  }
  void enter(QWidget* view) {
    QEnterEvent event(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QCoreApplication::sendEvent(view, &event);
    settle();
  }
  void leave(QWidget* view) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(view, &event);
    settle();
  }
  // The engine-sync commands sent to the main engine, by method.
  std::vector<std::string> mainCommands() {
    std::vector<std::string> out;
    for (const auto& v : host.sentOn(kMeetingToHostCommand)) {
      const auto& args = v.as<channels::EncodableList>();
      out.push_back(fromEncodable(args.at(1))["callMethod"].get<std::string>());
    }
    return out;
  }
  QPointF mouse{0, 0};
};

inline Json itemJson(const std::string& type, const std::string& content, Json extra = {}) {
  Json map{{"type", type}, {"content", content}, {"segId", "a_1"}, {"sortTime", 65000},
           {"deleted", false}};
  // A question's text is its content.
  if (type == "qa") map["question"] = content;
  if (extra.is_object()) {
    for (auto& [k, v] : extra.items()) map[k] = v;
  }
  return map;
}

inline AigcContentPtr item(const std::string& type, const std::string& content, Json extra = {}) {
  return QeBMConfAIGCContentBase::getAigcItemByJson(itemJson(type, content, std::move(extra)));
}

}  // namespace aigc_testing
