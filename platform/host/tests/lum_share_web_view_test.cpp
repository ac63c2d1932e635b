/*
 * Feeds window events to the page that shows a shared document and compares the text lines it
 * displays after each one. A share status event names the document and the sharer, and a separate
 * show event decides whether anything is displayed. State is kept per engine id, so an id that has
 * heard no event has no lines. Events go straight into the view with no socket between, which is
 * why the lines can be read at once.
 */
#include "platform/host/lum_share_web_view.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"

namespace devhost {
namespace {

using engine::testing::qtApp;
using Lines = std::vector<std::string>;

// The data goes in as base64, so its separators need no JSON escaping: "a|b|c" becomes "YXxifGM=".
// The action is pasted in raw and must hold no quotes or backslashes. The uid is written as a bare
// number.
std::string shareStatus(const std::string& action, const std::string& data, int64_t uid) {
  const std::string base64 = QByteArray::fromStdString(data).toBase64().toStdString();
  return R"({"action":")" + action + R"(","base64ShareData":")" + base64 +
         R"(","shareType":2,"shareUid":)" + std::to_string(uid) + "}";
}

class LumShareWebViewTest : public ::testing::Test {
 protected:
  LumShareWebViewTest() {
    qtApp();
    HostSettings settings;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    // The second callback looks up a sharer's name: 10003 is the one uid it knows, any other gives
    // an empty string.
    view_ = std::make_unique<LumShareWebView>(
        *host_, [](EngineId) { return std::nullopt; },
        [](int64_t uid) { return uid == 10003 ? std::string("李华") : std::string(); });
  }
  void hear(EngineId engine, const std::string& event, const std::string& params) {
    view_->heard({engine, event, params});
  }

  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<LumShareWebView> view_;
};

// The page follows the window's requests and the share it reported; what is
// not a knowledge share, or not well formed, changes nothing.
TEST_F(LumShareWebViewTest, ThePageShowsTheSharedDocumentWhileTheWindowAsks) {
  const std::string doc = "token-1|doc-4711|https://docs.velacord.test/doc-4711";
  struct Step {
    const char* what;
    std::string event, params;
    Lines expected;
  };
  const Lines opening{"正在打开共享的文档…", "知识库文档"};
  const Lines document{"https://docs.velacord.test/doc-4711", "知识库文档 doc-4711",
                       "李华 正在共享此文档"};
  // The rows run in order on one view. A row that must change nothing expects the lines of the row
  // before it, so moving a row changes what it proves.
  const Step steps[] = {
      {"hidden at first", "update_fullscreen_show", "", {}},
      {"shown before the share is known", "show_lumshare_webview",
       R"({"lumshare_webview_show":true})", opening},
      {"another share kind", "update_share_status", shareStatus("start_rezizodivi", "a|b|c", 10003),
       opening},
      {"the knowledge share", "update_share_status", shareStatus("start_lum_share", doc, 10003),
       document},
      {"a flag that is no truth value", "show_lumshare_webview",
       R"({"lumshare_webview_show":"no"})", document},
      {"parameters that are no JSON", "show_lumshare_webview", "{", document},
      {"hidden", "show_lumshare_webview", R"({"lumshare_webview_show":false})", {}},
      {"shown again, the same share", "show_lumshare_webview", R"({"lumshare_webview_show":true})",
       document},
  };
  for (const Step& step : steps) {
    hear(3, step.event, step.params);
    EXPECT_EQ(view_->lines(3), step.expected) << step.what;
  }
  EXPECT_TRUE(view_->lines(4).empty()) << "another window";

  // Share data without its three parts, and a sharer nobody knows.
  hear(5, "show_lumshare_webview", R"({"lumshare_webview_show":true})");
  hear(5, "update_share_status", shareStatus("start_lum_share", "only-a-token", 10009));
  EXPECT_EQ(view_->lines(5), opening);
  // The share data is the number 7 here, so it has to be refused for its type before any decoding.
  hear(5, "update_share_status", R"({"action":"start_lum_share","base64ShareData":7})");
  EXPECT_EQ(view_->lines(5), opening);
}

}  // namespace
}  // namespace devhost
