// The host's screen-share bar window opens on the main window's switch to the
// screen-share style and closes when it leaves it; the on-demand messages
// reach only an open bar. The file panels give the host's folder, without a
// trailing separator, and keep save names inside it.
#include "platform/host/share_bar_window.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/file_panel_events.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/meeting_scenarios.h"
#include "platform/host/tool_bar_events.h"
#include "platform/host/wave_cast_events.h"
#include "platform/host/howling_events.h"
#include "platform/service/loopback_http_server.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;

// Gives ShareBarWindow four actions that open no window but write a line into done_, so a test can
// check which calls were made and in what order. The file panel tests reuse it for its host.
class ShareBarWindowTest : public ::testing::Test {
 protected:
  ShareBarWindowTest() {
    qtApp();
    HostSettings settings;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    // The actions are, in order: open a window, close it, send it an event, and send it a command.
    bar_ = std::make_unique<ShareBarWindow>(
        *host_,
        ShareBarWindow::Actions{
            [this](const std::string& page, const std::string& lang) {
              // The id is raised before it is returned, so the first bar is window 101, the next
              // 102 and so on; the tests below count on these numbers.
              done_.push_back("open " + page + " " + lang);
              return EngineId{++next_};
            },
            [this](EngineId id) { done_.push_back("close " + std::to_string(id)); },
            [this](EngineId id, const std::string& event, const std::string& params) {
              done_.push_back(std::to_string(id) + " " + event + " " + params);
            },
            [this](EngineId id, const std::string& command, const EncodableValue& params) {
              // A command with a map must carry confTime as a text, which is added to the line.
              // One without a map, such as release, leaves just the id and the command.
              std::string text = std::to_string(id) + " " + command;
              if (const auto* map = params.getIf<channels::EncodableMap>())
                text += " " + map->find(EncodableValue("confTime"))->as<std::string>();
              done_.push_back(text);
            }});
  }
  // Empties the list as it returns it, so a check sees the calls made since the one before.
  std::vector<std::string> take() { return std::exchange(done_, {}); }

  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<ShareBarWindow> bar_;
  std::vector<std::string> done_;
  EngineId next_ = 100;
};

TEST_F(ShareBarWindowTest, TheScreenShareStyleOpensOneBarAndAnyOtherClosesIt) {
  // Without a bar nothing is sent.
  EXPECT_FALSE(bar_->showBar(true));
  EXPECT_FALSE(bar_->release());
  // Style 0, the text "3" in place of the number, and a text that isn't JSON open no bar, and none
  // of them may throw.
  bar_->onLayoutSwitch(1, R"({"style":0})");
  bar_->onLayoutSwitch(1, R"({"style":"3"})");
  bar_->onLayoutSwitch(1, "not json");
  EXPECT_TRUE(take().empty());

  // The second switch comes while the bar is open and must not open another: one line is expected
  // for two calls.
  bar_->onLayoutSwitch(1, R"({"style":3})");
  bar_->onLayoutSwitch(1, R"({"style":3,"animate":true})");
  EXPECT_EQ(take(), (std::vector<std::string>{"open /DeskTopBar zh"}));
  EXPECT_EQ(bar_->window(), 101);

  EXPECT_TRUE(bar_->showBar(false));
  // The two values are optional and sent apart: the one left out is missing from the message, so
  // the bar keeps what it had for it.
  EXPECT_TRUE(bar_->syncState(true, std::nullopt));
  EXPECT_TRUE(bar_->syncState(std::nullopt, true));
  EXPECT_TRUE(bar_->timeChanged("01:02:03"));
  EXPECT_TRUE(bar_->release());
  // With a bar open the five calls return true and reach window 101 in the order they were made.
  // The first three go out as events with JSON params, the last two as commands.
  EXPECT_EQ(take(), (std::vector<std::string>{
                        R"(101 conf_show_desktopbar {"enter":false})",
                        R"(101 conf_desktopbar_state_sync {"annotateEnable":true})",
                        R"(101 conf_desktopbar_state_sync {"sharePause":true})",
                        "101 conf_time_changed 01:02:03", "101 release"}));

  // Another window's switch leaves the sharer's bar alone.
  bar_->onLayoutSwitch(2, R"({"style":1})");
  EXPECT_TRUE(take().empty());
  bar_->onLayoutSwitch(1, R"({"style":1})");
  EXPECT_EQ(take(), (std::vector<std::string>{"close 101"}));
  // 0 stands for no bar, and messages return false again from here on.
  EXPECT_EQ(bar_->window(), 0);
  EXPECT_FALSE(bar_->timeChanged("00:01"));

  // A new share opens a new bar; the sharer's end closes it.
  bar_->onLayoutSwitch(1, R"({"style":3})");
  // Engine 1 is the window that started the share, so its end counts like leaving the style: bar
  // 102 is closed.
  emit host_->engineGone(1, "closed");
  EXPECT_EQ(take(), (std::vector<std::string>{"open /DeskTopBar zh", "close 102"}));
  // A bar that ended by itself is opened again by the next switch.
  bar_->onLayoutSwitch(1, R"({"style":3})");
  // This time it is the bar itself, 103, that has gone. No close is sent for it, but its id must
  // be forgotten, or the next switch would find a bar still open.
  emit host_->engineGone(103, "closed");
  bar_->onLayoutSwitch(1, R"({"style":3})");
  // Windows 103 and 104 were opened, with no close between them.
  EXPECT_EQ(take(), (std::vector<std::string>{"open /DeskTopBar zh", "open /DeskTopBar zh"}));
}

