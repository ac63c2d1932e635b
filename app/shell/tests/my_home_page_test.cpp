// Start-up of an engine's root view against the scripted host.
#include "app/shell/my_home_page.h"

#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>

#include "app/l10n/s.h"
#include "app/services/api2_front_impl.h"
#include "app/services/user_manager.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "app/shell/pending_page.h"
#include "app/shell/tests/shell_test_support.h"
#include "platform/engine/testing/window_events.h"

namespace {

class HomePageTest : public ShellTest {};

// No page leads to the route "/", which has no definition and gives a plain label. No language and
// the unsupported "fr" both end up as "zh"; only "en" switches the texts.
TEST_F(HomePageTest, LanguageAndInitialPageAsTheEntryGivesThem) {
  struct Case {
    std::optional<std::string> page;
    std::optional<std::string> lang;
    std::string locale;
    std::string label;  // the unknown-route text, or the page class
  } cases[] = {
      {std::nullopt, std::nullopt, "zh", "No route defined for /"},
      {std::string("/PromptPanel"), std::nullopt, "zh", "PromptPanelPage"},
      {std::string("/PromptPanel"), std::string("en"), "en", "PromptPanelPage"},
      {std::string("/AtSelectorPage"), std::string("fr"), "zh", "AtSelectorPage"},
  };
  for (const auto& c : cases) {
    MyHomePage home(c.page, c.lang);
    EXPECT_EQ(home.localeCode(), c.locale);
    // S::current() is shared by the windows, so it is read while this case's home is the latest
    // one built.
    EXPECT_EQ(S::current().conf_chat(), c.locale == "en" ? "Chat" : "聊天");
    ASSERT_EQ(home.navigator()->depth(), 1);
    QWidget* view = home.navigator()->topRoute()->view();
    // The view's type tells the two outcomes apart: a PendingPage carries the page class, while
    // the unknown route gives a QLabel with the message itself.
    if (auto* pending = dynamic_cast<PendingPage*>(view)) {
      EXPECT_EQ(pending->pageClass(), c.label);
      // The placeholder speaks the window's language, in glyphs of that script.
      auto* status = pending->findChild<QLabel*>("status");
      ASSERT_NE(status, nullptr);
      // Not "loading": the page is not in this build, and says which it is.
      EXPECT_EQ(status->text().toStdString(),
                c.locale == "en" ? "The page " + c.label + " is not built yet"
                                 : "页面 " + c.label + " 尚未构建");
      // The label's text is laid out a second time with the label's own font, because QLabel does
      // not expose the glyphs it draws. Index 0 is a font's "missing glyph" box, so a nonzero
      // index means the character can really be drawn.
      QTextLayout layout(status->text(), status->font());
      layout.beginLayout();
      layout.createLine();
      layout.endLayout();
      int glyphs = 0;
      for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 glyph : run.glyphIndexes()) {
          EXPECT_NE(glyph, 0u) << "no glyph: the CJK font (fonts-noto-cjk) is missing";
          ++glyphs;
        }
      }
      // Expects one glyph for each UTF-16 unit: "页面 PromptPanelPage 尚未构建" has 23 of both. This
      // also catches an empty layout, which the loop above would pass without checking anything. A
      // text with ligatures or surrogate pairs would not fit this count.
      EXPECT_EQ(glyphs, status->text().size());
    } else {
      auto* label = qobject_cast<QLabel*>(view);
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->text().toStdString(), c.label);
    }
    EXPECT_EQ(home.windowTitle(), "Velacord");
    EXPECT_EQ(home.objectName(), "FrontApp");
  }
}

