#include "platform/host/main_window_scenarios.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/gallery_scenarios.h"
#include "platform/host/held_windows.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/multi_window_service.h"
#include "platform/host/tool_bar_events.h"
#include "platform/host/window_events.h"
#include "platform/host/window_input.h"
#include "platform/host/window_pictures.h"
#include "platform/service/dynamic_config.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

constexpr int kStepMs = 600;
// The world's weekly meeting, which meeting-4 joins.
constexpr int64_t kWeeklyMeeting = 880001;
// The host's window style of a window following the user's screen sharing.
constexpr int64_t kSharingStyle = 3;

// Once the main window shows the meeting (it has taken its default size
// by then), asks its engine for a window style, as the host does when its
// window changes. The observer stays with the host; it acts once.
void styleOnceShown(WindowEvents& windows, int64_t style) {
  auto done = std::make_shared<bool>(false);
  windows.addMeetingCommandObserver([&windows, style, done](EngineId engine,
                                                            const std::string& command,
                                                            const channels::EncodableValue&) {
    if (*done || command != "show_conf_main_page") return;
    *done = true;
    QTimer::singleShot(0, &windows, [&windows, engine, style] {
      windows.deliverMeetingCommand(
          engine, "conf_main_window_event_change_style",
          channels::EncodableValue(channels::EncodableMap{{"style", style}}));
    });
  });
}

// Once the user is in the weekly meeting, the user shares a screen as the
// host's share picker starts it, so the world and every member (the user's
// own member list too) hold the user's share; the user talks the others
// through it.
void shareScreenOnceJoined(ScenarioContext& context) {
  auto done = std::make_shared<bool>(false);
  WindowEvents* windows = &context.windows;
  HostApiService* api = &context.hostApi;
  service::ScenarioWorld* world = context.world;
  windows->addMeetingCommandObserver([windows, api, world, done](EngineId engine,
                                                                 const std::string& command,
                                                                 const channels::EncodableValue&) {
    if (*done || command != "show_conf_main_page") return;
    *done = true;
    whenJoined(windows, world, kWeeklyMeeting, [api, world, engine] {
      // The picker's choice: the whole screen (share type 0).
      api->toFrontMessage(engine,
                          NA2FrontMessage{"conf_start_share_action_sync",
                                          R"({"shareType":0,"captureId":1,"shareAudio":false})"});
      world->setSpeaker(kWeeklyMeeting, world->hostUid());
    });
  });
}

void playSmallMeeting(ScenarioContext& context, const HostScenarios* scenarios, int64_t style) {
  const HostScenario* meeting = scenarios ? scenarios->find("meeting-4") : nullptr;
  if (!context.world || !meeting) {
    std::fprintf(stderr, "velacord-host: the small meeting window needs the scenario world\n");
    return;
  }
  styleOnceShown(context.windows, style);
  if (style == kSharingStyle) shareScreenOnceJoined(context);
  meeting->setUp(context);
}

// The member panel's tab of the member list.
constexpr char kMemberListTab[] = "ConfMemberPanelHeaderItem.memberList";

// The sharing window's member list: once the engine has told the host its
// sharing style, the share bar's member button asks for the list, as the
// bar's engine relays it.
void playSharingMemberList(ScenarioContext& context, const HostScenarios* scenarios) {
  if (!context.toolBarEvents) {
    std::fprintf(stderr, "velacord-host: the member list needs the tool bar's host events\n");
    return;
  }
  auto done = std::make_shared<bool>(false);
  WindowEvents* windows = &context.windows;
  DevHost* host = &context.host;
  context.toolBarEvents->addLayoutSwitchListener(
      [windows, host, done](EngineId engine, const std::string& params) {
        const auto switched = nlohmann::ordered_json::parse(params, nullptr, false);
        if (*done || !switched.is_object() || switched.value("style", -1) != 3) return;
        *done = true;
        QTimer::singleShot(0, windows, [windows, host, engine] {
          windows->deliverMeetingCommand(engine, "member_click", channels::EncodableValue());
          // The panel opens on the video list for a member who is not the
          // host; the member list is the user's tap on its tab.
          whenShown(*host, engine, kMemberListTab, "the member panel", [host, engine](bool shown) {
            if (!shown) return;
            auto input = std::make_shared<WindowInput>(*host);
            input->tap(engine, kMemberListTab, [input](bool tapped) {
              if (!tapped) reportStateNeverCame("the member list chosen in the member panel");
            });
          });
        });
      });
  playSmallMeeting(context, scenarios, 3);
}

