// The main engine's rezizodivi state in a meeting of the scenario world: the
// tool picked in the tool window, the start and close of a board, the tool
// window's fate by permission, the share stream's frames, renaming, and
// saving an annotation's picture.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include "app/l10n/s.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_video_render_view.h"
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/mainwindow/share/tests/share_state_fixture.h"
#include "app/meeting/model/data/model_errors.h"

namespace {

using namespace share_testing;

// An annotation layer: a yellow stroke over transparent ground.
class AnnotationView : public QWidget {
 public:
  // Without a system background the unpainted part of the widget stays transparent, which the
  // saved picture's alpha is checked against. The size of 60 by 30 is the base for the expected
  // 120 by 60 picture.
  AnnotationView() {
    setAttribute(Qt::WA_NoSystemBackground);
    resize(60, 30);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(QRect(10, 10, 20, 5), Qt::yellow);
  }
};

// Joining a meeting is left to each test, because some of them check the state object without one.
// The counter goes up with each listener call, so tests set it to zero right before the step they
// measure.
class ConfRezizOdiviStateTest : public ShareStateTest {
 protected:
  ConfRezizOdiviStateTest() {
    board = ConfRezizOdiviStateChangeNotifier::create();
    board->addListener([this] { ++notified; });
  }
  // The wrapper is a process-wide singleton, so its running flag would otherwise carry over and
  // make the next test start with a board already running.
  ~ConfRezizOdiviStateTest() override {
    board->dispose();
    ZelkRezizOdiviWrapper::instance().ongoingElsewhere = false;
  }

  // Commands arrive the way another engine would send them, through the channel. The clock is then
  // run until idle so that asynchronous follow-ups are finished before the caller asserts. If the
  // handler throws, the exception leaves here before the clock runs, and the test has to run it
  // itself.
  void command(const std::string& name, const Json& params = Json::object()) {
    ZelkMeetingChannel::instance().deliver(name, toEncodable(params));
    clock.runUntilIdle();
  }
  // Dereferences the meeting's board record, so it must not be called while a test has set that
  // pointer to null.
  ZelkRezizOdiviData& data() { return *conf().shareData.rezizOdiviData; }
  // A board of `type` started by `sponsor`, with its permissions.
  void shareBoard(ZelkRezizOdiviType type, int64_t sponsor, bool allowAdd, bool sharerEnable) {
    // Writes into the existing record and touches just these five fields. Others, such as
    // recognize, allowModify or the undo and redo sizes, keep what an earlier step left in them.
    data().type = type;
    data().rezizOdiviId = "wb-1";
    data().sponsorId = std::to_string(sponsor);
    data().allowAdd = allowAdd;
    data().sharerEnable = sharerEnable;
  }
  // Gives the names in the order they were sent, counting everything since the last clearSent. The
  // prefix filter drops the other state syncs, such as the conference info pushes.
  std::vector<std::string> toolWindowMethods() const {
    std::vector<std::string> out;
    for (const Json& sync : hostCommands("engine_state_sync")) {
      const std::string method = sync.value("callMethod", "");
      if (method.rfind("white_board_", 0) == 0) out.push_back(method);
    }
    return out;
  }
  // A substring match over all recorded plugin calls. Clear host.rtcCalls before the step under
  // test, or a call from an earlier step will satisfy it.
  bool pluginCalled(const std::string& part) const {
    for (const auto& call : host.rtcCalls)
      if (call.find(part) != std::string::npos) return true;
    return false;
  }