TEST_F(ShareBarWindowTest, TheMainWindowsLayoutSwitchReachesTheBar) {
  HostApiService api(*host_);
  ToolBarEvents layouts(api, false);
  std::vector<std::string> heard;
  // The listener is given the sender's engine and the params as they were sent, the two things
  // onLayoutSwitch takes.
  layouts.addLayoutSwitchListener(
      [&heard](EngineId engine, const std::string& params) {
        heard.push_back(std::to_string(engine) + " " + params);
      });
  bool answered = false;
  api.toHostMessage(7, Front2NAMessage{"front_msg_type_normal", "conf_layout_switch", R"({"style":3})"},
                    [&answered](EncodableValue, std::optional<HostApiError> error) {
                      // An error leaves the flag false, so the wait below fails for a refused
                      // message as well as for one without an answer.
                      answered = !error;
                    });
  EXPECT_TRUE(waitUntil([&] { return answered; }));
  EXPECT_EQ(heard, (std::vector<std::string>{R"(7 {"style":3})"}));
  // The switch is also kept in a list, besides being passed to the listener.
  ASSERT_EQ(layouts.layoutSwitches().size(), 1u);
}

// Adds a way to ask a HostApiService that the test itself builds, so a test decides which handlers
// are installed and for how long.
class FilePanelEventsTest : public ShareBarWindowTest {
 protected:
  EncodableValue ask(HostApiService& api, const std::string& event, const std::string& params) {
    // The empty optional means no answer yet, which a null EncodableValue couldn't tell from an
    // answer that is null. The error is dropped, so a refused request comes back as null.
    auto out = std::make_shared<std::optional<EncodableValue>>();
    api.toHostMessage(1, Front2NAMessage{"front_msg_type_normal", event, params},
                      [out](EncodableValue r, std::optional<HostApiError>) { *out = r; });
    EXPECT_TRUE(waitUntil([&] { return out->has_value(); })) << event;
    return out->value_or(EncodableValue());
  }
};