// The muted-speaking toast of the small window. Once the user is in, the
// meeting's creator mutes the user, who goes on speaking: the main engine
// opens the toast in a window of its own, which closes by itself. The
// creator then unmutes and mutes the user again, a new muted period, and the
// toast opens once more in a new window. Each toast window's frame and the
// time it stayed open are printed; the first one's picture is kept beside
// the main window's as NAME-toast.png.
class MutedSpeakingToasts : public std::enable_shared_from_this<MutedSpeakingToasts> {
 public:
  static constexpr int kPollMs = 100;
  static constexpr int kToasts = 2;
  // A toast that has not opened (or closed) by then never will.
  static constexpr int kToastCeilingMs = 15000;
  static constexpr char kToastPage[] = "ConfToastPage";
  static constexpr char kToastView[] = "ConfInMuteToastText";

  MutedSpeakingToasts(ScenarioContext& context, std::string picture)
      : host_(context.host),
        events_(context.windows),
        windows_(*context.multiWindows),
        world_(*context.world),
        picture_(std::move(picture)) {}

  void start(EngineId main) {
    main_ = main;
    hold(host_, main_);
    auto self = shared_from_this();
    // A toast window stays until the main engine closes it: its picture
    // would otherwise end it as soon as it is drawn.
    QObject::connect(&events_, &WindowEvents::windowShown, &host_,
                     [self](qint64 engine, const QString& page) {
                       if (page == kToastPage) hold(self->host_, engine);
                     });
    whenJoined(&host_, &world_, kWeeklyMeeting, [self] {
      QTimer::singleShot(kJoinedSettleMs, &self->host_, [self] { self->muteAndSpeak(); });
    });
  }

 private:
  struct Toast {
    QElapsedTimer open;
    bool placed = false;
  };

  int64_t creator() const {
    const service::WorldConference* meeting = world_.conference(kWeeklyMeeting);
    return meeting ? meeting->creator : 0;
  }
  void manage(const char* action) {
    if (creator()) world_.manage(kWeeklyMeeting, creator(), action, {world_.hostUid()});
  }
  void later(int ms, std::function<void()> step) {
    QTimer::singleShot(ms, &host_, std::move(step));
  }

  void muteAndSpeak() {
    auto self = shared_from_this();
    manage("mute");
    later(kStepMs, [self] {
      self->world_.setSpeaker(kWeeklyMeeting, self->world_.hostUid());
      self->since_.start();
      self->poll();
    });
  }

  // Follows the host's record of the main window's toast windows.
  void poll() {
    auto self = shared_from_this();
    for (; seen_ < windows_.actions().size(); ++seen_) {
      const WindowActionRecord& action = windows_.actions()[seen_];
      const HostWindow* window = windows_.window(action.windowId);
      if (!window || window->page != kToastPage) continue;
      if (action.action == "create_window" && action.caller == main_) {
        toasts_[action.windowId].open.start();
      } else if (action.action == "setFrame" && toasts_.count(action.windowId) &&
                 !toasts_[action.windowId].placed) {
        toasts_[action.windowId].placed = true;
        std::printf("velacord-host: muted-speaking toast window %lld at %g,%g %gx%g\n",
                    static_cast<long long>(action.windowId), window->frame.left, window->frame.top,
                    window->frame.width, window->frame.height);
        std::fflush(stdout);
        if (toasts_.size() == 1) keepPicture(action.windowId);
      } else if (action.action == "close" && toasts_.count(action.windowId)) {
        const Toast& toast = toasts_[action.windowId];
        std::printf(
            "velacord-host: muted-speaking toast window %lld closed %lld ms after it "
            "was made\n",
            static_cast<long long>(action.windowId), static_cast<long long>(toast.open.elapsed()));
        std::fflush(stdout);
        since_.restart();
        if (toasts_.size() < kToasts) {
          // A new muted period while the user goes on speaking.
          later(kStepMs, [self] { self->manage("unmute"); });
          later(2 * kStepMs, [self] {
            self->manage("mute");
            self->since_.restart();
          });
        } else {
          return finish();
        }
      }
    }
    if (since_.elapsed() >= kToastCeilingMs) {
      reportStateNeverCame("the muted-speaking toast's window opened and closed by itself");
      return finish();
    }
    later(kPollMs, [self] { self->poll(); });
  }

