/*
 * Checks how parseEntryArguments turns a command line into page, language and host socket, and
 * which command lines it refuses by throwing EntryArgumentError.
 */
#include "platform/engine/entry_arguments.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(EntryArgumentsTest, ParsesPageLanguageAndHost) {
  struct Case {
    QStringList args;
    std::optional<std::string> page;
    std::string lang;
    std::string host;
  };
  // Without --page the page is nullopt, while an empty --page gives an empty string, so the two
  // stay distinct. Without --lang the language is "zh". Both "--key value" and "--key=value" are
  // accepted.
  const Case cases[] = {
      {{"App", "--page", "/ConfMainWindow", "--lang", "en", "--host", "/tmp/s"},
       "/ConfMainWindow",
       "en",
       "/tmp/s"},
      {{"App", "--host", "/tmp/s"}, std::nullopt, "zh", "/tmp/s"},
      {{"App", "--page=ConfMemberList?data=%7B%7D", "--host=/tmp/s"},
       "ConfMemberList?data=%7B%7D",
       "zh",
       "/tmp/s"},
      {{"App", "--lang", "zh", "--host", "/tmp/s", "--page", ""}, "", "zh", "/tmp/s"},
  };
  for (const auto& c : cases) {
    EntryArguments a = parseEntryArguments(c.args);
    EXPECT_EQ(a.page, c.page) << c.args.join(' ').toStdString();
    EXPECT_EQ(a.lang, c.lang) << c.args.join(' ').toStdString();
    EXPECT_EQ(a.hostSocket, c.host) << c.args.join(' ').toStdString();
  }
}

TEST(EntryArgumentsTest, RejectsBadArguments) {
  // --host is required and needs a value. Unknown options, stray words and a repeated --page are
  // refused, and so is an empty --lang, although an empty --page is fine.
  const QStringList cases[] = {
      {"App"},
      {"App", "--page", "/x"},
      {"App", "--host"},
      {"App", "--host", "/tmp/s", "--color", "red"},
      {"App", "--host", "/tmp/s", "stray"},
      {"App", "--host", "/tmp/s", "--lang", ""},
      {"App", "--host", "/tmp/s", "--page", "/a", "--page", "/b"},
  };
  for (const auto& args : cases)
    EXPECT_THROW(parseEntryArguments(args), EntryArgumentError) << args.join(' ').toStdString();
}

}  // namespace
}  // namespace engine
