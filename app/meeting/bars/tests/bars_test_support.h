#pragma once
// The bars' tests run the float menus offscreen in an engine of their own
// against the scripted host: the screen's frames are answered, and what the
// menus send (frames, float-page calls, relays to the main engine, reports)
// is read back.
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>
#include <nlohmann/json.hpp>

#include "app/meeting/extras/tests/pointer_events.h"
#include "app/shell/tests/shell_test_support.h"

class BarsTest : public ShellTest {
 protected:
  using Json = nlohmann::ordered_json;

  BarsTest() {
    // Windows shown under the pointer would hear it enter.
    QCursor::setPos(-1000, -1000);
    answerRect("get_visible_frame_of_screen", 0, 25, 1920, 1055);
    answerRect("get_frame_of_screen", 0, 0, 1920, 1080);
    answerRect("get_view_frame_on_screen", 320, 168, 1280, 772);
  }

  void answerRect(const std::string& event, double l, double t, double w, double h) {
    host.answerHostEvent(event, Value(channels::EncodableMap{
                                    {Value("left"), Value(l)}, {Value("top"), Value(t)},
                                    {Value("width"), Value(w)}, {Value("height"), Value(h)}}));
  }

  // Lets the queued layouts, the host's answers and what follows them run.
  void settle() {
    for (int i = 0; i < 6; ++i) {
      QApplication::processEvents();
      clock.runUntilIdle();
    }
  }

  // The parameters of each message of `event` the app sent, oldest first.
  std::vector<Json> sent(const std::string& event) const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages(event))
      out.push_back(m.params ? Json::parse(*m.params) : Json());
    return out;
  }
  // The float-page parent calls as {method, param}.
  std::vector<Json> parentCalls() const { return sent("call_float_page_parent_method"); }
  // The relayed main-engine commands, by name.
  std::vector<std::string> relayed() {
    std::vector<std::string> out;
    for (const auto& r : relays()) out.push_back(r["callMethod"].get<std::string>());
    return out;
  }
  // The "sub" of each local report with `id`.
  std::vector<std::string> reports(const std::string& id) const {
    std::vector<std::string> out;
    for (const auto& m : sent("local_report")) {
      const Json data = Json::parse(m["data"].get<std::string>());
      if (data.value("rep_id", "") != id) continue;
      const Json params = data["rep_params"];
      out.push_back(params.contains("sub") ? params["sub"].get<std::string>() : "");
    }
    return out;
  }

  static void click(QWidget* w, QPointF at = {-1, -1}) { pointer_events::click(w, at); }
  static void clickAt(QWidget* w, QPointF at = {-1, -1}) { pointer_events::clickAt(w, at); }
  static void enter(QWidget* w) { pointer_events::enter(w); }
  static void leave(QWidget* w) { pointer_events::leave(w); }
  // The rows of a menu that show `text`.
  static QWidget* row(QWidget* menu, const QString& text);
};