  void keepPicture(int64_t toast) {
    if (picture_.empty()) return;
    auto self = shared_from_this();
    whenShown(host_, toast, kToastView, "the muted-speaking toast's text", [self, toast](bool) {
      self->pictures_.request(toast, [self](std::optional<std::string> png) {
        QFile file(QString::fromStdString(self->picture_));
        if (!png || !file.open(QIODevice::WriteOnly) ||
            file.write(png->data(), static_cast<qint64>(png->size())) !=
                static_cast<qint64>(png->size())) {
          std::fprintf(stderr, "velacord-host: no picture of the muted-speaking toast\n");
          return;
        }
        std::printf("velacord-host: wrote the muted-speaking toast's picture %s\n",
                    self->picture_.c_str());
        std::fflush(stdout);
      });
    });
  }

  void finish() {
    world_.setSpeaker(kWeeklyMeeting, 0);
    release(host_, main_);
  }

  DevHost& host_;
  WindowEvents& events_;
  MultiWindowService& windows_;
  service::ScenarioWorld& world_;
  std::string picture_;
  WindowPictures pictures_{host_};
  EngineId main_ = 0;
  size_t seen_ = 0;
  std::map<int64_t, Toast> toasts_;
  // Since the last step that should bring the next toast or its close.
  QElapsedTimer since_;
};

void playMutedSpeaking(ScenarioContext& context, const HostScenarios* scenarios) {
  if (!context.world || !context.multiWindows) {
    std::fprintf(stderr,
                 "velacord-host: the muted-speaking toast needs the scenario world and "
                 "the host's windows\n");
    return;
  }
  std::string picture;
  if (!context.picture.empty()) {
    const QFileInfo shot(QString::fromStdString(context.picture));
    picture = (shot.path() + "/" + shot.completeBaseName() + "-toast.png").toStdString();
  }
  auto toasts = std::make_shared<MutedSpeakingToasts>(context, std::move(picture));
  auto done = std::make_shared<bool>(false);
  // Held from the start: the picture of the small window waits for the toasts.
  context.windows.addMeetingCommandObserver(
      [toasts, done](EngineId engine, const std::string& command, const channels::EncodableValue&) {
        if (*done || command != "show_conf_main_page") return;
        *done = true;
        toasts->start(engine);
      });
  playSmallMeeting(context, scenarios, 1);
}

// A booked video meeting whose organiser has not come yet: joining it by
// its invitation puts the user in the waiting room.
constexpr int64_t kWaitingRoomCid = 880077;
constexpr int64_t kWaitingRoomNumber = 77001234;

void playWaitingRoom(ScenarioContext& context) {
  service::ScenarioWorld* world = context.world;
  const service::WorldConference* weekly = world ? world->conference(880001) : nullptr;
  if (!weekly) {
    std::fprintf(stderr, "velacord-host: the waiting room needs the scenario world\n");
    return;
  }
  service::WorldConference& meeting = world->scheduleMeeting(
      kWaitingRoomCid, "设计评审", weekly->creator, kWaitingRoomNumber, {world->hostUid()});
  meeting.englishName = "Design review";
  const std::string name = meeting.nameIn(world->language());
  auto done = std::make_shared<bool>(false);
  WindowEvents* windows = &context.windows;
  DevHost* host = &context.host;
  QObject::connect(windows, &WindowEvents::pageReady, windows,
                   [windows, host, done, name](qint64 engine, const QString& page) {
                     if (*done || !page.contains(QStringLiteral("ConfMainWindow"))) return;
                     *done = true;
                     // The picture is of the waiting room, once the window is in it.
                     hold(*host, engine);
                     whenShown(*host, engine, "ConfWaitingRoomBackground", "the waiting room",
                               [host, engine](bool) {
                                 QTimer::singleShot(kStepMs, host,
                                                    [host, engine] { release(*host, engine); });
                               });
                     const channels::EncodableMap info{
                         {"invitation_id", std::to_string(kWaitingRoomNumber)},
                         {"conf_name", name},
                         {"is_meeting", true},
                         {"media_type", "2"}};
                     windows->deliverMeetingCommand(
                         engine, "main_engine_switch_to_join_conference",
                         channels::EncodableValue(channels::EncodableMap{{"conf_info", info}}));
                   });
}

