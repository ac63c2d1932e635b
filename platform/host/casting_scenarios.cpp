#include "platform/host/casting_scenarios.h"

#include <QObject>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host/cast_link_box_standin.h"
#include "platform/host/casting_audio_driver.h"
#include "platform/host/casting_window_picture.h"
#include "platform/host/dev_host.h"
#include "platform/host/held_windows.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/window_events.h"
#include "platform/host/window_input.h"
#include "platform/host/wireless_window_events.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;

constexpr char kMainPage[] = "/WirelessMainPage";
constexpr char kFeMainPage[] = "/WirelessFeMainPage";
// How often a step is tried again, and for how long: lookups and casts run
// over loopback, but a busy machine may take seconds to lay a scene out.
constexpr int kPollMs = 100;
constexpr int kStepTimeoutMs = 30000;
// Long enough for a scene to lay itself out after its last change.
constexpr int kSettleMs = 600;

ScriptedAudioDriver& driverOf(ScenarioContext& context) {
  if (!context.castingAudioDriver)
    throw std::runtime_error("this host's casting plugin has no scripted audio driver");
  return *context.castingAudioDriver;
}

// The casting scenarios need the dev room's boxes and, for the host-drawn
// window, its host events and the boxes' control-link end.
void needCasting(const ScenarioContext& context, bool window) {
  if (context.castCodes.size() < 2)
    throw std::runtime_error("this build of the host has no receiver boxes to cast to");
  if (window && (!context.wirelessWindow || !context.castLinkBox))
    throw std::runtime_error("this build of the host has no casting window events");
}

// One step of a scenario in a casting window: a window input command tried
// until the window carries it out, a host action, a condition waited for,
// or a pause.
struct Step {
  std::string input;
  std::function<void(EngineId)> act;
  std::function<bool()> until;
  std::string waitingFor;  // what `until` waits for, for the failure line
  int pauseMs = 0;
};

Step input(std::string command) { return {std::move(command), nullptr, nullptr, {}, 0}; }
Step act(std::function<void(EngineId)> action) { return {{}, std::move(action), nullptr, {}, 0}; }
Step until(std::string what, std::function<bool()> condition) {
  return {{}, nullptr, std::move(condition), std::move(what), 0};
}
Step pause(int ms) { return {{}, nullptr, nullptr, {}, ms}; }

// Plays the steps, one after the other, in the first window of its page,
// holding the window's picture until the last is done (or one failed).
class CastingScript : public std::enable_shared_from_this<CastingScript> {
 public:
  CastingScript(ScenarioContext& context, std::string page, std::vector<Step> steps)
      : host_(context.host), input_(context.host), page_(std::move(page)), steps_(std::move(steps)) {}

  void start(WindowEvents& windows) {
    auto self = shared_from_this();
    QObject::connect(&windows, &WindowEvents::windowShown, &windows,
                     [self](qint64 engine, const QString& page) { self->ready(engine, page); });
  }

 private:
  void ready(EngineId engine, const QString& page) {
    if (engine_ || page.isEmpty()) return;
    const std::string path = page.toStdString().substr(0, page.toStdString().find('?'));
    if (path != page_) {
      std::fprintf(stderr, "velacord-host: this scenario plays in %s, not in %s\n", page_.c_str(),
                   path.c_str());
      return;
    }
    engine_ = engine;
    input_.send(engine_, "hold");
    next(0);
  }

  void next(size_t index) {
    if (index == steps_.size()) {
      std::printf("velacord-host: the casting scenario played to its end\n");
      return finish();
    }
    const Step& step = steps_[index];
    auto self = shared_from_this();
    if (step.pauseMs > 0) return later(step.pauseMs, [self, index] { self->next(index + 1); });
    if (step.act) {
      step.act(engine_);
      return next(index + 1);
    }
    tryStep(index, 0);
  }

