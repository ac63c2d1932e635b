// The recordings of a conference at its end: a conference without reported
// traces clears the whole recordings root, a successful upload clears it too,
// and nothing is deleted under a root the host gives that is not a plain
// absolute folder.
#include <QDir>
#include <QFile>
#include <filesystem>

#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_meeting_small_services.h"
#include "app/meeting/model/report/feed_back_extensions.h"
#include "app/services/client_settings.h"

namespace {

using namespace meeting_testing;
namespace fs = std::filesystem;

TEST(RecordFolderTest, OnlyAPlainAbsoluteRootIsWorkedIn) {
  const std::pair<std::string, bool> cases[] = {
      {"/data/records", true}, {"", false},          {"records", false},
      {"/", false},            {"/data/../etc", false}, {"/data/./records", false},
  };
  for (const auto& [root, plain] : cases) EXPECT_EQ(isPlainRecordRoot(root), plain) << root;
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

class FeedbackFilesTest : public MeetingWorldTest {
 protected:
  std::shared_ptr<Conference> withValidTrace(int64_t cid, const std::string& traceId) {
    auto conference = meetingRecord(cid);
    FeedBackExtensions::addTraceID(*conference, traceId, {});
    FeedBackExtensions::addValidTraceID(*conference, traceId);
    return conference;
  }
  ZelkMeetingFeedBackService& feedback() {
    return *ZelkMeetingModuleCenter::shared().feedbackService();
  }
};

TEST_F(FeedbackFilesTest, AConferenceWithoutReportedTraceIdsClearsTheWholeRoot) {
  const fs::path root = records.path().toStdString();
  touch(root / "7" / "a_b_c" / "rec.pcm");
  touch(root / "8" / "other.pcm");
  touch(root / "notes.txt");
  QTemporaryDir elsewhere;
  const fs::path outside = elsewhere.path().toStdString();
  touch(outside / "keep.pcm");
  fs::create_directory_symlink(outside, root / "9");
  run(feedback()._conferenceEndEvent(meetingRecord(7)));
  // The recorder is stopped first.
  EXPECT_EQ(rtcCount("saveAudioMediaData"), 1);
  EXPECT_FALSE(fs::exists(root));
  EXPECT_TRUE(logged("TraceID.isEmpty filePath " + root.string() + " delete:true"));
  // A link in the root goes as a link.
  EXPECT_TRUE(fs::exists(outside / "keep.pcm"));
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(FeedbackFilesTest, ARootTheHostGivesThatIsNotAPlainFolderIsLeftAlone) {
  const fs::path root = records.path().toStdString();
  touch(root / "7" / "rec.pcm");
  for (const std::string& given :
       std::vector<std::string>{"", "relative/records", (root / ".." / root.filename()).string()}) {
    host.answerHostEvent("event_feedback_record_file_path", Value(given));
    auto conference = meetingRecord(7);
    run(feedback()._conferenceEndEvent(conference));
    EXPECT_TRUE(fs::exists(root / "7" / "rec.pcm")) << given;
  }
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(FeedbackFilesTest, AReportedTraceWithoutItsFolderUploadsNothing) {
  const fs::path root = records.path().toStdString();
  touch(root / "8" / "10001_8_1_a" / "rec.pcm");
  run(feedback()._conferenceEndEvent(withValidTrace(7, "10001_7_1")));
  EXPECT_TRUE(logged("录音文件 文件为空 " + (root / "7").string()));
  EXPECT_FALSE(logged("录音文件 开始上传"));
  EXPECT_TRUE(fs::exists(root / "8" / "10001_8_1_a" / "rec.pcm"));
}

TEST_F(FeedbackFilesTest, AnUploadedRecordingClearsTheRootAndTheStoredFailure) {
  const fs::path root = records.path().toStdString();
  touch(root / "7" / "10001_7_1_a" / "rec.pcm");
  touch(root / "8" / "other.pcm");
  ClientSettings::instance().logUploadToken = "abcdefghij_klmnopqrs";
  host.answerHostEvent("upload_zip_files_voip", Value(true));
  host.answerMethods("velacord/key_value", [](const channels::MethodCall&) {
    return engine::testing::ScriptedHost::MethodReply::success();
  });
  run(feedback()._conferenceEndEvent(withValidTrace(7, "10001_7_1")));
  ClientSettings::instance().logUploadToken.clear();
  ASSERT_EQ(host.sentMessages("upload_zip_files_voip").size(), 1u);
  EXPECT_FALSE(fs::exists(root));
  EXPECT_TRUE(logged("录音文件 上传录音成功 cid:7 delete:true"));
  bool removed = false;
  for (const auto& call : host.callsOn("velacord/key_value"))
    removed |= call.method == "remove" &&
               call.arguments == Value(std::string(ZelkMeetingFeedBackService::kRecordPathKey));
  EXPECT_TRUE(removed);
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(FeedbackFilesTest, AStoredFailureIsTriedAgainFromTheFolderItNames) {
  QTemporaryDir elsewhere;
  const fs::path folder = elsewhere.path().toStdString();
  touch(folder / "10001_7_1_a" / "rec.pcm");
  const std::string stored = Json{{"cid", 7}, {"feedbackPath", folder.string()}}.dump();
  host.answerMethods("velacord/key_value", [stored](const channels::MethodCall& call) {
    if (call.method == "get")
      return engine::testing::ScriptedHost::MethodReply::success(EncodableValue(stored));
    return engine::testing::ScriptedHost::MethodReply::success();
  });
  run(feedback()._uploadFeedbackFilesOfFailed());
  EXPECT_TRUE(logged("录音文件 开始上传 cid:7 " + folder.string() + " 有效文件:10001_7_1_a"));
  EXPECT_FALSE(logged("录音文件 文件为空"));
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