TEST_F(HomePageTest, ASecondBuildInstallsNothingTwice) {
  // The starting state, checked first so that the "/PromptPanel" seen below is known to come from
  // this home.
  EXPECT_EQ(AppRuntime::instance().lastRoutePath, "Unknown");
  EXPECT_FALSE(currentPagePath().has_value());
  MyHomePage home(std::string("/PromptPanel"), std::string("en"));
  clock.runUntilIdle();
  EXPECT_EQ(AppRuntime::instance().lastRoutePath, "/PromptPanel");
  // Zero is allowed because an earlier case in the same process may have made the user manager
  // already. The number is kept as the baseline for the second build.
  const size_t asked = host.sentMessages("event_get_cur_user").size();
  EXPECT_LE(asked, 1u);  // once per engine: the user manager is made only once
  EXPECT_TRUE(AppRuntime::api2FrontImpl().deskEventReceiver);
  // Emptied by hand so that the check after build() proves the receiver was set again, not merely
  // left over from the constructor.
  AppRuntime::api2FrontImpl().deskEventReceiver = nullptr;
  home.build();
  clock.runUntilIdle();
  EXPECT_TRUE(AppRuntime::api2FrontImpl().deskEventReceiver);
  EXPECT_EQ(host.sentMessages("event_get_cur_user").size(), asked);
  // A second build must not push the root page again, which would make the depth 2.
  EXPECT_EQ(home.navigator()->depth(), 1);
  EXPECT_TRUE(AppRuntime::instance().navigatorKey.has_value());
  // The published key has to lead to this home's own navigator, since code without a pointer to
  // the window finds it through that key.
  EXPECT_EQ(nav::Navigator::of(*AppRuntime::instance().navigatorKey), home.navigator());
}

// The root view announces nothing itself: each page tells the host it is
// ready when, and as often as, it says so.
TEST_F(HomePageTest, ShowingTheRootSendsTheHostNoReadiness) {
  MyHomePage home(std::string("ConfMemberList?data=x"), std::string("en"));
  home.show();
  clock.runUntilIdle();
  // Hiding and showing again would reveal a readiness message tied to the show event, even one
  // skipped on the first show.
  home.hide();
  home.show();
  clock.runUntilIdle();
  EXPECT_TRUE(host.sentMessages("page_ready").empty());
  EXPECT_TRUE(uncaught.empty());
}

// The failure text has a headline in the window's language, a line break, then the reason. The
// cases cover missing data, text that is not JSON, JSON of the wrong kind, a field of the wrong
// type and a bad plain flag. Several appear in both languages because the reason is translated as
// well as the headline.
TEST_F(HomePageTest, APageThatCannotTakeItsDataSaysWhyInTheWindow) {
  struct Case {
    std::string page, lang, says;
  } cases[] = {
      {"DynamicCard?data=%21%21", "en", "Failed to load\n"},
      {"DynamicCard", "zh", "加载失败\n路由没有 \"data\"（此页面的数据从这里传入）"},
      {"DynamicCard", "en",
       "Failed to load\nthe route has no \"data\" (this page takes its data there)"},
      {"DynamicCard?data=YWJj", "zh", "加载失败\n路由数据不是 JSON"},
      {"/DropDownListPage?data=WzEsMl0%3D", "en", "Failed to load\nroute data is not a map"},
      {"/DropDownListPage?data=WzEsMl0%3D", "zh", "加载失败\n路由数据不是 JSON 对象"},
      {"MessageFilterSortPage?data=e30%3D", "zh", "加载失败\n路由数据不是列表"},
      // Data of the wrong shape: {"data":["A","B"]}, {"inviterName":5}.
      {"/DropDownListPage?data=eyJkYXRhIjpbIkEiLCJCIl19", "en",
       "Failed to load\n\"data\" is not a list of maps"},
      {"/DropDownListPage?data=eyJkYXRhIjpbIkEiLCJCIl19", "zh",
       "加载失败\n\"data\" 不是 JSON 对象的列表"},
      {"ConfCalledReplyWindow?data=eyJpbnZpdGVyTmFtZSI6NX0%3D", "en",
       "Failed to load\n\"inviterName\" is not a text"},
      {"ConfCalledReplyWindow?data=eyJpbnZpdGVyTmFtZSI6NX0%3D", "zh",
       "加载失败\n\"inviterName\" 不是文本"},
      {"ConfNetworkEnvCheckMainPage?isSimpleMode=yes", "zh",
       "加载失败\n\"isSimpleMode\" 既不是 true 也不是 false"},
  };
  for (const auto& c : cases) {
    MyHomePage home(c.page, c.lang);
    // The label is looked up by object name right after construction, so the failure must be in
    // place without showing the window or running the clock.
    auto* label = home.findChild<QLabel*>("RouteFailure");
    ASSERT_NE(label, nullptr) << c.page;
    // rfind with position 0 matches only at the start, so a case may give just the beginning of
    // the text. The first one fixes the headline alone and leaves the reason open.
    EXPECT_EQ(label->text().toStdString().rfind(c.says, 0), 0u) << label->text().toStdString();
    // The home is never shown here, so isVisible() would be false for any child. isVisibleTo()
    // asks whether the navigator would show together with the home, which proves that it was
    // hidden on purpose.
    EXPECT_FALSE(home.navigator()->isVisibleTo(&home)) << c.page;
  }
  // A page that takes its data shows no failure.
  MyHomePage fine(std::string("/PromptPanel"), std::string("en"));
  EXPECT_EQ(fine.findChild<QLabel*>("RouteFailure"), nullptr);
}

