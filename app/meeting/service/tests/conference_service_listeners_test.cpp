// The conference service's listener list: weak, in order, twice when
// registered twice, and a registration during a walk aborts that walk.
#include "app/meeting/service/tests/meeting_world_fixture.h"

namespace {

using namespace meeting_testing;

// Each callback appends to a vector shared by all recorders of a test, so one comparison checks
// both who was called and in what order. The vector is not owned and must outlive the recorder.
struct Recorder : ZelkConferenceServiceDelegate {
  explicit Recorder(std::string name, std::vector<std::string>* out) : name(std::move(name)), out(out) {}
  void onConferenceStateChanged() override {
    out->push_back(name);
    // Runs after the name is recorded and still inside the service's walk, which lets a test
    // change the listener list mid-walk.
    if (hook) hook();
  }
  void onQueryOfflineAliveConfFinished() override { out->push_back(name + " alive"); }
  void onWaitRoomStateChanged(Conference&) override { out->push_back(name + " room"); }
  std::string name;
  std::vector<std::string>* out;
  std::function<void()> hook;
};

class ListenersTest : public MeetingWorldTest {
 protected:
  // The service holds the listener weakly, so the returned pointer is what keeps it alive. A
  // caller that ignores the result, as with "a-again", leaves an expired entry behind at once.
  std::shared_ptr<Recorder> add(const std::string& name) {
    auto r = std::make_shared<Recorder>(name, &heard);
    service().registerListener(r);
    return r;
  }
  std::vector<std::string> heard;
};

TEST_F(ListenersTest, TheStartUpListenersComeFirstAndGoneOnesAreSkippedThenDropped) {
  const size_t startUp = service().listenerCount();
  // The audio, video, content and proximity-sensor services, the call
  // records and the AI minutes' end of conference.
  EXPECT_EQ(startUp, 6u);
  auto a = add("a");
  auto b = add("b");
  add("a-again");
  service().registerListener(a);
  b.reset();
  service().notifyConferenceStateChanged();
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "a"}));
  // "a-again" went at the second registration; b's entry stays until the next.
  EXPECT_EQ(service().listenerCount(), startUp + 3);
  // One call removes both entries of a: the next walk records nothing.
  service().unregisterListener(a.get());
  heard.clear();
  service().notifyConferenceStateChanged();
  EXPECT_TRUE(heard.empty());
}

TEST_F(ListenersTest, RegisteringDuringAWalkAbortsItButUnregisteringDoesNot) {
  auto a = add("a");
  auto b = add("b");
  auto c = add("c");
  std::shared_ptr<Recorder> late;
  // The outer variable keeps the new listener alive after the hook returns. Its registration
  // survives the aborted walk, so "late" is heard in the next one.
  a->hook = [&] { late = add("late"); };
  EXPECT_THROW(service().notifyConferenceStateChanged(), ConcurrentModificationError);
  EXPECT_EQ(heard, (std::vector<std::string>{"a"}));
  // Removing c takes effect from the following walk: c is still called in this one. The hook fires
  // again in the second walk, where c is already gone.
  a->hook = [&] { service().unregisterListener(c.get()); };
  heard.clear();
  service().notifyConferenceStateChanged();
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "c", "late"}));
  heard.clear();
  service().notifyConferenceStateChanged();
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "late"}));
}

TEST_F(ListenersTest, TheAliveListTellsTheHostAlwaysAndTheListenersOnlyWhenNotEmpty) {
  auto a = add("a");
  service().notifyQueryOfflineAliveConfFinished({});
  clock.runUntilIdle();
  auto commands = hostCommands("on_query_offline_alive_conf_finished");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0]["conferences"], "[]");
  EXPECT_TRUE(heard.empty());
  ServerConference one;
  one.cid = 5;
  service().notifyQueryOfflineAliveConfFinished({one});
  clock.runUntilIdle();
  EXPECT_EQ(heard, (std::vector<std::string>{"a alive"}));
  // The host's messages are not cleared in between, so this counts the empty list's command plus
  // this one.
  EXPECT_EQ(hostCommands("on_query_offline_alive_conf_finished").size(), 2u);
}

TEST_F(ListenersTest, TheWaitingRoomNotificationNeedsACurrentConference) {
  auto a = add("a");
  service().currentConf = nullptr;
  service().notifyWaitRoomStateChanged();
  EXPECT_TRUE(heard.empty());
  service().currentConf = std::make_shared<Conference>();
  service().notifyWaitRoomStateChanged();
  EXPECT_EQ(heard, (std::vector<std::string>{"a room"}));
}

}  // namespace