  void tryStep(size_t index, int waitedMs) {
    const Step& step = steps_[index];
    auto self = shared_from_this();
    auto again = [self, index, waitedMs](bool done) {
      if (done) return self->next(index + 1);
      if (waitedMs >= kStepTimeoutMs) {
        const Step& failed = self->steps_[index];
        reportStateNeverCame("the casting scene: " +
                             (failed.until ? "no " + failed.waitingFor
                                           : "the window did not carry out '" + failed.input + "'") +
                             " within " + std::to_string(kStepTimeoutMs / 1000) + " s");
        return self->finish();
      }
      self->later(kPollMs, [self, index, waitedMs] { self->tryStep(index, waitedMs + kPollMs); });
    };
    if (step.until) return again(step.until());
    input_.send(engine_, step.input, again);
  }

  void finish() {
    auto self = shared_from_this();
    later(kSettleMs, [self] { self->input_.send(self->engine_, "release"); });
  }

  void later(int ms, std::function<void()> fn) { QTimer::singleShot(ms, &host_, std::move(fn)); }

  DevHost& host_;
  WindowInput input_;
  std::string page_;
  std::vector<Step> steps_;
  EngineId engine_ = 0;
};

void play(ScenarioContext& context, const char* page, std::vector<Step> steps) {
  std::make_shared<CastingScript>(context, page, std::move(steps))->start(context.windows);
}

// The page asks for the calendar's rooms at start and shows their boxes;
// the link below them leads to the code field.
std::vector<Step> typeTheMainCode(const ScenarioContext& c) {
  return {input("tap WirelessSugToInputCode"), input("type CodeInputWidget " + c.castCodes[0]),
          // The main box's row, then its room's other box to tick.
          input("shown DeviceItem2Widget")};
}

std::vector<Step> resolvedCode(const ScenarioContext& c) { return typeTheMainCode(c); }

std::vector<Step> twoBoxes(const ScenarioContext& c) {
  std::vector<Step> steps = typeTheMainCode(c);
  steps.push_back(input("tap DeviceItem2Widget"));
  steps.push_back(pause(kSettleMs));
  steps.push_back(input("tap CastBtnWidget"));
  steps.push_back(input("shown CastingSceneWidget"));
  // The added box joins once the main cast runs.
  steps.push_back(input("shown CastingDevice_" + c.castCodes[1] + "_casting"));
  return steps;
}

std::vector<Step> extendGuide(const ScenarioContext& c) {
  std::vector<Step> steps = typeTheMainCode(c);
  steps.push_back(input("tap WirelessExtendModeCheck"));
  steps.push_back(pause(kSettleMs));
  steps.push_back(input("tap CastBtnWidget"));
  steps.push_back(input("shown WirelessGuideWidget"));
  return steps;
}

std::vector<Step> suggestions() {
  // Ticks the last suggested room.
  return {input("shown DeviceItem3Widget"), input("tap DeviceItem3Widget")};
}

// A command of the host-drawn window's host, as its user's action sends it.
std::function<void(EngineId)> windowCommand(WirelessWindowEvents* events, std::string cmd,
                                            Json data = nullptr) {
  return [events, cmd = std::move(cmd), data = std::move(data)](EngineId engine) {
    events->sendToWindow(engine, cmd, data.is_null() ? std::string() : data.dump());
  };
}

bool received(WirelessWindowEvents* events, const std::string& cmd) {
  for (const std::string& c : events->commands())
    if (c == cmd) return true;
  return false;
}

bool boxHeard(CastLinkBoxStandin* box, const std::string& action) {
  for (const std::string& a : box->actions())
    if (a == action) return true;
  return false;
}

