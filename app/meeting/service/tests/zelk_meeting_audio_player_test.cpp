// The ring player: one sound at a time, repeats after a 300 ms gap, stops by
// type, and a sound that never ends is stopped by its time-out.
#include "app/meeting/service/zelk_meeting_audio_player.h"

#include <gtest/gtest.h>

#include <QFile>

#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/services/asset_bundle.h"
#include "platform/engine/testing/virtual_scheduler.h"

namespace {

using meeting_testing::RecordingRingBackend;
using R = ZelkMeetingRingType;

// The log is shared with the backend inside the player, so it is declared before the player that
// is built from it. Setting the origin to the clock's present time makes the "@" numbers in the
// log count milliseconds from the start of the test.
class RingPlayerTest : public ::testing::Test {
 protected:
  RingPlayerTest() : use(clock), player(std::make_unique<RecordingRingBackend>(log)) {
    RecordingRingBackend::origin = clock.now();
  }
  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  std::shared_ptr<RecordingRingBackend::Log> log = std::make_shared<RecordingRingBackend::Log>();
  ZelkMeetingAudioPlayer player;
};

// A ring of another type stops the current one and completes its future, hence "stop @0" between
// the first two plays. A ring of the same type starts over it with no stop line, and the replaced
// future stays pending. Both callee rings began at 0, so advancing 100000 ms brings both
// time-outs.
TEST_F(RingPlayerTest, AnotherTypeStopsTheCurrentSoundTheSameTypeReplacesIt) {
  auto caller = engine::toFuture(player.playVoipRing(R::callerCalling));
  auto callee = engine::toFuture(player.playVoipRing(R::calleeCalling));
  clock.flush();
  EXPECT_TRUE(caller.isCompleted());
  auto second = engine::toFuture(player.playVoipRing(R::calleeCalling));
  clock.flush();
  EXPECT_FALSE(callee.isCompleted());  // replaced, not signalled
  EXPECT_EQ(log->lines, (std::vector<std::string>{"play caller_calling.mp3 100% @0", "stop @0",
                                                  "play callee_calling.mp3 100% @0",
                                                  "play callee_calling.mp3 100% @0"}));
  clock.advance(100000);
  EXPECT_TRUE(callee.isCompleted());  // by its own time-out
  EXPECT_TRUE(second.isCompleted());
}

// A stop that names a type works only if that type is the one playing: a connect stop leaves the
// callee ring alone. A stop without a type ends whatever plays, completes its future and leaves no
// current item.
TEST_F(RingPlayerTest, StoppingByTypeTouchesOnlyThatType) {
  auto ring = engine::toFuture(player.playVoipRing(R::calleeCalling));
  clock.flush();
  engine::toFuture(player.stopVoipRing(R::connect));
  clock.flush();
  EXPECT_FALSE(ring.isCompleted());
  engine::toFuture(player.stopVoipRing());
  clock.flush();
  EXPECT_TRUE(ring.isCompleted());
  EXPECT_EQ(player.currentItem(), nullptr);
}

// The sound ends at 0, so nothing new is logged at 299 and it plays again at 300. It ends a second
// time at 300 and is stopped within the gap; at 600, when the next repeat would be due, the last
// line is still "stop @300".
TEST_F(RingPlayerTest, ARepeatingSoundRestartsAfterTheGapUnlessStoppedMeanwhile) {
  auto ring = engine::toFuture(player.playVoipRing(R::localRing));
  clock.flush();
  player.backend().complete("completed");
  clock.advance(299);
  EXPECT_EQ(log->lines.size(), 1u);
  clock.advance(1);
  EXPECT_EQ(log->lines.back(), "play ring_sound.mp3 100% @300");
  player.backend().complete("completed");
  engine::toFuture(player.stopVoipRing());
  clock.advance(300);
  EXPECT_EQ(log->lines.back(), "stop @300");
  EXPECT_TRUE(ring.isCompleted());
}

// Volume 0.1 is logged as 10%, and the vibration comes before the sound. The backend never reports
// an end here, so only the 2000 ms time-out can complete the future: it is pending at 1999 and
// done one millisecond later.
TEST_F(RingPlayerTest, AConnectSoundThatNeverEndsIsStoppedAfterTwoSeconds) {
  auto connect = engine::toFuture(player.playVoipRing(R::connect, 0.1));
  clock.advance(1999);
  EXPECT_FALSE(connect.isCompleted());
  clock.advance(1);
  EXPECT_TRUE(connect.isCompleted());
  EXPECT_EQ(log->lines, (std::vector<std::string>{"vibrate", "play connect_normal.mp3 10% @0",
                                                  "stop @2000"}));
  // A sound that ends by itself completes at its end.
  auto du = engine::toFuture(player.playVoipRing(R::timerDu));
  clock.flush();
  player.backend().complete("completed");
  EXPECT_TRUE(du.isCompleted());
}

// The time-out's warning names the sound current when it passes, which
// need not be the one that timed out.
TEST_F(RingPlayerTest, TheTimeOutWarningNamesTheCurrentSound) {
  std::vector<std::string> warnings;
  MeetingLog::setSink([&](char level, const std::string&, const std::string& text) {
    if (level == 'w') warnings.push_back(text);
  });
  const struct {
    const char* name;
    bool stopSecond;
    const char* warning;
  } cases[] = {
      {"the replacing ring still plays", false,
       "[VideoConf][ring]timeout  currentType:ZelkMeetingRingType.calleeCalling isRepeat:true"},
      {"no sound plays any more", true, "[VideoConf][ring]timeout  currentType:null isRepeat:null"},
  };
  // In each round the first ring starts at 0 and the second at 1000, counted from the round's
  // start. After 1000 + 99000 ms the first one's limit of 100000 passes, while the second, if not
  // stopped, has 1000 ms left. The last advance uses those up, so the next round starts with no
  // ring pending.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    warnings.clear();
    auto first = engine::toFuture(player.playVoipRing(R::calleeCalling));
    clock.advance(1000);
    auto second = engine::toFuture(player.playVoipRing(R::calleeCalling));
    clock.flush();
    if (c.stopSecond) engine::toFuture(player.stopVoipRing());
    clock.advance(99000);
    EXPECT_TRUE(first.isCompleted());
    ASSERT_FALSE(warnings.empty());
    // The first warning is the one from the replaced ring's time-out. It describes the second
    // ring, or null for both values once that has been stopped.
    EXPECT_EQ(warnings.front(), c.warning);
    clock.advance(1000);
    EXPECT_TRUE(second.isCompleted());
  }
  MeetingLog::setSink(nullptr);
}