TEST_F(FilePanelEventsTest, ThePanelsGiveTheHostsFolderAndKeepSavesInIt) {
  HostApiService api(*host_);
  std::string folder;
  {
    // The inner block ends the life of the panels before the checks at the end; the folder's path
    // is copied out for them.
    FilePanelEvents panels(api);
    folder = panels.folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(QDir::isAbsolutePath(QString::fromStdString(folder)));
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(QFileInfo(QString::fromStdString(folder)).isDir());

    // The answer is a list with the folder itself as its one entry, whatever file name was asked
    // for.
    const EncodableValue chosen = ask(api, "open_files_select_panel", R"({"fileName":"tesmor"})");
    ASSERT_TRUE(chosen.is<channels::EncodableList>());
    const auto& list = chosen.as<channels::EncodableList>();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].as<std::string>(), folder);

    struct Case {
      const char* params;
      std::string saved;
    };
    // The last part of the name is kept and put into the folder: "../../etc/passwd" becomes passwd
    // there. Where no usable name is left, as with "..", a number or a text that isn't JSON, the
    // file is called Velacord.png.
    const Case cases[] = {
        {R"({"fileName":"Velacord-RezizOdivi.png"})", folder + "/Velacord-RezizOdivi.png"},
        {R"({"fileName":"../../etc/passwd"})", folder + "/passwd"},
        {R"({"fileName":"/tmp/elsewhere.png"})", folder + "/elsewhere.png"},
        {R"({"fileName":".."})", folder + "/Velacord.png"},
        {R"({"fileName":7})", folder + "/Velacord.png"},
        {"not json", folder + "/Velacord.png"},
    };
    for (const Case& c : cases)
      EXPECT_EQ(ask(api, "open_file_save_panel", c.params).as<std::string>(), c.saved) << c.params;
  }
  // The folder goes with the host, and so do the answers.
  EXPECT_FALSE(QFileInfo(QString::fromStdString(folder)).exists());
  // The same request was answered with a path while the panels lived; now it gives null.
  EXPECT_TRUE(ask(api, "open_file_save_panel", "{}").isNull());
}

TEST_F(FilePanelEventsTest, ThePanelsFolderIsInTheFolderItIsGiven) {
  HostApiService api(*host_);
  QTemporaryDir parent;
  ASSERT_TRUE(parent.isValid());
  const FilePanelEvents panels(api, parent.path().toStdString());
  const QFileInfo folder(QString::fromStdString(panels.folder()));
  EXPECT_TRUE(folder.isDir());
  // absolutePath() of a folder's QFileInfo is the folder around it, so this checks that the new
  // folder lies directly in the given one.
  EXPECT_EQ(folder.absolutePath(), QFileInfo(parent.path()).absoluteFilePath());
}

TEST_F(FilePanelEventsTest, WaveCastListeningIsAFlagOfTheHost) {
  HostApiService api(*host_);
  WaveCastEvents waveCast(api, false);
  EXPECT_EQ(ask(api, "isSurportWaveCast", R"({"confId":1})"), EncodableValue(false));
  // Without support nothing starts.
  EXPECT_EQ(ask(api, "startWaveListen", ""), EncodableValue(false));
  EXPECT_EQ(ask(api, "isWaveListening", ""), EncodableValue(false));
  // Support can be switched on while the host runs: the next question already gets the new answer,
  // with no handler installed again.
  waveCast.setSupported(true);
  EXPECT_EQ(ask(api, "isSurportWaveCast", R"({"confId":1})"), EncodableValue(true));
  EXPECT_EQ(ask(api, "startWaveListen", ""), EncodableValue(true));
  EXPECT_EQ(ask(api, "isWaveListening", ""), EncodableValue(true));
  EXPECT_EQ(ask(api, "stopWaveListen", ""), EncodableValue(true));
  // Read from the object itself, since the true above answers the stop request and doesn't say
  // whether listening has ended.
  EXPECT_FALSE(waveCast.listening());
  // Delegates are counted, not flagged: two registrations less one leave 1, although all three
  // came from the same engine.
  ask(api, "registerDelegate", "");
  ask(api, "registerDelegate", "");
  ask(api, "unregisterDelegate", "");
  EXPECT_EQ(waveCast.delegates(), 1);
}

