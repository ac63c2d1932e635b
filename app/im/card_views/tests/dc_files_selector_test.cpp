#include "app/im/card_views/dc_files_selector.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <fstream>

#include "app/im/card_views/tests/one_element_card.h"
#include "app/im/cards/dc_cloud_file_manager.h"
#include "app/im/cards/idc_ability_num_color_parser.h"
#include "app/im/cards/tests/recording_event.h"
#include "app/shell/controls/desktop_hover_container.h"
#include "platform/engine/testing/window_events.h"
#include "platform/engine/window_input.h"
#include "platform/service/card_file_store.h"
#include "platform/service/loopback_http_server.h"

namespace {

using json = nlohmann::ordered_json;
using Status = DCFileTransferStatus;

class DCFilesSelectorTest : public OneElementCardTest {
 protected:
  DCFilesSelectorTest() {
    RecordingEvent::registerKind();
    RecordingEvent::runs().clear();
    events = R"(<interactive_msg id="ev"/>)";
    tags = R"(<tag name="interactivity_token" value="tok"/><tag name="agent_id" value="0"/>)";
    EXPECT_TRUE(server.listen());
    saved = DCCloudFileManager::hosts();
    DCCloudFileManager::hosts().production = server.baseUrl();
    savedOpener = DCFilesSelector::fileOpener();
    DCFilesSelector::fileOpener() = [this](const std::string& path) {
      opened.push_back(path);
      return true;
    };
    saveDir = dir.path().toStdString() + "/saved/";
    QDir().mkpath(QString::fromStdString(saveDir));
    host.answerHostEvent("event_get_dynamic_config_env", Value(std::string("online")));
    host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
    host.answerHostEvent("dc_action", [this](const Front2NAMessage& m) {
      const json request = json::parse(*m.params);
      if (request["action"] == "open_file_selector")
        return Value(json{{"selected_files", picked}}.dump());
      if (request["action"] == "get_file_save_path")
        return Value(json{{"save_path", saveDir}}.dump());
      return Value();
    });
  }
  ~DCFilesSelectorTest() override {
    card.setRoot(nullptr);
    DCCloudFileManager::hosts() = saved;
    DCFilesSelector::fileOpener() = savedOpener;
  }

