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

}  // namespace