TEST_F(FilePanelEventsTest, TheHowlingRecordPassesFromOneEngineToTheNext) {
  HostApiService api(*host_);
  HowlingEvents howling(api, nullptr);
  // Nothing kept yet: a readable answer that carries no record.
  EXPECT_EQ(ask(api, "recv_howling_state", ""),
            EncodableValue(std::string(R"({"initState":false})")));
  // The two literals join into one text. It must come back exactly as sent, because the comparison
  // is of texts and a changed member order would fail it.
  const std::string record =
      R"({"howlingConfId":880001,"howlingSuppressingSuccess":true,"isMuteSuccess":true,)"
      R"("isToastSuccess":false,"onMicToast":true,"onSpeakerToast":true,"initState":true})";
  ask(api, "event_howling_state", record);
  EXPECT_EQ(ask(api, "recv_howling_state", ""), EncodableValue(record));
  // Malformed records leave the kept one as it is.
  for (const char* bad : {"not json", "[]", R"({"howlingConfId":"1","initState":true})",
                          R"({"initState":true,"extra":1})", R"({"isMuteSuccess":1})"})
    ask(api, "event_howling_state", bad);
  // One byte over the limit, so the refusal is tested right at its edge.
  ask(api, "event_howling_state", std::string(HowlingEvents::kMaxRecordBytes + 1, ' '));
  EXPECT_EQ(howling.record(), record);
  ask(api, "setHowlingVloume", "");
  // The request has no params; what is kept is the id of the engine that asked, which ask sets to
  // 1.
  EXPECT_EQ(howling.volumeLowered(), (std::vector<EngineId>{1}));
}

TEST_F(FilePanelEventsTest, OnlyASignedRequestWithTheFourFieldsIsAuthorised) {
  // Both keys are in the environment before HowlingEvents is built, and accessKey() must give back
  // the first of them.
  qputenv("VELACORD_DEVICE_AUTH_AK", "AK0123456789abcdefghijklmnopqr");
  qputenv("VELACORD_DEVICE_AUTH_SK", "SK0123456789abcdefgh");
  HostApiService api(*host_);
  HowlingEvents howling(api, nullptr);
  EXPECT_EQ(howling.accessKey(), "AK0123456789abcdefghijklmnopqr");
  const std::string body = R"({"cid":880001,"castCode":"Qx7","corpId":55,"uid":7})";
  // The signed text lists the fields by name, ak, castCode, cid, corpId, uid, and puts the sign
  // key last. The body has cid before castCode, so its own order doesn't count. The MD5 is written
  // in lower-case hex.
  const std::string sig =
      QCryptographicHash::hash("ak=AK0123456789abcdefghijklmnopqr&castCode=Qx7&cid=880001&corpId=55"
                               "&uid=7&sign_key=SK0123456789abcdefgh",
                               QCryptographicHash::Md5)
          .toHex()
          .toStdString();
  struct Case {
    std::string query;
    std::string body;
    bool yes;
  };
  // One right request, then one change at a time: castCode Qx8 under the signature made for Qx7,
  // another ak, no sig, no corpId, and a body that isn't JSON.
  const std::vector<Case> cases{
      {"ak=AK0123456789abcdefghijklmnopqr&sig=" + sig, body, true},
      {"ak=AK0123456789abcdefghijklmnopqr&sig=" + sig,
       R"({"cid":880001,"castCode":"Qx8","corpId":55,"uid":7})", false},
      {"ak=other&sig=" + sig, body, false},
      {"ak=AK0123456789abcdefghijklmnopqr", body, false},
      {"ak=AK0123456789abcdefghijklmnopqr&sig=" + sig, R"({"cid":880001,"castCode":"Qx7","uid":7})",
       false},
      {"ak=AK0123456789abcdefghijklmnopqr&sig=" + sig, "not json", false},
  };
  // The record is filled by hand and passed straight in, so no server has to run for this check.
  for (const Case& c : cases) {
    service::HttpRequestRecord request;
    request.method = "POST";
    request.query = c.query;
    request.body = c.body;
    EXPECT_EQ(howling.authorised(request), c.yes) << c.query << " " << c.body;
  }
  // The environment belongs to the whole process, so the keys are removed for the tests that
  // follow.
  qunsetenv("VELACORD_DEVICE_AUTH_AK");
  qunsetenv("VELACORD_DEVICE_AUTH_SK");
}