// The window of a page drawn on a transparent ground (the share bar, a float
// ball) is as transparent around it; any other keeps its own ground.
TEST_F(HomePageTest, APageOnATransparentGroundHasATransparentWindow) {
  // Stands in for the real page with a bare widget whose only feature is the attribute under test.
  // The home has to pick the transparency up from the page it is given.
  DesktopSovikRouter::setPageBuilder("DeskTopBar", [](const nlohmann::ordered_json&) {
    auto page = std::make_unique<QWidget>();
    page->setAttribute(Qt::WA_TranslucentBackground);
    return page;
  });
  struct Case {
    std::string page;
    bool transparent;
  } cases[] = {{"/DeskTopBar", true}, {"/PromptPanel", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    MyHomePage home(c.page, std::string("en"));
    home.resize(60, 40);
    EXPECT_EQ(home.testAttribute(Qt::WA_TranslucentBackground), c.transparent);
    // Renders the window with its alpha channel. The pixel near the corner is fully see-through at
    // alpha 0 and fully opaque at 255.
    const QImage picture = home.grab().toImage();
    EXPECT_EQ(qAlpha(picture.pixel(1, 1)), c.transparent ? 0 : 255);
  }
  // The builder is set through a static call and would outlast this test, so it is cleared before
  // later cases run.
  DesktopSovikRouter::setPageBuilder("DeskTopBar", nullptr);
}

// The toolkit's own texts, such as the standard menu of a text field, speak
// the window's language as the app's texts do; the page's views take the
// window's locale.
TEST_F(HomePageTest, TheToolkitsOwnMenusSpeakTheWindowsLanguage) {
  // The page holds one of each text control whose standard menu is checked; the object names are
  // the handles by which menuOf finds them.
  DesktopSovikRouter::setPageBuilder("PromptPanelPage", [](const nlohmann::ordered_json&) {
    auto page = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(page.get());
    auto* field = new QLineEdit(QStringLiteral("abc"));
    field->setObjectName("field");
    auto* editor = new QTextEdit(QStringLiteral("abc"));
    editor->setObjectName("editor");
    auto* text = new QLabel(QStringLiteral("<a href=\"https://x.test\">abc</a>"));
    text->setObjectName("text");
    // Selectable text brings the copy and select entries into the label's menu, and accessible
    // links bring in the link entry.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    // Keeps the text in the top-left corner however far the layout stretches the label, so that
    // the point (6, 6) used below falls on the link.
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(field);
    layout->addWidget(editor);
    layout->addWidget(text);
    return page;
  });
  // The menu's entries, each without its shortcut.
  auto menuOf = [](MyHomePage& home, const char* view, QPointF at) {
    auto* target = home.findChild<QWidget*>(view);
    EXPECT_NE(target, nullptr) << view;
    std::vector<std::string> entries;
    if (!target) return entries;
    window_events::Pointer pointer(home);
    // The menu is expected to open on the press, so it is looked up as the active popup before the
    // button is released.
    pointer.press(*target, at, Qt::RightButton);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_NE(menu, nullptr) << view;
    if (menu) {
      for (QAction* action : menu->actions()) {
        // An action's text holds its shortcut after a tab, so "&Undo" followed by a tab and
        // "Ctrl+Z" is cut to "&Undo". The shortcut may vary by platform and is not compared.
        if (!action->isSeparator()) entries.push_back(action->text().split('\t')[0].toStdString());
      }
      // Closed before the release, so that the popup does not take that event or stay active into
      // the next call.
      menu->close();
    }
    pointer.release(*target, at, Qt::RightButton);
    return entries;
  };
  using Entries = std::vector<std::string>;
  struct Case {
    std::string lang;
    QLocale::Language language;
    Entries field, text;
  } cases[] = {
      {"zh", QLocale::Chinese,
       {"撤销(&U)", "重做(&R)", "剪切(&T)", "复制(&C)", "粘贴(&P)", "删除", "全选"},
       {"复制(&C)", "复制链接地址(&L)", "全选"}},
      {"en", QLocale::English,
       {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"},
       {"&Copy", "Copy &Link Location", "Select All"}},
  };
  // Running "zh" and then "en" in one process also shows that a new window replaces the menu
  // language of the one before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    MyHomePage home(std::string("/PromptPanel"), c.lang);
    home.resize(320, 360);
    home.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&home));
    EXPECT_EQ(menuOf(home, "field", {10, 8}), c.field);
    EXPECT_EQ(menuOf(home, "editor", {10, 8}), c.field);
    // Over the link of a selectable text.
    EXPECT_EQ(menuOf(home, "text", {6, 6}), c.text);
    EXPECT_EQ(home.findChild<QWidget*>("field")->locale().language(), c.language);
  }
  DesktopSovikRouter::setPageBuilder("PromptPanelPage", nullptr);
}