  std::shared_ptr<ConfRezizOdiviStateChangeNotifier> board;
  int notified = 0;
};

TEST_F(ConfRezizOdiviStateTest, TheMouseStopsDrawingEveryOtherToolDraws) {
  auto& render = ZelkRezizOdiviWrapper::instance().render;
  struct Step {
    Json params;
    bool drawing;
    bool fails;
  };
  // The rows depend on their order, since the render keeps its state between them. The row with 12
  // leaves drawing on, so the following rows that change nothing, or fail, must still see it on;
  // the last two show that valid tools work again after the failures.
  const Step steps[] = {
      {{{"selectItemType", 3}}, true, false},    // pen
      {{{"selectItemType", 0}}, false, false},   // mouse
      {{{"selectItemType", 12}}, true, false},   // save, the last tool
      {{{"selectItemType", "0"}}, true, false},  // not an integer: unchanged
      {{{"selectItemType", 0.0}}, true, false},
      {Json::object(), true, false},
      // An integer indexes the tools: one outside them fails, unchanged.
      {{{"selectItemType", 13}}, true, true},
      {{{"selectItemType", -1}}, true, true},
      {{{"selectItemType", 1}}, true, false},  // laser
      {{{"selectItemType", 0}}, false, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.params.dump());
    bool failed = false;
    // A bad index is expected to come out of the channel's deliver call itself. Only the range
    // error is caught, so any other exception fails the test.
    try {
      command("white_board_tool_select_item_to_main", step.params);
    } catch (const MeetingRangeError&) {
      failed = true;
    }
    EXPECT_EQ(failed, step.fails);
    EXPECT_EQ(render.allowDrawing(), step.drawing);
  }
}

TEST_F(ConfRezizOdiviStateTest, StartSuccessDecidesTheToolWindowByPermission) {
  struct Case {
    const char* what;
    int64_t sponsor;
    bool allowAdd, sharerEnable;
    std::vector<std::string> methods;
  };
  // A viewer who may not add gets the tool reset and the window hidden. The sharer gets the window
  // opened even though allowAdd is false, because sharerEnable is set, followed by two state
  // updates. A viewer who may add gets one state update, and the start itself neither opens nor
  // hides the window.
  const Case cases[] = {
      {"viewer without add permission",
       kAlice,
       false,
       false,
       {"white_board_tool_select_item", "white_board_tool_select_item_to_main",
        "white_board_tool_hide_window"}},
      {"own board without add permission",
       kSelf,
       false,
       true,
       {"white_board_tool_open_window", "white_board_update_state", "white_board_update_state"}},
      {"viewer who may add", kAlice, true, false, {"white_board_update_state"}},
  };
  joinMeeting();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shareBoard(ZelkRezizOdiviType::rezizOdivi, c.sponsor, c.allowAdd, c.sharerEnable);
    // Cleared first so that the true value checked below can only come from the start command, not
    // from the preceding row.
    data().recognize = false;
    host.clearSent();
    host.rtcCalls.clear();
    notified = 0;
    command("white_board_start_success");
    EXPECT_TRUE(ZelkRezizOdiviWrapper::instance().ongoingElsewhere);
    EXPECT_EQ(toolWindowMethods(), c.methods);
    // Recognition is on while nothing is stored.
    EXPECT_TRUE(board->allowRecognize);
    EXPECT_TRUE(data().recognize);
    EXPECT_TRUE(pluginCalled("toggleGraphRecognizer"));
    EXPECT_TRUE(pluginCalled("change nickname"));
    EXPECT_TRUE(pluginCalled("setPermission"));
    EXPECT_EQ(notified, 1);
  }
  EXPECT_TRUE(logged("_startRezizOdiviSuccess"));
}

// The record says a board is shared, but no start success has arrived, so the running flag is
// still off. That flag, not the record, gates both the tool window commands and the permission
// call to the plugin.
TEST_F(ConfRezizOdiviStateTest, PermissionsWaitForARunningBoard) {
  joinMeeting();
  shareBoard(ZelkRezizOdiviType::rezizOdivi, kAlice, false, false);
  board->_updatePermission();
  clock.runUntilIdle();
  EXPECT_TRUE(toolWindowMethods().empty());
  EXPECT_FALSE(pluginCalled("setPermission"));
}

TEST_F(ConfRezizOdiviStateTest, CloseSuccessClearsTheBoardAndClosesTheToolWindow) {
  joinMeeting();
  command("white_board_start_success");
  // The two fields are filled by hand so that their reset is visible. The close must clear the
  // page text, or the next board would begin with the label of this one.
  conf().shareData.annotationAsked = true;
  board->pageText = "2/3";
  host.clearSent();
  notified = 0;
  command("white_board_close_success");
  EXPECT_FALSE(ZelkRezizOdiviWrapper::instance().ongoingElsewhere);
  EXPECT_FALSE(conf().shareData.annotationAsked);
  EXPECT_FALSE(board->pageText);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(toolWindowMethods(), (std::vector<std::string>{"white_board_tool_close_window"}));
}