// Once the main window shows the meeting, its creator starts AI minutes, so
// the minutes bar stands over the tool bar as every member then sees it.
void aiMinutesOnceShown(WindowEvents& windows, service::ScenarioWorld& world) {
  auto done = std::make_shared<bool>(false);
  windows.addMeetingCommandObserver([&windows, &world, done](EngineId, const std::string& command,
                                                             const channels::EncodableValue&) {
    if (*done || command != "show_conf_main_page") return;
    *done = true;
    QTimer::singleShot(0, &windows, [&world] {
      for (const auto& [cid, conference] : world.conferences()) {
        const service::WorldMember* self = conference.member(world.hostUid());
        if (conference.ended || !self || self->state != service::MemberState::joined) continue;
        world.manage(cid, conference.creator, "start_aigc");
        return;
      }
      std::fprintf(stderr, "velacord-host: the user is in no meeting to start AI minutes in\n");
    });
  });
}

// meeting-4 with AI minutes offered for video meetings and started by the
// meeting's creator once the user is in.
void playMeetingWithMinutes(ScenarioContext& context) {
  if (!context.world) return;
  aiMinutesOnceShown(context.windows, *context.world);
  playMeetingOfferingMinutes(context);
}

// Once the user is in: the creator starts smart recording, so the privacy
// notice shows; with `captions`, the user's "I know" turns the captions on
// and two members speak. The picture waits for all of it.
void recordingOnceShown(ScenarioContext& context, bool captions) {
  WindowEvents* windows = &context.windows;
  service::ScenarioWorld* world = context.world;
  DevHost* host = &context.host;
  auto done = std::make_shared<bool>(false);
  windows->addMeetingCommandObserver([=](EngineId engine, const std::string& command,
                                         const channels::EncodableValue&) {
    if (*done || command != "show_conf_main_page") return;
    *done = true;
    auto input = std::make_shared<WindowInput>(*host);
    input->send(engine, "hold");
    QTimer::singleShot(kStepMs, windows, [=] {
      for (const auto& [cid, conference] : world->conferences()) {
        const service::WorldMember* self = conference.member(world->hostUid());
        if (conference.ended || !self || self->state != service::MemberState::joined) continue;
        const int64_t meeting = cid;
        const int64_t creator = conference.creator;
        world->manage(meeting, creator, "start_record");
        if (!captions) {
          QTimer::singleShot(kStepMs, windows, [=] { input->send(engine, "release"); });
          return;
        }
        QTimer::singleShot(kStepMs, windows, [=] {
          input->tap(engine, "ConfSmartRecordPrivacyButton", [=](bool) {
            QTimer::singleShot(kStepMs, windows, [=] {
              std::vector<int64_t> speakers;
              if (const auto* conf = world->conference(meeting))
                for (const auto& m : conf->members)
                  if (m.uid != world->hostUid() && m.state == service::MemberState::joined)
                    speakers.push_back(m.uid);
              if (speakers.empty()) speakers.push_back(creator);
              const EngineLink* link = host->engine(engine);
              const bool en = !link || link->info().lang != "zh";
              world->speak(meeting, speakers[0], 1,
                           en ? "Let's look at the launch plan first." : "我们先看一下发布计划。",
                           true);
              world->speak(meeting, speakers.back(), 2,
                           en ? "The beta goes out in May, and the docs are almost done"
                              : "测试版五月发布，文档也快写完了",
                           false);
              QTimer::singleShot(kStepMs, windows, [=] { input->send(engine, "release"); });
            });
          });
        });
        return;
      }
      std::fprintf(stderr, "velacord-host: the user is in no meeting to record\n");
      input->send(engine, "release");
    });
  });
}