  void show(const std::string& attrs, const std::string& contents = "") {
    showCard("<files id=\"s\" title=\"附件\" subTitle=\"报销凭证\" draft=\"0\" select=\"ev\" " +
                 attrs + "/>",
             contents);
    card.show();
    settle();
    selector = element<DCFilesSelector>();
    ASSERT_TRUE(selector && selector->state());
  }
  // Runs the loop, the sockets and the host until `done` (30 s at most).
  // The engine's clock stands still meanwhile: a slow machine must not run
  // the requests' time limits out.
  bool until(const std::function<bool()>& done) {
    QDeadlineTimer deadline(30000);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      clock.flush();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    settle();
    return true;
  }
  void settle() {
    for (int i = 0; i < 5; ++i) {
      clock.flush();
      clock.advance(10);
      QApplication::processEvents();
    }
  }
  std::shared_ptr<CustomFileSelectorState> state() { return selector->state(); }
  static DCViewPtr findIn(const DCViewPtr& node, const std::string& key) {
    if (!node) return nullptr;
    if (node->key == key) return node;
    for (const auto& c : node->children)
      if (auto found = findIn(c, key)) return found;
    return nullptr;
  }
  DCViewPtr view(const std::string& key) { return findIn(state()->content(), key); }
  // The action keys of file `i`, in order.
  std::vector<std::string> actions(size_t i) {
    std::vector<std::string> out;
    const std::string base = "s_file_" + std::to_string(i) + "_";
    auto block = view("s_file_" + std::to_string(i));
    if (!block) return {"(no block)"};
    for (const auto& c : block->children.front()->children)
      if (c->key.rfind(base, 0) == 0) out.push_back(c->key.substr(base.size()));
    return out;
  }
  // Where the card placed the view of `key`, in the card's coordinates.
  QRectF placed(const std::string& key) {
    for (const auto& v : card.placedViews())
      if (v.node->key == key) return v.rect;
    return {};
  }
  // A click in the middle of the view of `key`, through the card's window.
  void tap(const std::string& key) {
    settle();
    const QRectF at = placed(key);
    ASSERT_FALSE(at.isEmpty()) << key;
    window_events::Pointer pointer(card);
    pointer.click(card, at.center());
    settle();
  }
  std::string file(const std::string& name, qint64 size) {
    const QString path = dir.filePath(QString::fromStdString(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
    return path.toStdString();
  }
  // Picks `files` through the add control and waits for every upload's answer.
  void pick(json files) {
    picked = std::move(files);
    const size_t asked = actionData("open_file_selector").size();
    tap("s_files_add");
    ASSERT_TRUE(until([&] { return actionData("open_file_selector").size() > asked; }));
    settle();
    ASSERT_TRUE(until([&] {
      for (const auto& f : state()->files())
        if (f->info.uploadStatus == Status::inProgress) return false;
      return true;
    }));
  }
  std::vector<std::string> toasts() {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("show_native_toast"))
      out.push_back(json::parse(*m.params)["message"].get<std::string>());
    return out;
  }
  std::vector<int> uploadStatuses() {
    std::vector<int> out;
    for (const auto& f : state()->files()) out.push_back(static_cast<int>(*f->info.uploadStatus));
    return out;
  }
  std::string contentOf(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string filesContent(const json& fieldMap) {
    return "<mix_data id=\"f\">" + json{{"type", "file"}, {"fieldMap", fieldMap}}.dump() +
           "</mix_data>";
  }

  service::LoopbackHttpServer server;
  service::CardFileStore store{server};
  DCCloudFileManager::Hosts saved;
  std::function<bool(const std::string&)> savedOpener;
  std::vector<std::string> opened;
  std::string saveDir;
  json picked = json::array();
  std::shared_ptr<DCFilesSelector> selector;
};

TEST_F(DCFilesSelectorTest, PickedFilesUploadAndRunTheHandlerOnceABatch) {
  show(R"(limit_count="3")");
  // The empty list is the head row alone, with the add control.
  EXPECT_EQ(state()->content()->children.size(), 1u);
  ASSERT_TRUE(view("s_files_add"));
  const std::string pdf = file("a.pdf", 1000);
  const std::string note = file("note", 10);
  pick(json::array({json{{"path", "file://" + pdf}},
                    json{{"path", "file:///nowhere/report.final.docx"}},
                    json{{"path", note}, {"name", "备忘"}}}));
  EXPECT_EQ(RecordingEvent::runs().size(), 1u);
  EXPECT_EQ(uploadStatuses(), (std::vector<int>{5, 4, 5}));
  const auto& files = state()->files();
  EXPECT_EQ(files[1]->info.name, "report.final.docx");
  EXPECT_EQ(files[1]->info.type, "WORD");
  EXPECT_EQ(files[2]->info.type, "OTHER");
  EXPECT_EQ(store.files().size(), 2u);
  // Done and previewable: preview and delete; failed: retry and delete, with
  // the failure line; a name without "." is never previewable.
  EXPECT_EQ(actions(0), (std::vector<std::string>{"preview", "delete"}));
  EXPECT_EQ(actions(1), (std::vector<std::string>{"retry", "delete"}));
  EXPECT_EQ(actions(2), (std::vector<std::string>{"delete"}));
  EXPECT_FALSE(view("s_file_0_failed"));
  ASSERT_TRUE(view("s_file_1_failed"));
  EXPECT_EQ(view("s_file_1_failed")->richText->plainText(), "Upload failed, please try again");
  EXPECT_EQ(view("s_file_0_size")->richText->plainText(), "1000B");

  // The value, the draft, and a full list refusing more before the picker.
  const auto input = selector->getUserInput();
  ASSERT_TRUE(input && input->size() == 1);
  EXPECT_EQ((*input)[0].name, "s");
  const json value = json::parse((*input)[0].value);
  ASSERT_EQ(value["files"].size(), 3u);
  EXPECT_EQ(value["files"][0]["type"], "application/pdf");
  EXPECT_EQ(value["files"][0]["state"], "completed");
  EXPECT_EQ(value["files"][1]["state"], "loading");
  EXPECT_EQ(value["files"][2]["type"], "application/octet-stream");
  EXPECT_EQ(value["files"][0]["id"], files[0]->info.id);
  ASSERT_TRUE(draft());
  EXPECT_EQ((*draft())["file_items"].size(), 3u);
  EXPECT_EQ((*draft())["file_items"][1]["uploadStatus"], 4);
  const size_t asked = actionData("open_file_selector").size();
  tap("s_files_add");
  EXPECT_EQ(actionData("open_file_selector").size(), asked);
  EXPECT_EQ(toasts().back(), "The attachment limit is reached");

  // Retry after the file appeared: done, the handler at once; delete drops one.
  // (A retry sends the size the pick found.)
  state()->files()[1]->info.localFilePath = file("report.final.docx", 20);
  state()->files()[1]->info.size = 20;
  tap("s_file_1_retry");
  ASSERT_TRUE(until([&] { return state()->files()[1]->info.uploadStatus == Status::done; }));
  EXPECT_EQ(RecordingEvent::runs().size(), 2u);
  tap("s_file_0_delete");
  ASSERT_TRUE(until([&] { return (*draft())["file_items"].size() == 2; }));
  EXPECT_EQ(state()->files()[0]->info.name, "report.final.docx");
  // A rebuild keeps the live list.
  rebuild();
  EXPECT_EQ(state()->files().size(), 2u);
  EXPECT_EQ(selector->view()->files.size(), 2u);
}

TEST_F(DCFilesSelectorTest, CountAndSizeLimits) {
  struct Case {
    const char* name;
    std::string attrs;
    std::vector<qint64> listed, picks;
    size_t taken;
    std::string toast;
  };
  const Case cases[] = {
      {"count", R"(limit_count="2")", {10}, {10, 20, 30}, 1,
       "最多可上传2个文件，超出部分将无法上传，请确保文件选择正确"},
      // The listed files count: 1000 KB fit in 1 MB, 1100 KB do not.
      {"size fits", R"(limit_size="1")", {600 * 1024}, {200 * 1024, 200 * 1024}, 2, ""},
      {"size passed", R"(limit_size="1")", {600 * 1024}, {300 * 1024, 200 * 1024}, 0,
       "文件上传不能超过1M"},
      // A limit past any byte count refuses nothing.
      {"size without bound", R"(limit_size="9223372036854775807")", {600 * 1024}, {300 * 1024}, 1,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    show(c.attrs);
    json first = json::array();
    for (size_t i = 0; i < c.listed.size(); ++i)
      first.push_back(json{{"path", file("l" + std::to_string(i) + ".txt", c.listed[i])}});
    pick(first);
    json second = json::array();
    for (size_t i = 0; i < c.picks.size(); ++i)
      second.push_back(json{{"path", file("p" + std::to_string(i) + ".txt", c.picks[i])}});
    const size_t toastsBefore = toasts().size();
    pick(second);
    EXPECT_EQ(state()->files().size(), c.listed.size() + c.taken);
    if (c.toast.empty()) {
      EXPECT_EQ(toasts().size(), toastsBefore);
    } else {
      ASSERT_GT(toasts().size(), toastsBefore);
      EXPECT_EQ(toasts().back(), c.toast);
    }
  }
  for (const char* bad : {"abc", "0", "-3"}) {
    reset();
    show(std::string("limit_size=\"") + bad + "\" limit_count=\"" + bad + "\"");
    EXPECT_EQ(selector->view()->limitSize, 50) << bad;
    EXPECT_EQ(selector->view()->limitCount, 50) << bad;
  }
}

TEST_F(DCFilesSelectorTest, DownloadsLandInsideTheSaveFolderUnderTheirLastName) {
  server.route("/workflow/api/card/file/client/download", [](auto ex) {
    ex->respond(200, "DATA:" + ex->request().queryValue("fileId").value_or(""),
                {{"Content-Type", "application/octet-stream"}});
  });
  show(R"(state="1" info="${f.content}")",
       filesContent(json::array({json{{"id", "f1"}, {"name", "../../x"}, {"size", 5}},
                                 json{{"id", "f2"}, {"name", ".."}, {"size", 5}},
                                 json{{"id", "f3"}, {"name", "REPORT.PDF"}, {"size", 5},
                                      {"state", "completed"}, {"localFilePath", "/etc/hostname"}},
                                 json{{"id", "f4"}, {"name", "b.pdf"}, {"allowDownload", false}}})));
  // No add control in download mode; a download not allowed offers nothing.
  EXPECT_FALSE(view("s_files_add"));
  EXPECT_EQ(actions(0), (std::vector<std::string>{"download"}));
  EXPECT_EQ(actions(2), (std::vector<std::string>{"open"}));
  EXPECT_TRUE(actions(3).empty());
  tap("s_file_0_download");
  ASSERT_TRUE(until([&] { return state()->files()[0]->info.downloadStatus == Status::done; }));
  EXPECT_EQ(state()->files()[0]->info.localFilePath, saveDir + "x");
  EXPECT_EQ(contentOf(saveDir + "x"), "DATA:f1");
  EXPECT_FALSE(QFile::exists(dir.filePath("x")));
  tap("s_file_0_open");
  EXPECT_EQ(opened, std::vector<std::string>{saveDir + "x"});
  // ".." names no file: refused, shown as failed.
  tap("s_file_1_download");
  ASSERT_TRUE(until([&] { return state()->files()[1]->info.downloadStatus == Status::failed; }));
  EXPECT_EQ(actions(1), (std::vector<std::string>{"retry"}));
  EXPECT_EQ(view("s_file_1_failed")->richText->plainText(), "Download failed, please try again");
  // A path the card's content names is not opened: the download shows again.
  tap("s_file_2_open");
  ASSERT_TRUE(until([&] { return state()->files()[2]->info.downloadStatus == Status::notStarted; }));
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(actions(2), (std::vector<std::string>{"download"}));

  const struct {
    std::string name;
    std::optional<std::string> target;
  } names[] = {{"a.pdf", saveDir + "a.pdf"}, {"../../x", saveDir + "x"}, {"d\\e.txt", saveDir + "e.txt"},
               {"", std::nullopt}, {".", std::nullopt}, {"..", std::nullopt}, {"a/..", std::nullopt},
               {"a/", std::nullopt}};
  for (const auto& n : names)
    EXPECT_EQ(CustomFileSelectorState::downloadTarget(saveDir, n.name), n.target) << n.name;
}

TEST_F(DCFilesSelectorTest, PauseStopsARunningDownload) {
  std::vector<std::shared_ptr<service::HttpExchange>> held;
  server.route("/workflow/api/card/file/client/download", [&held](auto ex) { held.push_back(ex); });
  show(R"(state="1" info="${f.content}")", filesContent(json::array({json{{"id", "f1"}, {"name", "a.pdf"}}})));
  tap("s_file_0_download");
  ASSERT_TRUE(until([&] { return !held.empty(); }));
  // Busy: the turning icon, preview and pause.
  EXPECT_EQ(view("s_busy")->kind, "embedded");
  EXPECT_EQ(actions(0), (std::vector<std::string>{"preview", "pause"}));
  tap("s_file_0_pause");
  EXPECT_EQ(state()->files()[0]->info.downloadStatus, Status::paused);
  ASSERT_TRUE(until([&] { return actions(0) == std::vector<std::string>{"preview", "download"}; }));
  EXPECT_EQ(state()->files()[0]->info.downloadStatus, Status::paused);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(saveDir + "a.pdf")));
}

TEST_F(DCFilesSelectorTest, DraftsWinOverTheContentAndKeepTheirStatuses) {
  const std::string content = filesContent(json::array({json{{"id", "c1"}, {"name", "c.pdf"}}}));
  struct Case {
    const char* name;
    std::string draft;
    std::vector<std::string> names;
  };
  const json running{{"file_items", json::array({json{{"id", ""}, {"name", "u.docx"}, {"size", 3},
                                                       {"type", "WORD"}, {"uploadStatus", 1},
                                                       {"downloadStatus", 1}},
                                                  7})}};
  const Case cases[] = {
      {"running", running.dump(), {"u.docx"}},
  };
  // A draft that is no object with a "file_items" list fails its reading.
  for (const char* bad : {"[1]", R"({"file_items":3})", R"({"other":[]})", "{"}) {
    EXPECT_THROW(DCFilesSelector::restoreDraft(bad), std::exception) << bad;
  }
  show(R"(info="${f.content}")", content);
  // The card changed (it is new) and its content holds the files: no draft.
  EXPECT_TRUE(selector->isRemoveInputDraft(1, logic.engine->wholeContent));
  // Built again unchanged, a readable draft wins over the content's list.
  DynamicEngineLogic::getInstance().msgXmlChanged = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("card-1", "s", c.draft, false);
    rebuild();
    std::vector<std::string> names;
    for (const auto& f : selector->files) names.push_back(f.name);
    EXPECT_EQ(names, c.names);
  }
  // A file stored while uploading comes back uploading: busy, delete only.
  reset();
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("card-1", "s", running.dump(), false);
  show("");
  EXPECT_EQ(state()->files()[0]->info.uploadStatus, Status::inProgress);
  EXPECT_EQ(state()->files()[0]->info.downloadStatus, Status::inProgress);
  EXPECT_EQ(actions(0), (std::vector<std::string>{"delete"}));
  EXPECT_TRUE(view("s_busy"));
  EXPECT_FALSE(view("s_file_0_failed"));
  EXPECT_FALSE(selector->isRemoveInputDraft(1, logic.engine->wholeContent));
}

TEST_F(DCFilesSelectorTest, PreviewOpensTheGivenAddressOrAsksTheStore) {
  std::string answer = R"({"code":200,"data":"https://preview.example/p1"})";
  server.route("/workflow/api/card/file/client/preview",
               [&answer](auto ex) { ex->respondJson(200, answer); });
  show(R"(state="1" preview_type="web" info="${f.content}")",
       filesContent(json::array({json{{"id", "f1"}, {"name", "a.pdf"}, {"previewUrl", "https://given.example/a"}},
                                 json{{"id", "f2"}, {"name", "b.xlsx"}}})));
  auto browsed = [&] {
    std::vector<std::string> out;
    for (const auto& a : actionData("open_browser"))
      out.push_back(a["url"].get<std::string>() + " " + a["open_type"].get<std::string>() + " [" +
                    a["agent_id"].get<std::string>() + "]");
    return out;
  };
  tap("s_file_0_preview");
  ASSERT_TRUE(until([&] { return browsed().size() == 1; }));
  tap("s_file_1_preview");
  ASSERT_TRUE(until([&] { return browsed().size() == 2; }));
  // The agent id "0" counts as none.
  EXPECT_EQ(browsed(), (std::vector<std::string>{"https://given.example/a N []",
                                                 "https://preview.example/p1 N []"}));
  answer = R"({"code":200,"data":""})";
  tap("s_file_1_preview");
  ASSERT_TRUE(until([&] { return !toasts().empty(); }));
  EXPECT_EQ(toasts().back(), "Preview failed, please try again");
}

TEST_F(DCFilesSelectorTest, EachActionIsAHoverBoxWithItsTip) {
  show(R"(state="1" preview_type="web" info="${f.content}")",
       filesContent(json::array({json{{"id", "f1"}, {"name", "a.pdf"}}})));
  struct Case {
    const char* key;
    const char* tip;
    double leftMargin;
  };
  for (const Case& c : std::vector<Case>{{"s_file_0_preview", "Preview", 8},
                                          {"s_file_0_download", "Download", 4}}) {
    SCOPED_TRACE(c.key);
    auto box = view(c.key);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->width, 24.0);
    EXPECT_EQ(box->height, 24.0);
    EXPECT_EQ(box->margins.left, c.leftMargin);
    // The shared hover box, with the action's tip.
    ASSERT_TRUE(box->hoverContainer);
    EXPECT_EQ(box->hoverContainer->message.toStdString(), c.tip);
    EXPECT_EQ(box->hoverContainer->icon.width, 16.0);
    EXPECT_TRUE(box->tooltip.empty());
  }
}