TEST_F(ConfRezizOdiviStateTest, StateUpdatesMergeAndGoToTheToolEngine) {
  joinMeeting();
  shareBoard(ZelkRezizOdiviType::annotate, kAlice, true, false);
  command("white_board_update_state", {{"undoSize", 3}, {"redoSize", 1}});
  EXPECT_EQ(data().undoSize, 3);
  EXPECT_EQ(data().redoSize, 1);
  const auto pushes = relayed("update_conference_info");
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_EQ(pushes[0]["engineTypes"],
            Json::array({typeCodeOf(ConfFrontEngineType::rezizOdiviTool)}));
  EXPECT_TRUE(pushes[0]["callParams"].contains("shareData"));
  EXPECT_EQ(notified, 1);

  // A wrong kind of value fails the command, on to the channel's caller (in the
  // engine its guarded zone), and leaves every field as it was.
  host.clearSent();
  // Here redoSize is valid on its own, yet it must not be stored next to the bad undoSize: it
  // stays 1 instead of becoming 4. The update is all or nothing, with no push and no notification.
  EXPECT_ANY_THROW(command("white_board_update_state", {{"redoSize", 4}, {"undoSize", "many"}}));
  // The exception left the helper before it ran the clock, so pending work is flushed here;
  // otherwise the checks that nothing was pushed would prove little.
  clock.runUntilIdle();
  EXPECT_EQ(data().undoSize, 3);
  EXPECT_EQ(data().redoSize, 1);
  EXPECT_TRUE(relayed("update_conference_info").empty());
  EXPECT_EQ(notified, 1);
}

// Frames of big and small views change neither the flag nor the notification count. The two
// expected notifications are one for the share view's start and one for its stop.
TEST_F(ConfRezizOdiviStateTest, ShareStreamFramesOnlyFromShareViews) {
  auto view = [](ZelkVideoRenderType type) {
    return std::make_shared<ZelkVideoRenderView>(CommSdkTextureWidget{}, 5, type);
  };
  board->teklVideoFrameStart(view(ZelkVideoRenderType::big));
  EXPECT_FALSE(board->shareFrameStarted);
  EXPECT_EQ(notified, 0);
  board->teklVideoFrameStart(view(ZelkVideoRenderType::share));
  EXPECT_TRUE(board->shareFrameStarted);
  board->teklVideoFrameStop(view(ZelkVideoRenderType::small));
  EXPECT_TRUE(board->shareFrameStarted);
  board->teklVideoFrameStop(view(ZelkVideoRenderType::share));
  EXPECT_FALSE(board->shareFrameStarted);
  EXPECT_EQ(notified, 2);
}

TEST_F(ConfRezizOdiviStateTest, RenamingOneselfRenamesOnTheBoardWhileOneIsShared) {
  joinMeeting();
  // The board runs in both passes, so the type in the board data is what decides whether the new
  // name is passed on.
  command("white_board_start_success");
  for (ZelkRezizOdiviType type : {ZelkRezizOdiviType::none, ZelkRezizOdiviType::annotate}) {
    SCOPED_TRACE(enumText(type));
    data().type = type;
    // The start command itself makes nickname calls, so the record is emptied before each pass and
    // only the rename can match.
    host.rtcCalls.clear();
    auto renamed = ConferenceMember::create(kSelf, std::nullopt, "Me");
    renamed->customName = "Captain";
    board->onConferenceMemberChanged(conf(), renamed, {}, std::string("Captain"), {}, {});
    auto other = ConferenceMember::create(kBob, std::nullopt, "Bob");
    // Another member's change arrives while the same board is shared and must not reach the
    // plugin: only one's own name is set on the board.
    board->onConferenceMemberChanged(conf(), other, {}, {}, {}, {});
    clock.runUntilIdle();
    EXPECT_EQ(pluginCalled("Captain"), type == ZelkRezizOdiviType::annotate);
    EXPECT_FALSE(pluginCalled("Bob"));
  }
}