// What the host sends as its user picks the dev room's main box and adds the
// room's other box, in mirror mode; the window first reads its context and
// sets its plugin up.
std::vector<Step> windowCast(ScenarioContext& c) {
  const std::string main = c.castCodes[0];
  const std::string added = c.castCodes[1];
  WirelessWindowEvents* events = c.wirelessWindow;
  CastLinkBoxStandin* box = c.castLinkBox;
  return {pause(1000),
          act(windowCommand(events, "init_context", {{"net_status", true}, {"remote_count", 5}})),
          act(windowCommand(events, "status_polling", {{"cast_code", main}})),
          act(windowCommand(events, "status_polling", {{"cast_code", added}})),
          act(windowCommand(events, "start_connect",
                            {{"cast_code", main},
                             {"other_code", Json::array({added})},
                             {"mode", 0},
                             {"start_type", 1},
                             {"main_meeting_name", "Dev Room"},
                             {"cast_code_type", 1},
                             {"share_audio", false}})),
          until("\"start_connect\" from the window", [events] { return received(events, "start_connect"); }),
          until("hello on the control link", [box] { return boxHeard(box, "hello"); }),
          until("\"device_status_change\" for the added box",
                [events] { return received(events, "device_status_change"); })};
}

// As windowCast, then the host's user stops the cast in its window: the
// window tells the host the cast has ended.
std::vector<Step> windowStop(ScenarioContext& c) {
  std::vector<Step> steps = windowCast(c);
  WirelessWindowEvents* events = c.wirelessWindow;
  steps.push_back(act(windowCommand(events, "stop_connect")));
  steps.push_back(until("\"stop_connect\" from the window",
                        [events] { return received(events, "stop_connect"); }));
  return steps;
}

// As windowCast, then the host's user picks extend mode while the mirror
// casts: the window stops the cast and starts it again in extend mode.
std::vector<Step> windowModeChange(ScenarioContext& c) {
  std::vector<Step> steps = windowCast(c);
  WirelessWindowEvents* events = c.wirelessWindow;
  steps.push_back(act(windowCommand(events, "mode_change", {{"mode", 1}})));
  steps.push_back(until("\"goto_page\" from the window, the extend mode's start",
                        [events] { return received(events, "goto_page"); }));
  return steps;
}

std::vector<Step> windowRemoteInput(ScenarioContext& c) {
  std::vector<Step> steps = windowCast(c);
  WirelessWindowEvents* events = c.wirelessWindow;
  CastLinkBoxStandin* box = c.castLinkBox;
  steps.push_back(
      until("\"show_ask_uibc\" from the window", [events] { return received(events, "show_ask_uibc"); }));
  // The user grants the box's request in the host's window.
  steps.push_back(act(windowCommand(c.wirelessWindow, "agree_uibc")));
  steps.push_back(until("agree_uibc on the control link", [box] { return boxHeard(box, "agree_uibc"); }));
  steps.push_back(until("the box's input event", [events] { return received(events, "generic_event"); }));
  return steps;
}

// The host's window asks the page to install the sound driver, as its
// share-sound switch would, and shows the answer.
std::vector<Step> driverInstall(ScenarioContext& c) {
  WirelessWindowEvents* events = c.wirelessWindow;
  return {pause(1000), act(windowCommand(events, "install_audio_drive")),
          until("the answer to \"install_audio_drive\"", [events] {
            for (const auto& [cmd, answer] : events->answers())
              if (cmd == "install_audio_drive") return true;
            return false;
          })};
}

}  // namespace