TEST(MeetingScenariosTest, TheShareBarAndToolBarStatesAreRegistered) {
  HostScenarios scenarios;
  registerHostScenarios(scenarios);
  for (const char* name : {"meeting-screen-share", "meeting-screen-share-away",
                           "meeting-screen-share-mini", "meeting-screen-share-ending",
                           "board-share", "board-view", "screen-annotate", "in-mute-toast",
                           "meeting-joined"}) {
    const HostScenario* s = scenarios.find(name);
    // Must stop the test, as the next line reads through the pointer.
    ASSERT_NE(s, nullptr) << name;
    EXPECT_FALSE(s->description.empty());
  }
  // A tool bar's picture waits for the bar serving its board or screen: the
  // bar names its row by its view type only once told it, after the board
  // under it is up.
  for (const auto& [name, view] :
       {std::pair{"board-share", "RezizOdiviSelectBar.rezizodiviShare"},
        std::pair{"board-view", "RezizOdiviSelectBar.rezizodiviViewer"},
        std::pair{"screen-annotate", "RezizOdiviSelectBar.screenShare"}})
    EXPECT_EQ(scenarios.find(name)->state.views, std::vector<std::string>{view}) << name;
  // The timer as the main engine tells it: what the bar reads.
  const channels::EncodableMap params = timerPeriodParams(300000, 4000, true);
  // The second argument, 4000 ms left, appears twice: as localRemainTimeMs and as ttl in the inner
  // map. The first, 300000 ms or five minutes, is the expiry.
  EXPECT_EQ(params.find(EncodableValue("localRemainTimeMs"))->as<int64_t>(), 4000);
  const auto& timer = params.find(EncodableValue("timerMap"))->as<channels::EncodableMap>();
  EXPECT_EQ(timer.find(EncodableValue("expiry"))->as<int64_t>(), 300000);
  EXPECT_EQ(timer.find(EncodableValue("ttl"))->as<int64_t>(), 4000);
  EXPECT_TRUE(timer.find(EncodableValue("running"))->as<bool>());
  EXPECT_FALSE(timer.find(EncodableValue("ringing"))->as<bool>());
}

// The bar counts the meeting's joined members from what the main engine
// hands it: without it the bar reads "Members(0)" in a running meeting.
TEST(MeetingScenariosTest, TheShareBarIsHandedTheRunningMeetingsJoinedCount) {
  // Without a world, or in one that holds no meeting, there is nothing to hand over and the result
  // is empty.
  EXPECT_FALSE(sharedMeetingInfo(nullptr));
  const auto empty = std::make_unique<service::ScenarioWorld>();
  EXPECT_FALSE(sharedMeetingInfo(empty.get()));

  const auto world = service::ScenarioWorld::withDefaultScenario();
  const service::WorldConference* meeting = world->conference(880001);
  ASSERT_NE(meeting, nullptr);
  int64_t others = 0;
  // Counts the joined members other than the host's user; the comparison adds 1 or 0 to the sum.
  for (const service::WorldMember& m : meeting->members)
    others += m.state == service::MemberState::joined && m.uid != world->hostUid();
  // With no other member joined, the counts below would say little about the sum.
  ASSERT_GT(others, 0);
  auto joinedOf = [](const channels::EncodableMap& info) {
    return info.find(EncodableValue("joined_num"))->as<int64_t>();
  };
  // The host's user hasn't been joined by the test yet, but is counted as the one who shares:
  // others + 1.
  const auto before = sharedMeetingInfo(world.get());
  ASSERT_TRUE(before);
  EXPECT_EQ(before->find(EncodableValue("cid"))->as<int64_t>(), meeting->cid);
  EXPECT_EQ(before->find(EncodableValue("conf_name"))->as<std::string>(), meeting->name);
  // The user who shares is in the meeting, and is counted once when joined.
  EXPECT_EQ(joinedOf(*before), others + 1);
  // After the join the user is also among the joined members. The count stays at others + 1, so
  // the sharer must be added just when not already counted.
  world->join(880001, world->hostUid());
  EXPECT_EQ(joinedOf(*sharedMeetingInfo(world.get())), others + 1);
}

}  // namespace
}  // namespace devhost
