/*
 * Checks how byte counts are formatted and how the two file panels talk to the host. Each panel
 * case clears the recorded messages, scripts the host's answer, awaits the task on the fixture's
 * clock, then compares both the result and the single request that was sent. A malformed answer
 * yields an empty optional, while a host failure is thrown to the caller.
 */
#include "app/shell/controls/files_util.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/services/tests/services_fixture.h"
#include "platform/engine/testing/await_task.h"

namespace {

using Json = nlohmann::ordered_json;
using channels::EncodableList;
using channels::EncodableValue;

// A unit is left only above 1024, so 1024 stays in bytes and 1025 becomes KB. Hundredths are cut,
// not rounded: 1075 / 1024 is 1.0498 and gives 1.04, and the largest int64 stops at .99 instead of
// reaching 8388608. A zero fraction is dropped (2KB), but a trailing zero is kept (1.50KB). TB is
// the last unit, so 2^50 bytes read 1024TB.
TEST(PrettyFileSize, HundredthsOfTheLargestFittingUnit) {
  struct Case {
    int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0B"},
      {512, "512B"},
      {1024, "1024B"},
      {1025, "1KB"},
      {1075, "1.04KB"},
      {1536, "1.50KB"},
      {2048, "2KB"},
      {1101005, "1.05MB"},
      {int64_t(1) << 50, "1024TB"},
      {std::numeric_limits<int64_t>::max(), "8388607.99TB"},
      {-5, "-5B"},
  };
  for (const Case& c : cases) EXPECT_EQ(FilesUtil::prettyFileSize(c.bytes), c.text) << c.bytes;
}

class FilesUtilTest : public ServicesTest {};

// The tests compare serialised text, so key order counts as much as the values. ordered_json keeps
// the order written here.
Json panel(const char* fileName) {
  return Json{{"canCreateDirectories", true},
              {"canChooseFiles", false},
              {"canChooseDirectories", true},
              {"allowsMultipleSelection", false},
              {"title", ""},
              {"message", ""},
              {"showMode", ""},
              {"fileName", fileName}};
}

TEST_F(FilesUtilTest, FolderChooserGivesTheChosenPathsOrNothing) {
  using Paths = std::optional<std::vector<std::string>>;
  // An empty list is a valid answer and gives an empty vector, distinct from nullopt. One element
  // that is not a string voids the whole list, so the valid path before it is not returned either.
  struct Case {
    EncodableValue answer;
    Paths expected;
  } cases[] = {
      {EncodableList{EncodableValue("/home/a"), EncodableValue("/home/b")},
       std::vector<std::string>{"/home/a", "/home/b"}},
      {EncodableList{}, std::vector<std::string>{}},
      {EncodableValue(), std::nullopt},
      {EncodableValue("/home/a"), std::nullopt},
      {EncodableList{EncodableValue("/home/a"), EncodableValue(int32_t(3))}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Without this, messages from earlier cases would add to the count that is expected to be
    // exactly one.
    host.clearSent();
    host.answerHostEvent("open_files_select_panel", c.answer);
    EXPECT_EQ(engine::testing::awaitTask(clock, FilesUtil::openSelectPanel()), c.expected);
    const auto sent = host.sentMessages("open_files_select_panel");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].msgType.has_value());
    EXPECT_EQ(*sent[0].params, panel("tesmor").dump());
  }
}

TEST_F(FilesUtilTest, SavePanelGivesTheChosenPathOrNothing) {
  // Only a bare string counts as a path here. A list is turned down even when it holds a single
  // valid path, the reverse of the folder chooser.
  struct Case {
    EncodableValue answer;
    std::optional<std::string> expected;
  } cases[] = {
      {EncodableValue("/home/a/board.png"), "/home/a/board.png"},
      {EncodableValue(), std::nullopt},
      {EncodableValue(false), std::nullopt},
      {EncodableList{EncodableValue("/home/a/board.png")}, std::nullopt},
  };
  for (const Case& c : cases) {
    host.clearSent();
    host.answerHostEvent("open_file_save_panel", c.answer);
    EXPECT_EQ(engine::testing::awaitTask(clock, FilesUtil::openSavePanel()), c.expected);
    const auto sent = host.sentMessages("open_file_save_panel");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(*sent[0].params, panel("Velacord-RezizOdivi.png").dump());
  }
}

TEST_F(FilesUtilTest, AHostFailureReachesTheCaller) {
  // The error surfaces when the task is awaited and is not folded into nullopt, so a caller can
  // tell a failed request from an answer without a path.
  host.failHostEvent("open_file_save_panel", "busy");
  EXPECT_THROW(engine::testing::awaitTask(clock, FilesUtil::openSavePanel()), HostChannelError);
}

}  // namespace