// Sets up a viewer of somebody else's annotation: the sponsor is not oneself, adding is allowed,
// and the key is attached to a real widget that can be rendered to a picture.
class ConfRezizOdiviSaveTest : public ConfRezizOdiviStateTest {
 protected:
  ConfRezizOdiviSaveTest() {
    joinMeeting();
    shareBoard(ZelkRezizOdiviType::annotate, kAlice, true, false);
    board->annotateViewerKey.attach(&annotation);
  }
  // Clearing first means that the toasts and answers read afterwards belong to this save alone.
  void save(const QString& path) {
    host.clearSent();
    command("white_board_tool_save_annotate_viewer", {{"filePath", path.toStdString()}});
  }
  // The toasts over the main window.
  std::vector<std::string> mainWindowToasts() const {
    // A toast without the main window flag counts as false and is skipped, so an empty result does
    // not mean that no toast was sent at all.
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("show_native_toast")) {
      const Json params = Json::parse(*m.params);
      if (params.value("isToMainWinow", false)) out.push_back(params.at("message"));
    }
    return out;
  }
  // The answers to the sharer's tool bar, which shows them: (file path, saved).
  std::vector<std::pair<std::string, bool>> answers() const {
    // Besides collecting, this checks that each answer is addressed to the tool engine and to no
    // other, so a wrongly addressed answer fails every test that calls it.
    std::vector<std::pair<std::string, bool>> out;
    for (const Json& sync : relayed("white_board_tool_save_annotate_result")) {
      EXPECT_EQ(sync["engineTypes"],
                Json::array({typeCodeOf(ConfFrontEngineType::rezizOdiviTool)}));
      out.emplace_back(sync["callParams"]["filePath"], sync["callParams"]["succeed"]);
    }
    return out;
  }

  QTemporaryDir dir;
  AnnotationView annotation;
};

TEST_F(ConfRezizOdiviSaveTest, TheAnnotationIsSavedAtTwiceItsSize) {
  const QString path = dir.filePath("note.png");
  save(path);
  // A viewer's save: the main window shows the outcome; the tool bar hears none.
  EXPECT_EQ(mainWindowToasts(), std::vector<std::string>{S().save_succeed()});
  EXPECT_TRUE(answers().empty());
  QImage saved;
  ASSERT_TRUE(saved.load(path, "PNG"));
  // Twice 60 by 30 is 120 by 60. The stroke covers x 10 to 29 and y 10 to 14, which doubles to x
  // 20 to 59 and y 20 to 29. So (40, 24) lies inside it, while (4, 4) is bare ground and must have
  // alpha 0.
  EXPECT_EQ(saved.size(), QSize(120, 60));
  EXPECT_EQ(saved.pixelColor(40, 24), QColor(Qt::yellow));
  EXPECT_EQ(saved.pixelColor(4, 4).alpha(), 0);
  // Nothing but the picture is left beside it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"note.png"});
}

TEST_F(ConfRezizOdiviSaveTest, OnlyAnAnnotationWithATextPathIsSaved) {
  data().type = ZelkRezizOdiviType::rezizOdivi;
  save(dir.filePath("board.png"));
  // Not an annotation: nothing is saved, nothing shown, nobody answered.
  EXPECT_TRUE(toasts().empty());
  EXPECT_TRUE(answers().empty());
  host.clearSent();
  // Back to an annotation, so that the path is the only reason left to refuse. The two commands
  // cover a path that is a number and a path that is absent; neither may leave a file in the
  // folder.
  data().type = ZelkRezizOdiviType::annotate;
  command("white_board_tool_save_annotate_viewer", {{"filePath", 7}});
  command("white_board_tool_save_annotate_viewer", Json::object());
  // Without a path there is nobody to answer.
  EXPECT_TRUE(answers().empty());
  EXPECT_TRUE(host.sentMessages("show_native_toast").empty());
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(ConfRezizOdiviSaveTest, APathIsTakenAsGivenAndAFailedWriteIsRaised) {
  // A relative path is the engine's folder's, as the file system reads it.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  save(QStringLiteral("note.png"));
  // The working folder belongs to the whole process. It is restored before the first assertion,
  // because a failing ASSERT leaves the test at once and later tests would then run inside a
  // folder that gets deleted.
  QDir::setCurrent(before);
  EXPECT_EQ(mainWindowToasts(), std::vector<std::string>{S().save_succeed()});
  EXPECT_TRUE(QImage(dir.filePath("note.png"), "PNG").size() == QSize(120, 60));
  ASSERT_TRUE(QFile::remove(dir.filePath("note.png")));

  // Prepares two obstacles: a folder whose name a save will aim at, and a file with known content
  // that a later save must leave alone.
  ASSERT_TRUE(QDir(dir.path()).mkdir("taken"));
  QFile kept(dir.filePath("kept.png"));
  ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
  kept.write("old");
  kept.close();
  struct Case {
    const char* what;
    QString path;
  };
  const Case cases[] = {
      {"empty path", QString()},
      {"missing folder", dir.filePath("missing/note.png")},
      {"a folder", dir.filePath("taken")},
  };
  // The write's failure goes to the engine's report; no toast claims either outcome.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each row so that exactly one report per failed write can be required.
    uncaught.clear();
    save(c.path);
    EXPECT_TRUE(mainWindowToasts().empty());
    ASSERT_EQ(uncaught.size(), 1u);
    // The report names the function, then the path as given, then the reason. For the empty path
    // the expected start is therefore "_saveRezizOdiviImage: : ", with nothing between the two
    // colons.
    EXPECT_NE(uncaught[0].find("_saveRezizOdiviImage: " + c.path.toStdString() + ": "),
              std::string::npos)
        << uncaught[0];
  }
  uncaught.clear();
  // The failed writes must leave no partial file behind and must not create the absent folder, so
  // the listing is exactly what was set up.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
            (QStringList{"kept.png", "taken"}));
  EXPECT_TRUE(QFileInfo(dir.filePath("taken")).isDir());

  // No annotation view: no picture to save; the earlier file stays as it was.
  board->annotateViewerKey = ViewKey();
  // A default key has no view behind it. Unlike a failed write this is not raised but shown as a
  // failure toast, and it is decided before the target is opened for writing: the old content
  // survives.
  save(dir.filePath("kept.png"));
  EXPECT_EQ(mainWindowToasts(), std::vector<std::string>{S().Save_failed()});
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "old");
}