// Needs no player or clock, since the items are built directly. The repeating sounds have the
// 100000 ms limit and the one-shot sounds 2000 ms; only connect and disconnect vibrate.
TEST(RingSoundsTest, EveryRingTypePlaysItsSoundFromTheBundle) {
  const struct {
    R type;
    const char* asset;
    bool repeat;
    bool vibrate;
    int64_t timeoutMs;
  } cases[] = {
      {R::callerCalling, "caller_calling.mp3", true, false, 100000},
      {R::calleeCalling, "callee_calling.mp3", true, false, 100000},
      {R::connect, "connect_normal.mp3", false, true, 2000},
      {R::disconnect, "disconnect_normal.mp3", false, true, 2000},
      {R::weakNetwork, "weak_network_sound.mp3", false, false, 2000},
      {R::localRing, "ring_sound.mp3", true, false, 100000},
      {R::timerDu, "summary_timer_ring_du.mp3", false, false, 2000},
      {R::timerDing, "summary_timer_ring_ding.mp3", false, false, 2000},
  };
  for (const auto& c : cases) {
    const auto item = _AudioPlayerItem::forType(c.type, 0.5);
    const std::string path = std::string("packages/domain_module/assets/voip_ring/") + c.asset;
    EXPECT_EQ(item->assetPath, path);
    EXPECT_EQ(item->isRepeat, c.repeat) << c.asset;
    EXPECT_EQ(item->vibrate, c.vibrate) << c.asset;
    EXPECT_EQ(item->timeoutMs, c.timeoutMs) << c.asset;
    // The sound is an MP3 in the bundle: an ID3 tag or an MPEG audio frame first.
    QFile file(AssetBundle::filePath(QString::fromStdString(path)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.asset << " is not in the bundle";
    const QByteArray head = file.read(4);
    // Both header bytes are indexed below, so a shorter file has to end the test here.
    ASSERT_EQ(head.size(), 4) << c.asset;
    const bool id3 = head.startsWith("ID3");
    // An MPEG audio frame opens with eleven set bits: a full 0xFF, then the top three bits of the
    // next byte. For 0xFB, 0xFB & 0xE0 gives 0xE0 and matches. The casts matter where char is
    // signed, as 0xFF would otherwise compare as -1.
    const bool frame = static_cast<unsigned char>(head[0]) == 0xFF &&
                       (static_cast<unsigned char>(head[1]) & 0xE0) == 0xE0;
    EXPECT_TRUE(id3 || frame) << c.asset << " is no MP3";
    EXPECT_GT(file.size(), 1000) << c.asset;
  }
}

}  // namespace