void addCastingScenarios(HostScenarios& scenarios) {
  scenarios.add({"casting-driver-installed",
                 "host-drawn casting window (--page /WirelessFeMainPage): the host asks to install "
                 "the sound driver for casting, which is installed already (the install answers 3)",
                 [](ScenarioContext& context) {
                   driverOf(context).installed = true;
                   if (context.wirelessWindow) play(context, kFeMainPage, driverInstall(context));
                 },
                 {{CastingWindowPicture::kDriverInstalledView},
                  "the casting window drawn with the driver installed"},
                 true});
  scenarios.add({"casting-driver-install-fails",
                 "host-drawn casting window (--page /WirelessFeMainPage): the host asks to install "
                 "the sound driver for casting, and the install fails (it answers 2)",
                 [](ScenarioContext& context) {
                   ScriptedAudioDriver& driver = driverOf(context);
                   driver.installed = false;
                   driver.installWorks = false;
                   if (context.wirelessWindow) play(context, kFeMainPage, driverInstall(context));
                 },
                 {{CastingWindowPicture::kDriverFailedView},
                  "the casting window drawn with the driver's failed install"},
                 true});
  scenarios.add({"casting-code-resolved",
                 "casting page (--page /WirelessMainPage): the dev room's cast code typed and found, "
                 "the room's other box offered to tick",
                 [](ScenarioContext& c) {
                   needCasting(c, false);
                   play(c, kMainPage, resolvedCode(c));
                 },
                 {{"DeviceItem2Widget"}, "the code's box and its room's other box"}});
  scenarios.add({"casting-suggestions",
                 "casting page (--page /WirelessMainPage): the boxes of the calendar's rooms "
                 "suggested, one of them ticked",
                 [](ScenarioContext& c) {
                   needCasting(c, false);
                   play(c, kMainPage, suggestions());
                 },
                 {{"DeviceItem3Widget"}, "the calendar's rooms suggested"}});
  scenarios.add({"casting-two-boxes",
                 "casting page (--page /WirelessMainPage): casting to the dev room's two boxes",
                 [](ScenarioContext& c) {
                   needCasting(c, false);
                   play(c, kMainPage, twoBoxes(c));
                 },
                 {{"CastingSceneWidget"}, "the cast to both boxes"}});
  scenarios.add({"casting-extend-guide",
                 "casting page (--page /WirelessMainPage): a cast started in extend mode, its "
                 "guide shown",
                 [](ScenarioContext& c) {
                   needCasting(c, false);
                   play(c, kMainPage, extendGuide(c));
                 },
                 {{"WirelessGuideWidget"}, "the extend mode's guide"}});
  scenarios.add({"casting-window-cast",
                 "host-drawn casting window (--page /WirelessFeMainPage): the host asks for a "
                 "cast to the dev room's box and adds its other box; the control link says hello",
                 [](ScenarioContext& c) {
                   needCasting(c, true);
                   play(c, kFeMainPage, windowCast(c));
                 },
                 {{CastingWindowPicture::kCastingView, CastingWindowPicture::kScreenAddedView},
                  "the casting window drawn casting to both boxes"}});
  scenarios.add(
      {"casting-window-stop",
       "host-drawn casting window (--page /WirelessFeMainPage): as casting-window-cast, "
       "then the host stops the cast and the window says it has ended",
       [](ScenarioContext& c) {
         needCasting(c, true);
         play(c, kFeMainPage, windowStop(c));
       },
       {{CastingWindowPicture::kNotCastingView}, "the casting window drawn after the stop"}});
  scenarios.add({"casting-window-mode-change",
                 "host-drawn casting window (--page /WirelessFeMainPage): as casting-window-cast, "
                 "then the host picks extend mode: the window stops the cast and starts it again "
                 "in extend mode",
                 [](ScenarioContext& c) {
                   needCasting(c, true);
                   play(c, kFeMainPage, windowModeChange(c));
                 },
                 {{CastingWindowPicture::kCastingView},
                  "the casting window drawn as the cast starts again in extend mode"}});
  scenarios.add({"casting-window-remote-input",
                 "host-drawn casting window (--page /WirelessFeMainPage): as casting-window-cast, "
                 "then the box asks for remote input, the host grants it and the box's first "
                 "input event reaches the host",
                 [](ScenarioContext& c) {
                   needCasting(c, true);
                   c.castLinkBox->askForRemoteInput(
                       "Dev Room", Json{{"type", "mouse_move"}, {"x", 0.5}, {"y", 0.5}});
                   play(c, kFeMainPage, windowRemoteInput(c));
                 },
                 {{CastingWindowPicture::kCastingView, CastingWindowPicture::kScreenAddedView,
                   CastingWindowPicture::kInputAllowedView,
                   CastingWindowPicture::kInputReceivedView},
                  "the casting window drawn with remote input granted and the box's input"}});
}

}  // namespace devhost