TEST_F(ConfRezizOdiviStateTest, MarkingIsOfferedByWhatIsShared) {
  joinMeeting();
  struct Case {
    const char* what;
    ZelkRezizOdiviType type;
    int64_t sponsor;
    bool allowAdd;
    ZelkMeetingShareType shared;
    ZelkShareState screen;
    bool offered;
    std::vector<std::string> toolWindow;
  };
  // While a board is shared, allowAdd decides, but one's own annotation is always offered to its
  // sharer. A plain screen is offered while it is being shared and not while paused, even with
  // allowAdd true. With nothing shared the offer goes off and the tool window is closed as well.
  const Case cases[] = {
      {"others' board, adding allowed",
       ZelkRezizOdiviType::rezizOdivi,
       kAlice,
       true,
       ZelkMeetingShareType::rezizOdivi,
       ZelkShareState::none,
       true,
       {}},
      {"others' board, adding not allowed",
       ZelkRezizOdiviType::rezizOdivi,
       kAlice,
       false,
       ZelkMeetingShareType::rezizOdivi,
       ZelkShareState::none,
       false,
       {}},
      {"own annotation, adding not allowed",
       ZelkRezizOdiviType::annotate,
       kSelf,
       false,
       ZelkMeetingShareType::screen,
       ZelkShareState::sharing,
       true,
       {}},
      {"screen without annotation",
       ZelkRezizOdiviType::none,
       kAlice,
       false,
       ZelkMeetingShareType::screen,
       ZelkShareState::sharing,
       true,
       {}},
      {"paused screen without annotation",
       ZelkRezizOdiviType::none,
       kAlice,
       true,
       ZelkMeetingShareType::screen,
       ZelkShareState::pause,
       false,
       {}},
      {"nothing shared",
       ZelkRezizOdiviType::none,
       kAlice,
       true,
       ZelkMeetingShareType::none,
       ZelkShareState::none,
       false,
       {"white_board_tool_close_window"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shareBoard(c.type, c.sponsor, c.allowAdd, false);
    conf().shareData.shareType = c.shared;
    conf().shareData.screenShareData->shareState = c.screen;
    // Starts from the opposite of the expected value, so each row needs a real change to pass and
    // a value left over from the row before cannot satisfy it.
    board->annotationEnable = !c.offered;
    host.clearSent();
    notified = 0;
    board->contentScreenShareStateChanged(MultimediaStatusSelfAction::continue_share, kAlice);
    clock.runUntilIdle();
    EXPECT_EQ(board->annotationEnable, c.offered);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(toolWindowMethods(), c.toolWindow);
  }

  // A pause hides the tool window before the state is worked out.
  host.clearSent();
  // The last row's state still holds, with nothing shared, which is why a close is the final
  // command even though the action is a pause.
  board->contentScreenShareStateChanged(MultimediaStatusSelfAction::pause_share, kAlice);
  clock.runUntilIdle();
  ASSERT_FALSE(toolWindowMethods().empty());
  EXPECT_EQ(toolWindowMethods().back(), "white_board_tool_close_window");
  EXPECT_NE(std::find(toolWindowMethods().begin(), toolWindowMethods().end(),
                      "white_board_tool_hide_window"),
            toolWindowMethods().end());

  // Without board data marking is off and nobody is told.
  conf().shareData.rezizOdiviData = nullptr;
  // Set to true so that the switch to false is visible. Listeners stay silent here although the
  // value changes, unlike in the rows above.
  board->annotationEnable = true;
  notified = 0;
  board->contentRezizodiviStateChanged(MultimediaStatusSelfAction::update_rezizodivi, kAlice);
  clock.runUntilIdle();
  EXPECT_FALSE(board->annotationEnable);
  EXPECT_EQ(notified, 0);
  conf().shareData.rezizOdiviData = std::make_shared<ZelkRezizOdiviData>();
}

TEST_F(ConfRezizOdiviStateTest, BoardDataOfTypeNoneTurnsDrawingOffOtherwiseTheRenderDecides) {
  joinMeeting();
  auto& render = ZelkRezizOdiviWrapper::instance().render;
  ZelkRezizOdiviRender::Changes on;
  on.allowDrawing = true;
  // The render is switched on first, so the false that follows for type none must come from the
  // board data overriding it.
  render.update(on);
  shareBoard(ZelkRezizOdiviType::none, kAlice, true, false);
  EXPECT_FALSE(board->drawingEnable());
  shareBoard(ZelkRezizOdiviType::annotate, kAlice, true, false);
  EXPECT_TRUE(board->drawingEnable());
  // No board data at all is not data of type none: the render's value holds.
  const auto data = conf().shareData.rezizOdiviData;
  // The local pointer shares ownership, so the record survives being taken out of the meeting and
  // the same object can be put back below.
  conf().shareData.rezizOdiviData = nullptr;
  EXPECT_TRUE(board->drawingEnable());
  ZelkRezizOdiviRender::Changes off;
  off.allowDrawing = false;
  render.update(off);
  EXPECT_FALSE(board->drawingEnable());
  conf().shareData.rezizOdiviData = data;
  // With data of type annotate back in place the render is still off, so a board type that permits
  // drawing does not turn it on by itself.
  EXPECT_FALSE(board->drawingEnable());
}

TEST_F(ConfRezizOdiviStateTest, PermissionTogglesReportAnActiveBoard) {
  joinMeeting();
  command("white_board_start_success");
  shareBoard(ZelkRezizOdiviType::annotate, kSelf, true, true);
  data().allowModify = false;
  data().allowDisplay = true;
  // The start has sent traffic of its own. Dropping it leaves only what the toggle sends to be
  // counted.
  sent.clear();
  // Each call flips one flag: showNickName turns allowDisplay from true to false. Below,
  // allowModify goes from false to true and allowAdd from true to false.
  board->changeAnnotationPermission(AnnotationPermission::showNickName);
  clock.runUntilIdle();
  EXPECT_FALSE(data().allowDisplay);
  // These point into sent, so they hold only until that list changes. Read them before the next
  // toggle, which may add to it.
  std::vector<const Sent*> reports;
  for (const Sent& s : sent)
    if (s.key == "multimedia:status" && s.head("self_action") == "update_rezizodivi")
      reports.push_back(&s);
  ASSERT_EQ(reports.size(), 1u);

  board->changeAnnotationPermission(AnnotationPermission::allowModify);
  board->changeAnnotationPermission(AnnotationPermission::allowAdd);
  clock.runUntilIdle();
  EXPECT_TRUE(data().allowModify);
  EXPECT_FALSE(data().allowAdd);

  // Nothing drawn on: the toggle stays local.
  data().type = ZelkRezizOdiviType::none;
  sent.clear();
  host.clearSent();
  // With type none the flag still flips, from false back to true, but nothing goes to the server
  // and no engine is told.
  board->changeAnnotationPermission(AnnotationPermission::allowAdd);
  clock.runUntilIdle();
  EXPECT_TRUE(data().allowAdd);
  EXPECT_TRUE(sent.empty());
  // The desk-top bar hears of it only while the window shows the share style.
  EXPECT_TRUE(relayed("update_conference_info").empty());
  ConfEngineBase::setScreenShareStyleSource([] { return true; });
  board->changeAnnotationPermission(AnnotationPermission::allowAdd);
  clock.runUntilIdle();
  // The source is a static hook shared by all engines, so it is removed before the assertions: a
  // failing ASSERT would return early and leave it set for other tests.
  ConfEngineBase::setScreenShareStyleSource(nullptr);
  const auto pushes = relayed("update_conference_info");
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_EQ(pushes[0]["engineTypes"], Json::array({typeCodeOf(ConfFrontEngineType::deskTopBar)}));
}

TEST_F(ConfRezizOdiviStateTest, RecognitionIsStoredSwitchedAndPassedOn) {
  std::vector<channels::MethodCall> stored;
  host.answerMethods("velacord/key_value", [&](const channels::MethodCall& call) {
    stored.push_back(call);
    return engine::testing::ScriptedHost::MethodReply::success();
  });
  joinMeeting();
  command("white_board_start_success");
  shareBoard(ZelkRezizOdiviType::rezizOdivi, kAlice, true, false);
  // The start leaves recognition on, so false comes first as a real change, and the second pass
  // brings it back to true, which the failing store below relies on.
  for (bool allow : {false, true}) {
    SCOPED_TRACE(allow);
    stored.clear();
    host.clearSent();
    host.rtcCalls.clear();
    notified = 0;
    // One change goes to four places: the key-value store, the state object together with the
    // board data, the plugin's recognizer, and the tool window. The listeners are not called, so a
    // widget that needs the new value cannot count on a notification.
    run(board->changeRecognizeState(allow));
    clock.runUntilIdle();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].method, "set");
    EXPECT_EQ(stored[0].arguments,
              Value(channels::EncodableList{Value("EnabledSmartRecognizeGraph"), Value(allow)}));
    EXPECT_EQ(board->allowRecognize, allow);
    EXPECT_EQ(data().recognize, allow);
    ASSERT_EQ(rtcCount("toggleGraphRecognizer"), 1);
    EXPECT_TRUE(pluginCalled(std::string("\"enable\":") + (allow ? "true" : "false")))
        << ::testing::PrintToString(host.rtcCalls);
    EXPECT_EQ(toolWindowMethods(), (std::vector<std::string>{"white_board_update_state"}));
    EXPECT_EQ(notified, 0);
  }
  // A store that fails fails the change before the switch: the board keeps its
  // recognition and the caller gets the failure.
  host.answerMethods("velacord/key_value", [](const channels::MethodCall&) {
    return engine::testing::ScriptedHost::MethodReply::failure("io", "disk full");
  });
  host.rtcCalls.clear();
  EXPECT_ANY_THROW(run(board->changeRecognizeState(false)));
  // The loop ended with recognition on and the failed call asked for off, so true shows that
  // nothing was switched before the store had answered.
  EXPECT_TRUE(board->allowRecognize);
  EXPECT_EQ(rtcCount("toggleGraphRecognizer"), 0);
}

