// The end of a conference deletes its recordings only inside its own folder
// under the recordings root, never the root, never a path the host gives.
#include <QDir>
#include <QFile>
#include <filesystem>

#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_meeting_small_services.h"

namespace {

using namespace meeting_testing;
namespace fs = std::filesystem;

TEST(RecordFolderTest, OnlyAPlainAbsoluteRootAndAPositiveCidGiveAFolder) {
  const std::vector<std::tuple<std::string, int64_t, std::optional<std::string>>> cases = {
      {"/data/records", 7, "/data/records/7"},
      {"", 7, std::nullopt},
      {"records", 7, std::nullopt},
      {"/", 7, std::nullopt},
      {"/data/../etc", 7, std::nullopt},
      {"/data/./records", 7, std::nullopt},
      {"/data/records", 0, std::nullopt},
      {"/data/records", -3, std::nullopt},
  };
  for (const auto& [root, cid, folder] : cases) {
    EXPECT_EQ(conferenceRecordFolder(root, cid), folder) << root << " " << cid;
  }
}

void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  QFile f(QString::fromStdString(file.string()));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
}

TEST(RecordFolderTest, RemoveInsideRefusesTheFolderItselfAndWhatLinksOutOfIt) {
  QTemporaryDir dir;
  const fs::path base = dir.path().toStdString();
  touch(base / "outside" / "keep.txt");
  touch(base / "conf" / "a_b_c" / "rec.pcm");
  fs::create_directory_symlink(base / "outside", base / "conf" / "link");
  EXPECT_FALSE(removeInside((base / "conf").string(), (base / "conf").string()));
  EXPECT_FALSE(removeInside((base / "conf").string(), (base / "outside").string()));
  EXPECT_FALSE(removeInside((base / "conf").string(), (base / "conf" / ".." / "outside").string()));
  EXPECT_TRUE(removeInside((base / "conf").string(), (base / "conf" / "link").string()));
  EXPECT_TRUE(fs::exists(base / "outside" / "keep.txt"));  // the link went, not its target
  EXPECT_TRUE(removeInside((base / "conf").string(), (base / "conf" / "a_b_c").string()));
  EXPECT_FALSE(fs::exists(base / "conf" / "a_b_c"));
}

class FeedbackFilesTest : public MeetingWorldTest {};

TEST_F(FeedbackFilesTest, AConferenceWithoutReportedTraceIdsLosesOnlyItsOwnFolder) {
  const fs::path root = records.path().toStdString();
  touch(root / "7" / "a_b_c" / "rec.pcm");
  touch(root / "8" / "other.pcm");
  touch(root / "notes.txt");
  auto conference = meetingRecord(7);
  run(ZelkMeetingModuleCenter::shared().feedbackService()->_conferenceEndEvent(conference));
  EXPECT_FALSE(fs::exists(root / "7"));
  EXPECT_TRUE(fs::exists(root / "8" / "other.pcm"));
  EXPECT_TRUE(fs::exists(root / "notes.txt"));
  EXPECT_TRUE(fs::exists(root));
}

TEST_F(FeedbackFilesTest, ARootTheHostGivesThatIsNotAPlainFolderIsLeftAlone) {
  const fs::path root = records.path().toStdString();
  touch(root / "7" / "rec.pcm");
  for (const std::string& given :
       std::vector<std::string>{"", "relative/records", (root / ".." / root.filename()).string()}) {
    host.answerHostEvent("event_feedback_record_file_path", Value(given));
    auto conference = meetingRecord(7);
    run(ZelkMeetingModuleCenter::shared().feedbackService()->_conferenceEndEvent(conference));
    EXPECT_TRUE(fs::exists(root / "7" / "rec.pcm")) << given;
  }
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(FeedbackFilesTest, AFailedUploadIsTriedAgainWhenTheNetworkComesBack) {
  const fs::path root = records.path().toStdString();
  touch(root / "7" / "a_b_c" / "rec.pcm");
  const std::string stored = Json{{"cid", 7}, {"feedbackPath", (root / "7").string()}}.dump();
  host.answerHostEvent("network_reachability_status", Value(int64_t{1}));
  host.answerMethods("velacord/key_value", [stored](const channels::MethodCall& call) {
    if (call.method == "get" &&
        call.arguments == EncodableValue(std::string(ZelkMeetingFeedBackService::kRecordPathKey)))
      return engine::testing::ScriptedHost::MethodReply::success(EncodableValue(stored));
    return engine::testing::ScriptedHost::MethodReply::success();
  });
  auto retries = [this] {
    return std::count_if(logs.begin(), logs.end(), [](const std::string& l) {
      return l.find("录音文件 开始上传 cid:7") != std::string::npos;
    });
  };
  struct Step {
    std::string name;
    std::vector<QEIMSNetworkState> states;
    long retries;
  };
  const std::vector<Step> steps = {
      {"the network going away changes nothing", {QEIMSNetworkState::disconnected}, 0},
      {"back twice at once: one retry",
       {QEIMSNetworkState::connected, QEIMSNetworkState::connected},
       1},
      {"back again later: tried again", {QEIMSNetworkState::connected}, 2},
      {"an unknown state changes nothing", {QEIMSNetworkState::unknown}, 2},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    for (auto state : step.states) service().networkStatusDidChanged(state);
    clock.runUntilIdle();
    EXPECT_EQ(retries(), step.retries);
  }
  // Still failing (no upload token here): the folder stays for the next try.
  EXPECT_TRUE(fs::exists(root / "7" / "a_b_c" / "rec.pcm"));
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

}  // namespace