class UserManagerTest : public ShellTest {};

// The cases run in order and share the cached users. The first stores 42 by uid, and the second
// reaches the same user by imid without a displayName, so "Ann" must survive the merge. A null
// name and a non-boolean isAnonymous are tolerated, while an id given as text or broken JSON
// raises.
TEST_F(UserManagerTest, UpdatesByImidOrUidWithTypedFields) {
  struct Case {
    std::string json;
    std::optional<int64_t> imid;
    std::optional<std::string> displayName;
    bool throws;
  } cases[] = {
      {R"({"uid":42,"displayName":"Ann"})", 42, "Ann", false},
      {R"({"imid":42,"nickName":"a"})", 42, "Ann", false},
      {R"({"imid":43,"displayName":null,"isAnonymous":"no"})", 43, std::nullopt, false},
      {R"({"displayName":"nobody"})", std::nullopt, std::nullopt, false},
      {R"({"imid":"44"})", std::nullopt, std::nullopt, true},
      {R"({"imid":45,"corpId":"x"})", std::nullopt, std::nullopt, true},
      {"not json", std::nullopt, std::nullopt, true},
  };
  for (const auto& c : cases) {
    if (c.throws) {
      EXPECT_ANY_THROW(UserManager::updateUser(c.json)) << c.json;
      continue;
    }
    UserManager::updateUser(c.json);
    // An update that names no user has nothing to look up; returning without an exception is the
    // whole check.
    if (!c.imid) continue;
    auto cached = UserManager::cacheUserWithUid(*c.imid);
    ASSERT_TRUE(cached) << c.json;
    EXPECT_EQ(cached->imid, c.imid);
    EXPECT_EQ(cached->displayName, c.displayName) << c.json;
  }
  // A bad current-user text is logged, never raised.
  UserManager::updateCurrentUser(std::string("{broken"));
  clock.runUntilIdle();
  const auto lines = logLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    // Only the start of the line is compared, because the rest is the error's own wording.
    return l.rfind("[UserManager]--init current user info error, ", 0) == 0;
  }));
}

}  // namespace