// Hovered, an action's box takes the shared box's look: the blue highlight
// "#143377FF" with corners of 4 over its 24 x 24, and the shared tooltip
// with its tip, centred 10 above the box; leaving or pressing puts it away.
TEST_F(DCFilesSelectorTest, AHoveredActionShowsTheSharedBoxHighlightAndTooltip) {
  show(R"(state="1" preview_type="web" info="${f.content}")",
       filesContent(json::array({json{{"id", "f1"}, {"name", "a.pdf"}}})));
  // In a window with room above the card for the tooltip.
  QWidget window;
  window.resize(400, 400);
  card.setParent(&window);
  card.move(0, 150);
  card.resize(400, 240);
  window.show();
  settle();
  QRectF box;
  for (const auto& v : card.placedViews())
    if (v.node->key == "s_file_0_download") box = v.rect;
  ASSERT_FALSE(box.isEmpty());
  EXPECT_EQ(box.size(), QSizeF(24, 24));
  window_events::Pointer pointer(card);
  auto move = [&](QPointF at) {
    pointer.move(card, at);
    settle();
  };
  const QImage before = card.grab().toImage();
  move(box.center());
  const WindowTooltip* tip = card.shownBoxTip();
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->message(), "Download");
  EXPECT_EQ(tip->parentWidget(), &window);
  const QPoint boxInWindow = card.mapTo(card.window(), box.topLeft().toPoint());
  const QRect at = tip->geometry();
  EXPECT_NEAR(at.bottom() + 1, boxInWindow.y() + 12 - 10, 1);
  EXPECT_LE(at.left(), boxInWindow.x() + 12);
  EXPECT_GE(at.right(), boxInWindow.x() + 12);
  // The highlight: the box's corner pixel (inside its rounding) stays as it
  // was, one inside takes the blue over what was there.
  const QImage hovered = card.grab().toImage();
  const QPoint inside = box.topLeft().toPoint() + QPoint(2, 12);
  const QColor was = before.pixelColor(inside), now = hovered.pixelColor(inside);
  const QColor blue = QColor::fromRgba(DesktopHoverContainer::kHoverArgb);
  const double a = blue.alphaF();
  EXPECT_NEAR(now.red(), was.red() * (1 - a) + blue.red() * a, 2);
  EXPECT_NEAR(now.green(), was.green() * (1 - a) + blue.green() * a, 2);
  EXPECT_NEAR(now.blue(), was.blue() * (1 - a) + blue.blue() * a, 2);
  EXPECT_EQ(hovered.pixelColor(box.topLeft().toPoint()),
            before.pixelColor(box.topLeft().toPoint()));
  move(QPointF(2, 2));
  EXPECT_FALSE(card.shownBoxTip());
  move(box.center());
  ASSERT_TRUE(card.shownBoxTip());
  pointer.press(card, box.center());
  settle();
  EXPECT_FALSE(card.shownBoxTip());
  pointer.release(card, box.center());
  settle();
  // The pointer left the window: the tip goes with it.
  move(QPointF(2, 2));
  move(box.center());
  EXPECT_TRUE(card.shownBoxTip());
  pointer.leave();
  settle();
  EXPECT_FALSE(card.shownBoxTip());
  card.setParent(nullptr);
  // The click on the box started a download: it ends (the test server has
  // no such file) before the test does, so nothing of it runs on into the exit.
  EXPECT_TRUE(until([&] { return state()->files()[0]->info.downloadStatus == Status::failed; }));
}