// A recognition setting the store cannot give ends the board's start there:
// the engine's report gets it and the recognizer is not switched.
TEST_F(ConfRezizOdiviStateTest, AnUnreadableRecognitionSettingEndsTheStart) {
  host.answerMethods("velacord/key_value", [](const channels::MethodCall&) {
    return engine::testing::ScriptedHost::MethodReply::failure("io", "no store");
  });
  joinMeeting();
  shareBoard(ZelkRezizOdiviType::rezizOdivi, kAlice, true, false);
  host.rtcCalls.clear();
  uncaught.clear();
  // Unlike a state update with a wrong value, this failure does not come out of the command call.
  // It arises in the asynchronous part of the start and reaches the engine's report, as the
  // reply's code and message joined by a colon.
  command("white_board_start_success");
  EXPECT_EQ(uncaught, std::vector<std::string>{"io: no store"});
  EXPECT_EQ(rtcCount("toggleGraphRecognizer"), 0);
}

TEST_F(ConfRezizOdiviStateTest, PageStateKeepsTheStacksAndThePageText) {
  joinMeeting();
  command("white_board_start_success");
  shareBoard(ZelkRezizOdiviType::rezizOdivi, kAlice, true, false);
  // The board answers its pages as one of a single page would: no board library
  // runs behind the stand-in in this world.
  host.rtcOverrides["getPages"] = Value(std::string(R"({"pages":[1]})"));
  host.rtcOverrides["getCurrentPage"] = Value(int64_t{1});
  host.clearSent();
  notified = 0;
  // The two arguments are the undo and redo sizes, in that order. The page text comes from the
  // plugin's answers: one entry in pages and a current page of 1 give "1/1".
  board->wbSDKOnPageState(3, 0);
  clock.runUntilIdle();
  EXPECT_EQ(data().undoSize, 3);
  EXPECT_EQ(data().redoSize, 0);
  EXPECT_EQ(board->pageText, "1/1");
  EXPECT_EQ(notified, 1);
  const auto pushes = relayed("update_conference_info");
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_EQ(pushes[0]["engineTypes"],
            Json::array({typeCodeOf(ConfFrontEngineType::rezizOdiviTool)}));
  EXPECT_EQ(pushes[0]["callParams"]["shareData"]["rezizOdiviData"]["undoSize"], 3);

  // The board answers no readable page: the update ends there, the text and
  // the listeners untouched, and the engine's report gets the failure.
  host.rtcOverrides["getPages"] = Value(std::string("not json"));
  uncaught.clear();
  notified = 0;
  board->wbSDKOnPageSelected();
  clock.runUntilIdle();
  EXPECT_EQ(board->pageText, "1/1");
  EXPECT_EQ(notified, 0);
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("parse"), std::string::npos) << uncaught[0];
  uncaught.clear();
  // The host hears of the selection even though the page update failed. Nothing has been cleared
  // since before the page state call, so the single entry also shows that the earlier call sends
  // no such event.
  EXPECT_EQ(hostCommands("rezizodivi_event"),
            (std::vector<Json>{{{"eventType", "page_selected"}}}));
  host.rtcOverrides.clear();

  // Without a running board there is nothing to ask.
  command("white_board_close_success");
  // The close has already emptied the text, so a value is put in by hand. Its disappearance is
  // then the work of the page update itself, which resets the text when no board runs.
  board->pageText = "2/2";
  run(board->_updatePageState());
  EXPECT_FALSE(board->pageText);
}