void playMeetingWithRecording(ScenarioContext& context, bool captions) {
  if (!context.world) return;
  recordingOnceShown(context, captions);
  playMeetingWithMinutes(context);
}

}  // namespace

bool playMeetingOfferingMinutes(ScenarioContext& context, AfterJoin then) {
  if (!context.world || !context.dynamicConfig) {
    std::fprintf(stderr,
                 "velacord-host: the AI-minutes meeting needs the scenario world and its config\n");
    return false;
  }
  auto settings =
      context.dynamicConfig->value("voip_aigc_setting").value_or(nlohmann::ordered_json::object());
  settings["video_switch"] = "1";
  context.dynamicConfig->setValue("voip_aigc_setting", settings);
  playRunningMeetingOf(context, 4, std::move(then));
  return true;
}

void addMainWindowScenarios(HostScenarios& scenarios) {
  const HostScenarios* registry = &scenarios;
  // The host's style indexes: 1 small, 3 screen share.
  scenarios.add({"meeting-small",
                 "main meeting window (--page /ConfMainWindow): meeting-4 once the user is in, the "
                 "window made small",
                 [registry](ScenarioContext& c) { playSmallMeeting(c, registry, 1); },
                 {{"ConfMainSmallView"}, "the small meeting window"}});
  scenarios.add({"meeting-small-sharing",
                 "main meeting window (--page /ConfMainWindow): meeting-4 once the user is in, the "
                 "window following the user's own screen sharing",
                 [registry](ScenarioContext& c) { playSmallMeeting(c, registry, 3); },
                 {{"ConfMainSmallStrip"}, "the window following the user's screen sharing"}});
  scenarios.add({"meeting-small-members",
                 "main meeting window (--page /ConfMainWindow): as meeting-small-sharing, then the "
                 "member panel opened from the share bar (332x812), on its member list",
                 [registry](ScenarioContext& c) { playSharingMemberList(c, registry); },
                 {{"ConfMainSmallStrip", "memberSearchField", "conf_member_sharescreen.svg"},
                  "the member list of the sharing window, the user's row with its share icon"}});
  scenarios.add({"meeting-small-muted-speaking",
                 "main meeting window (--page /ConfMainWindow): meeting-small, then the "
                 "meeting's creator mutes the user, who speaks on: the muted-speaking toast opens "
                 "in a window of its own centred on the screen and closes by itself; unmuted and "
                 "muted again, it opens in a new window (the first one pictured as "
                 "NAME-toast.png)",
                 [registry](ScenarioContext& c) { playMutedSpeaking(c, registry); },
                 {{"ConfMainSmallView"}, "the small meeting window"}});
  scenarios.add({"meeting-waiting-room",
                 "main meeting window (--page /ConfMainWindow): joins a booked video meeting whose "
                 "organiser has not come, so the user waits in the waiting room",
                 [](ScenarioContext& c) { playWaitingRoom(c); },
                 {{"ConfWaitingRoomBackground"}, "the waiting room"}});
  scenarios.add({"meeting-aigc",
                 "main meeting window (--page /ConfMainWindow): meeting-4 with AI minutes started "
                 "by the meeting's creator once the user is in",
                 [](ScenarioContext& c) { playMeetingWithMinutes(c); },
                 {{"ConfAigcBar"}, "the AI-minutes bar over the tool bar"}});
  scenarios.add({"meeting-record-privacy",
                 "main meeting window (--page /ConfMainWindow): meeting-aigc, then the creator "
                 "starts smart recording and the privacy notice shows",
                 [](ScenarioContext& c) { playMeetingWithRecording(c, false); },
                 {{"ConfSmartRecordPrivacy"}, "the smart recording's privacy notice"}});
  scenarios.add({"meeting-captions",
                 "main meeting window (--page /ConfMainWindow): meeting-record-privacy, the "
                 "notice's \"I know\" turns the captions on and two members speak",
                 [](ScenarioContext& c) { playMeetingWithRecording(c, true); },
                 {{"ConfSubtitleSinglePage"}, "the captions of the members speaking"}});
}

}  // namespace devhost