TEST_F(DCFilesSelectorTest, TheListShowsBusyFailedAndDoneFiles) {
  std::vector<std::shared_ptr<service::HttpExchange>> held;
  show(R"(limit_count="9")");
  const std::string a = file("方案.pdf", 2048), b = file("预算.xlsx", 1536 * 1024);
  pick(json::array({json{{"path", a}}, json{{"path", "/nowhere/行程.docx"}}}));
  server.route("/workflow/api/card/file/client/upload", [&held](auto ex) { held.push_back(ex); });
  picked = json::array({json{{"path", b}}, json{{"path", file("合影.png", 300)}}});
  tap("s_files_add");
  ASSERT_TRUE(until([&] { return held.size() == 2; }));
  EXPECT_EQ(uploadStatuses(), (std::vector<int>{5, 4, 1, 1}));
  EXPECT_EQ(actions(2), (std::vector<std::string>{"delete"}));
  // Deleting one of two running uploads keeps the other.
  tap("s_file_3_delete");
  EXPECT_EQ(state()->files().size(), 3u);
  EXPECT_EQ(state()->files()[2]->info.name, "预算.xlsx");
  card.resize(400, 240);
  settle();
  const QImage shot = card.grab().toImage();
  if (const char* out = std::getenv("VELACORD_CARD_SCREENSHOT")) shot.save(out, "PNG");
  // The failure line's red is drawn, and the second block's kind icon.
  bool red = false;
  for (int x = 0; x < shot.width() && !red; ++x)
    for (int y = 0; y < shot.height() && !red; ++y) {
      const QColor c = shot.pixelColor(x, y);
      red = c.red() > 220 && c.green() < 120 && c.blue() < 100;
    }
  EXPECT_TRUE(red);
  for (auto& ex : held) ex->respondJson(200, R"({"code":200,"data":{"fileId":"late"}})");
  ASSERT_TRUE(until([&] { return state()->files()[2]->info.uploadStatus == Status::done; }));
  // The answer for the deleted file changed only its own record.
  EXPECT_EQ(state()->files().size(), 3u);
  EXPECT_EQ(RecordingEvent::runs().size(), 2u);
}