// No meeting is joined here: the edit state is passed on regardless, once per call and in the
// order of the calls.
TEST_F(ConfRezizOdiviStateTest, EditStateGoesToTheHost) {
  board->wbSDKonEditStateChanged(true);
  board->wbSDKonEditStateChanged(false);
  clock.runUntilIdle();
  EXPECT_EQ(hostCommands("edit_state_change_event"),
            (std::vector<Json>{{{"isEdit", true}}, {{"isEdit", false}}}));
}

TEST_F(ConfRezizOdiviSaveTest, TheSharersSaveWritesThePictureAndAnswersTheOutcome) {
  using Answers = std::vector<std::pair<std::string, bool>>;
  const QString path = dir.filePath("shared.png");
  host.clearSent();
  // Called directly instead of through a command, so a failure would surface in the test itself.
  // The sharer's outcome goes to the tool bar as an answer and no toast appears, the reverse of
  // the viewer's save.
  run(board->saveAnnotateShare({{"filePath", path.toStdString()}}));
  EXPECT_EQ(answers(), (Answers{{path.toStdString(), true}}));
  EXPECT_TRUE(toasts().empty());
  QImage saved;
  ASSERT_TRUE(saved.load(path, "PNG"));
  EXPECT_EQ(saved.size(), QSize(120, 60));
  EXPECT_EQ(saved.pixelColor(40, 24), QColor(Qt::yellow));

  // A failed write is answered, and raised.
  host.clearSent();
  const std::string missing = dir.filePath("missing/shared.png").toStdString();
  // The failure takes both ways at once: the tool bar is told false for this path, so it need not
  // wait, and the caller still gets the exception.
  EXPECT_THROW(run(board->saveAnnotateShare({{"filePath", missing}})), AnnotationSaveError);
  EXPECT_EQ(answers(), (Answers{{missing, false}}));
  // A path that is no text names no save to answer: the tool bar's wait
  // runs out and it shows the failure.
  host.clearSent();
  run(board->saveAnnotateShare({{"filePath", 3}}));
  EXPECT_TRUE(answers().empty());
  EXPECT_TRUE(logged("saveAnnotateShare: no file path"));

  host.clearSent();
  // A board that is not an annotation is refused without an exception. Since the path is known,
  // the tool bar gets false, whereas the viewer's save stays silent in the same situation. No file
  // is created.
  data().type = ZelkRezizOdiviType::rezizOdivi;
  run(board->saveAnnotateShare({{"filePath", dir.filePath("board.png").toStdString()}}));
  EXPECT_EQ(answers(), (Answers{{dir.filePath("board.png").toStdString(), false}}));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("board.png")));
}

}  // namespace