// The store holding one upload keeps only that file busy; released, it is
// stored and shows done like the others.
TEST_F(DCFilesSelectorTest, AHeldUploadStaysBusyUntilTheStoreAnswers) {
  show(R"(limit_count="9")");
  store.holdUploadsOf("slow.xlsx");
  picked = json::array({json{{"path", file("fast.pdf", 100)}}, json{{"path", file("slow.xlsx", 200)}},
                        json{{"path", "/nowhere/gone.docx"}}});
  tap("s_files_add");
  ASSERT_TRUE(until([&] { return store.heldUploads() == 1 && store.files().size() == 1; }));
  ASSERT_TRUE(until([&] { return uploadStatuses() == std::vector<int>{5, 1, 4}; }));
  EXPECT_EQ(store.files().begin()->second.name, "fast.pdf");
  EXPECT_EQ(actions(1), (std::vector<std::string>{"delete"}));
  EXPECT_TRUE(view("s_file_2_failed"));
  // The drawn controls name their boxes for the window's scripted taps.
  card.resize(400, 240);
  settle();
  const QVariantMap targets = card.property(engine::kTapTargetsProperty).toMap();
  EXPECT_TRUE(targets.contains("s_files_add"));
  EXPECT_TRUE(targets.contains("s_file_1_delete"));
  EXPECT_FALSE(targets.contains("s_file_1_name"));
  // Not the whole batch has answered yet.
  EXPECT_TRUE(RecordingEvent::runs().empty());

  store.releaseHeldUploads();
  ASSERT_TRUE(until([&] { return uploadStatuses() == std::vector<int>{5, 5, 4}; }));
  EXPECT_EQ(store.heldUploads(), 0u);
  EXPECT_EQ(store.files().size(), 2u);
  EXPECT_EQ(RecordingEvent::runs().size(), 1u);
}

}  // namespace
