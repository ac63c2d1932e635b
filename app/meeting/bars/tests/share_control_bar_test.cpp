// The share control bars and the knowledge-share controls: the bar chosen
// by width and kind, the rows of the medium and narrow bars, the sharer
// text, the mark button, the notice badge, follow and stop by who shares,
// and presses that move the window only outside the buttons.
#include "app/meeting/bars/conf_share_control_bar.h"

#include <QApplication>
#include <QLabel>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_speaking_bar.h"
#include "app/meeting/content/share_screen_zoom_widget.h"
#include "app/meeting/extras/tests/pointer_events.h"
#include "app/meeting/model/report/meeting_log.h"
#include "platform/engine/testing/window_events.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/share/conf_lum_share_state_change_notifier.h"
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"
#include "app/services/user_manager.h"
#include "app/shell/controls/control_clock.h"
#include "app/shell/controls/custom_color_button.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/controls/hover_tip_widget.h"

namespace {

using namespace window_testing;

// The views have no meta-objects of their own: found by their C++ type.
template <typename T>
std::vector<T*> allOf(QWidget* root) {
  // findChildren walks the whole subtree but leaves out the root itself, so a root that is a T is
  // not in the result. The list is a snapshot of raw pointers: when a bar rebuilds its children,
  // earlier results may dangle and the search has to be made again.
  std::vector<T*> out;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* t = dynamic_cast<T*>(w)) out.push_back(t);
  return out;
}
// Counting by dynamic_cast also takes in classes derived from T, so a count of 0 rules out the
// subclasses as well.
template <typename T>
int countOf(QWidget* root) {
  return static_cast<int>(allOf<T>(root).size());
}
template <typename T>
T* firstOf(QWidget* root) {
  // Gives null when the subtree holds no T. Tests that go on to use the result either assert it
  // first or rely on a bar kind and width known to contain it.
  auto all = allOf<T>(root);
  return all.empty() ? nullptr : all.front();
}

// Shared setup for the bar tests. The context points at the content and window models of the base
// fixture, so a change made through content or context reaches the widgets built from it. Widgets
// are built inside the test bodies and are therefore gone before the destructor disposes the
// notifiers they use.
class ShareBarTest : public WindowStateTest {
 protected:
  ShareBarTest() {
    widgetsApp();
    // Organisation 1 is the default because the page controls of a knowledge share appear there. A
    // test that needs another organisation calls setOrganisation again before it builds its bar.
    setOrganisation(1);
    context.content = content;
    context.window = window;
    context.members = ConfMemberListViewModel::create();
    context.lumShare = ConfLumShareStateChangeNotifier::create();
    context.board = ConfRezizOdiviStateChangeNotifier::create();
  }
  ~ShareBarTest() override {
    context.members->dispose();
    context.lumShare->dispose();
    context.board->dispose();
    // The user lives in a process-wide singleton, so it is cleared here or the next test would
    // start with this one's user.
    UserManager::instance().current.reset();
  }
  // Replaces the whole current user and sends no notification from here, so call it before
  // building the widgets that should see it. The id is kSelf whatever the organisation, which
  // makes share(kSelf, ...) mean that the current user is the sharer.
  void setOrganisation(int64_t corp) {
    User me;
    me.imid = kSelf;
    me.corpId = corp;
    UserManager::instance().current = me;
  }
  // Puts a freshly made member on the content model, not one taken from a conference's member
  // list. All three fields are set before the one notification, so no listener sees a new sharer
  // paired with the old name or master type.
  void share(int64_t uid, const std::string& name,
             ZelkMeetingForceMasterType master = ZelkMeetingForceMasterType::shareScreen) {
    content->shareMember = ConferenceMember::create(uid, std::nullopt, name);
    content->shareMemberName = name;
    content->forceMasterType = master;
    content->notifyListeners();
  }
  // The bar has no parent, so the caller's unique_ptr owns it. The size is set before show, and
  // the width decides which inner bar appears: 900 gives the wide one, 700 the medium one, 400 the
  // narrow one. An empty kind stands for a screen share.
  std::unique_ptr<ConfShareControlAdapterBar> bar(ShareKind kind, int width) {
    auto b = std::make_unique<ConfShareControlAdapterBar>(context, kind);
    b->resize(width, ConfShareControlAdapterBar::kHeight);
    b->show();
    return b;
  }
  void shoot(QWidget& w, const std::string& name) {
    // Without the environment variable nothing is drawn or written. The result of save is ignored,
    // so a directory that can't be written to does not fail a test.
    if (const char* dir = std::getenv("VELACORD_BARS_SCREENSHOT"))
      w.grab().save(QString("%1/%2.png").arg(dir, QString::fromStdString(name)), "PNG");
  }
  ShareBarContext context;
};

TEST_F(ShareBarTest, TheWidthAndTheKindPickTheBar) {
  struct Case {
    double width;
    ConfControlAdapterBarSize size;
  };
  // Both limits belong to the larger class: 813 is large and 812.9 normal, 460 is normal and 459.9
  // small. The values sit right beside the limits so that a change from >= to > shows up.
  for (const Case& c : {Case{813, ConfControlAdapterBarSize::large},
                        Case{812.9, ConfControlAdapterBarSize::normal},
                        Case{460, ConfControlAdapterBarSize::normal},
                        Case{459.9, ConfControlAdapterBarSize::small}})
    EXPECT_EQ(controlBarSizeForWidth(c.width), c.size) << c.width;
  // This limit works the other way round from the size classes: 587 itself still gives the reduced
  // row, and the full row starts just above it.
  EXPECT_FALSE(normalBarShowsFullRow(587));
  EXPECT_TRUE(normalBarShowsFullRow(587.1));

  share(kAlice, "Alice");
  auto screen = bar(std::nullopt, 900);
  EXPECT_NE(dynamic_cast<ConfControlBar*>(screen->bar()), nullptr);
  EXPECT_EQ(dynamic_cast<ConfControlLumshareBar*>(screen->bar()), nullptr);
  EXPECT_EQ(screen->height(), 32);
  // A change of class builds the other bar; the same class keeps it.
  QWidget* wide = screen->bar();
  // 900 and 850 are both at least 813, so the very same widget must survive, which the pointer
  // comparison proves. 600 and 400 cross into the next classes, and bar() is asked again after
  // each because the inner bar is replaced.
  screen->resize(850, 32);
  EXPECT_EQ(screen->bar(), wide);
  screen->resize(600, 32);
  EXPECT_NE(dynamic_cast<ConfControlBarNormalWidget*>(screen->bar()), nullptr);
  screen->resize(400, 32);
  EXPECT_NE(dynamic_cast<ConfControlSmallBar*>(screen->bar()), nullptr);

  // 813 is the smallest width of the large class, so this checks the limit through the widget as
  // well as through controlBarSizeForWidth.
  auto lum = bar(ZelkMeetingForceMasterType::lumShare, 813);
  EXPECT_NE(dynamic_cast<ConfControlLumshareBar*>(lum->bar()), nullptr);
}

TEST_F(ShareBarTest, TheMediumBarShowsItsFullRowAbove587) {
  share(kAlice, "Alice");
  auto b = bar(std::nullopt, 700);
  QWidget* medium = b->bar();
  ASSERT_NE(dynamic_cast<ConfControlBarNormalWidget*>(medium), nullptr);
  // The inner bar is resized directly while the adapter stays at 700. The size class therefore
  // remains normal, and only the row rule of the medium bar is exercised.
  medium->resize(588, 32);
  EXPECT_EQ(countOf<CancelShareDingWidget>(medium), 1);
  EXPECT_EQ(countOf<ShareScreenZoomWidget>(medium), 1);
  EXPECT_EQ(countOf<ConfControlBarMore>(medium), 0);
  // Looked up after the resize to 588, since crossing the row limit swaps the children.
  ShareScreenZoomWidget* zoom = firstOf<ShareScreenZoomWidget>(medium);
  EXPECT_EQ(zoom->scaleLabel(), nullptr);  // no percentage in the medium bar
  // Unpin, 12, the 1-wide divider, then the zoom buttons after their own 10.
  QApplication::sendPostedEvents();
  // The posted events have been delivered by now, so pending layout requests are applied and the
  // positions read below are final.
  QWidget* unpin = firstOf<CancelShareDingWidget>(medium);
  // Mapping the point at x = width gives the first pixel after the unpin widget. If that were 100,
  // the divider would end at 100 + 12 + 1 = 113 and the zoom-in button would have to start at 123.
  const int dividerEnd = unpin->mapTo(medium, QPoint(unpin->width(), 0)).x() + 12 + 1;
  EXPECT_EQ(zoom->zoomInButton()->mapTo(medium, QPoint(0, 0)).x(), dividerEnd + 10);
  // At exactly 587 the more button takes the place of unpin and zoom, while the sharer text and
  // the speakers stay.
  medium->resize(587, 32);
  EXPECT_EQ(countOf<CancelShareDingWidget>(medium), 0);
  EXPECT_EQ(countOf<ShareScreenZoomWidget>(medium), 0);
  EXPECT_EQ(countOf<ConfControlBarMore>(medium), 1);
  EXPECT_EQ(countOf<ShareMeetingInfoWidget>(medium), 1);
  EXPECT_EQ(countOf<ConfSpeakingBar>(medium), 1);
  // The wide bar's zoom shows the percentage.
  auto wide = bar(std::nullopt, 900);
  EXPECT_NE(firstOf<ShareScreenZoomWidget>(wide->bar())->scaleLabel(), nullptr);
}

TEST_F(ShareBarTest, AKnowledgeShareOutsideOrganisationOneHasNoPageControls) {
  // Set before any bar is built. 7 stands for any organisation other than 1.
  setOrganisation(7);
  share(kAlice, "Alice", ZelkMeetingForceMasterType::lumShare);
  const ShareKind lum = ZelkMeetingForceMasterType::lumShare;
  auto wide = bar(lum, 900);
  auto* lumBar = dynamic_cast<ConfControlLumshareBar*>(wide->bar());
  ASSERT_NE(lumBar, nullptr);
  // Not one descendant widget may be left in the left part, which is stricter than looking for the
  // back, refresh and unpin widgets by type.
  EXPECT_EQ(lumBar->left()->findChildren<QWidget*>().size(), 0);
  // The next three widths cover the remaining layouts: 700 is a medium bar with the full row, 500
  // a medium bar with the reduced row, 400 the narrow bar. At 700 the info widget stays even
  // though the page controls are gone, and at 500 and 400 the more button is missing too.
  auto medium = bar(lum, 700);
  EXPECT_EQ(countOf<CancelShareDingWidget>(medium.get()), 0);
  EXPECT_EQ(countOf<LumShareBackWidget>(medium.get()), 0);
  EXPECT_EQ(countOf<LumShareInfoWidget>(medium.get()), 1);
  auto compact = bar(lum, 500);
  EXPECT_EQ(countOf<ConfControlBarMore>(compact.get()), 0);
  auto narrow = bar(lum, 400);
  EXPECT_EQ(countOf<ConfControlBarMore>(narrow.get()), 0);
  // Inside organisation 1 the same bars carry them.
  setOrganisation(1);
  // New bars are built after the switch back to organisation 1; the earlier ones are not expected
  // to change.
  auto wideOne = bar(lum, 900);
  EXPECT_EQ(countOf<LumShareBackWidget>(wideOne.get()), 1);
  EXPECT_EQ(countOf<LumShareRefreshWidget>(wideOne.get()), 1);
  EXPECT_EQ(countOf<CancelShareDingWidget>(wideOne.get()), 1);
  auto narrowOne = bar(lum, 400);
  EXPECT_EQ(countOf<ConfControlBarMore>(narrowOne.get()), 1);
}

TEST_F(ShareBarTest, TheNarrowBarOfTheSharingUserShowsTheNoticeBeforeTheMark) {
  // kSelf is the current user's id, and that match is what makes the slot show the notice.
  share(kSelf, "Me");
  auto narrow = bar(std::nullopt, 400);
  auto* slot = firstOf<LumShareNoticeSlot>(narrow.get());
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->shown(), LumShareNoticeSlot::Shown::notice);
  auto* more = firstOf<ConfControlBarMore>(narrow.get());
  auto* mark = firstOf<ConfControlAnnotationWidget>(narrow.get());
  ASSERT_TRUE(more && mark);
  // geometry() is relative to the parent, so these comparisons mean something only while the three
  // widgets share one. QRect::right() is the last pixel inside, so a strict less-than means that
  // the neighbours do not overlap.
  EXPECT_LT(more->geometry().right(), slot->geometry().left());
  EXPECT_LT(slot->geometry().right(), mark->geometry().left());
  // Another sharer: a gap of 8; nobody: nothing.
  share(kAlice, "Alice");
  // The slot pointer from before is still used: a change of sharer updates the same slot in place
  // instead of replacing it.
  EXPECT_EQ(slot->shown(), LumShareNoticeSlot::Shown::gap);
  EXPECT_EQ(slot->sizeHint().width(), 8);
  // The field is plain data, so the slot learns of the change only through the notification that
  // follows.
  content->shareMember = nullptr;
  content->notifyListeners();
  EXPECT_EQ(slot->shown(), LumShareNoticeSlot::Shown::nothing);
}

// The more button hands its own kind to the more-share menu: a screen's
// bar has none, so the menu's parameters carry no type.
TEST_F(ShareBarTest, TheMoreButtonHandsItsKindToTheMoreShareMenu) {
  share(kAlice, "Alice");
  // Prepares the host's answer to the menu request before the first click can send it.
  host.answerHostEvent("show_global_float_page", Value());
  struct Case {
    ShareKind kind;
    std::optional<int> sent;
  };
  // A screen's bar must leave forceMasterType out altogether, while the knowledge-share bar sends
  // lumShare as the number 4.
  for (const Case& c : {Case{std::nullopt, std::nullopt},
                        Case{ZelkMeetingForceMasterType::lumShare, 4}}) {
    SCOPED_TRACE(c.sent.value_or(-1));
    auto narrow = bar(c.kind, 400);
    auto* more = firstOf<ConfControlBarMore>(narrow.get());
    ASSERT_NE(more, nullptr);
    // Drops whatever was sent while the bar was built and by the case before, so the count of one
    // below belongs to this click alone.
    host.clearSent();
    pointer_events::click(more->button());
    // The request is counted only after the test clock has run dry, since it need not go out
    // within the click itself.
    clock.runUntilIdle();
    const auto shown = host.sentMessages("show_global_float_page");
    ASSERT_EQ(shown.size(), 1u);
    const auto p = nlohmann::json::parse(*shown[0].params);
    EXPECT_EQ(p["page"], "conf_more_share_menu_window");
    if (c.sent) {
      EXPECT_EQ(p["param"].at("forceMasterType"), *c.sent);
    } else {
      EXPECT_FALSE(p["param"].contains("forceMasterType"));
    }
  }
}

// The unpin button of a screen's bar takes the sharer off the main screen
// through the member list; without a sharer it does nothing.
TEST_F(ShareBarTest, UnpinningAScreenTakesTheSharerOffTheMainScreen) {
  // A real meeting is set up here instead of calling share(), because unpinning acts on a member
  // of the conference's own list, and a member made by share() is not in it.
  world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf});
  world.join(kMeetingCid, kAlice);
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  // No notification is needed, as the bar is built afterwards. The click that follows has no
  // sharer to act on, and passing it without harm is all that is asked of it.
  content->shareMember = nullptr;
  auto wide = bar(std::nullopt, 900);
  pointer_events::click(firstOf<CancelShareDingWidget>(wide.get())->button());
  clock.runUntilIdle();

  // Alice's own status report makes her the sharer. The assertions below confirm that content
  // holds the same object as the member list, so a change made through the list can be read from
  // alice.
  world.reportStatus(kMeetingCid, kAlice, {{"self_action", "share_screen"}});
  clock.runUntilIdle();
  MemberPtr alice = service().currentConf->getMemberById(kAlice);
  ASSERT_TRUE(alice);
  ASSERT_EQ(content->shareMember, alice);
  ASSERT_EQ(alice->localForceMasterType, ZelkMeetingForceMasterType::shareScreen);
  // The button is looked up again, because the bar has been told of a new sharer since the first
  // click.
  pointer_events::click(firstOf<CancelShareDingWidget>(wide.get())->button());
  clock.runUntilIdle();
  EXPECT_EQ(alice->localForceMasterType, ZelkMeetingForceMasterType::none);
}

TEST_F(ShareBarTest, TheSharerTextCutsLongNamesAndNamesWhatIsShared) {
  // The limit is 15 characters: 15 letters stay whole, while 16 become the first 15 plus three
  // dots. The Chinese name has 16 characters and is cut at the same place, so characters are
  // counted, not UTF-8 bytes or drawn width.
  EXPECT_EQ(shortSharerName("ABCDEFGHIJKLMNO"), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(shortSharerName("ABCDEFGHIJKLMNOP"), "ABCDEFGHIJKLMNO...");
  EXPECT_EQ(shortSharerName(QString::fromUtf8("一二三四五六七八九十一二三四五六")),
            QString::fromUtf8("一二三四五六七八九十一二三四五..."));

  share(kAlice, "ABCDEFGHIJKLMNOP");
  ShareMeetingInfoWidget info(context);
  EXPECT_EQ(info.text().toStdString(), S().conf_control_bar_sharing_info("ABCDEFGHIJKLMNO..."));
  // A change of the master type alone keeps the text.
  content->forceMasterType = ZelkMeetingForceMasterType::rezizOdivi;
  // The member is still Alice, so the sentence chosen when she began to share is kept although the
  // master type now differs.
  content->notifyListeners();
  EXPECT_EQ(info.text().toStdString(), S().conf_control_bar_sharing_info("ABCDEFGHIJKLMNO..."));
  // Any other master type names a rezizodivi.
  share(kBob, "Bob", ZelkMeetingForceMasterType::speaker);
  // Here the member changes together with the type, and the sentence is chosen anew from the
  // speaker type.
  EXPECT_EQ(info.text().toStdString(), S().conf_control_bar_rezizodivi_info("Bob"));
  // Without a share member the name is empty.
  content->shareMember = nullptr;
  // shareMemberName still holds "Bob" at this point, yet the text has an empty name: the member
  // decides whether there is a name to show. The master type is still speaker, hence the same kind
  // of sentence.
  content->notifyListeners();
  EXPECT_EQ(info.text().toStdString(), S().conf_control_bar_rezizodivi_info(""));
  auto* label = info.findChild<QLabel*>();
  // A plain QWidget has a far larger maximum width, so this passes only when the info widget sets
  // a limit on its label.
  EXPECT_LE(label->maximumWidth(), 200);
}

// A member's name is text: markup in it is shown as it stands, never
// rendered.
TEST_F(ShareBarTest, ASharersNameIsShownAsItStands) {
  // Nine characters, below the limit of 15, so the markup reaches the label uncut.
  const std::string name = "<b>Al</b>";
  // text() returns the raw string whether or not the label renders it, so comparing texts can't
  // tell the two apart. The size can: rendered as rich text only "Al" would take up room, and the
  // size hint would fall below the width of the full string with its tags.
  const auto drawnAsText = [](const QLabel* label) {
    const int plain = QFontMetrics(label->font()).horizontalAdvance(label->text());
    return label->sizeHint().width() >= plain;
  };
  share(kAlice, name);
  ShareMeetingInfoWidget info(context);
  auto* label = info.findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text().toStdString(), S().conf_control_bar_sharing_info(name));
  EXPECT_TRUE(drawnAsText(label));
  LumShareInfoWidget lum(context);
  EXPECT_EQ(lum.sentence()->text().toStdString(), S().conf_control_bar_lumshare_info_someone(name));
  EXPECT_TRUE(drawnAsText(lum.sentence()));
}

TEST_F(ShareBarTest, TheSplitButtonKeepsItsPartsApartAndIgnoresEverythingWhenDisabled) {
  // The callbacks hold this by reference, so it is declared before the button and outlives it.
  std::vector<std::string> taps;
  ConfControlBarButton button([&](QRectF r) { taps.push_back("main " + std::to_string(r.width())); },
                              [&](QRectF r) { taps.push_back("arrow " + std::to_string(r.width())); },
                              "Mark", "Mark", true);
  button.show();
  pointer_events::enter(button.mainPart());
  EXPECT_TRUE(button.mainHovered);
  EXPECT_FALSE(button.arrowHovered);
  // The hover flags change at once, but the tooltip request is counted after the clock has run.
  clock.runUntilIdle();
  EXPECT_EQ(host.sentMessages("show_tooltip").size(), 1u);
  pointer_events::click(button.mainPart());
  pointer_events::click(button.arrowPart());
  ASSERT_EQ(taps.size(), 2u);
  // The main part reports a rectangle as wide as the whole button, while the arrow reports its own
  // 20. std::to_string writes both sides with six decimals, as in "arrow 20.000000", so the
  // strings can be compared exactly.
  EXPECT_EQ(taps[0], "main " + std::to_string(static_cast<double>(button.width())));
  EXPECT_EQ(taps[1], "arrow " + std::to_string(20.0));
  // Against this first colour, the second line changes just the middle flag and the third just the
  // first flag, so each of the two is shown to matter by itself.
  EXPECT_EQ(ConfControlBarButton::partColor(true, true, true), QColor(0x3E, 0x40, 0x45));
  EXPECT_EQ(ConfControlBarButton::partColor(true, false, true), QColor(0x58, 0x5B, 0x62));
  EXPECT_EQ(ConfControlBarButton::partColor(false, true, true), QColor(0x47, 0x49, 0x4F));

  taps.clear();
  host.clearSent();
  // The last argument is the enabled flag. A disabled button must call neither callback and set
  // none of its four hover and press flags.
  ConfControlBarButton off([&](QRectF) { taps.push_back("main"); },
                           [&](QRectF) { taps.push_back("arrow"); }, "Mark", "Mark", false);
  off.show();
  pointer_events::enter(off.mainPart());
  pointer_events::enter(off.arrowPart());
  pointer_events::click(off.mainPart());
  pointer_events::click(off.arrowPart());
  EXPECT_TRUE(taps.empty());
  EXPECT_FALSE(off.mainHovered || off.arrowHovered || off.mainPressed || off.arrowPressed);
  clock.runUntilIdle();
  // The tooltip still names the disabled button, and goes when the pointer does.
  const auto tips = host.sentMessages("show_tooltip");
  // Both parts were entered, yet one tooltip is expected: the arrow asks for none of its own.
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(*tips[0].params)["tips"], "Mark");
  pointer_events::leave(off.mainPart());
  clock.runUntilIdle();
  EXPECT_EQ(host.sentMessages("hide_tooltip").size(), 1u);
  EXPECT_FALSE(off.mainHovered);
  // The grey of the disabled label is looked for in the label's own style sheet, so the colour has
  // to be set there and not by a palette or a parent's sheet.
  EXPECT_EQ(static_cast<QLabel*>(off.labelView())->styleSheet().contains("#77797d"), true);
}

TEST_F(ShareBarTest, TheMarkArrowOpensTheAnnotateMenuBelowTheBarOnceTheFrameIsKnown) {
  // Set before the widget is built, so no notification is needed for the button to start out
  // enabled.
  context.board->annotationEnable = true;
  ConfControlAnnotationWidget mark(context);
  mark.show();
  ASSERT_TRUE(mark.button()->enabled());
  host.answerHostEvent("show_global_float_page", Value());
  pointer_events::click(mark.button()->arrowPart());
  clock.runUntilIdle();
  const auto shown = host.sentMessages("show_global_float_page");
  ASSERT_EQ(shown.size(), 1u);
  const auto p = nlohmann::json::parse(*shown[0].params);
  // Rebuilds the arrow's rectangle from the button's: the right 20 pixels at full height. With a
  // right edge of 100 and a bottom of 32, the menu's origin would be x = 320 + 100 - 12 = 408 and
  // y = 140 + 32 = 172.
  const QRectF arrow = [&] {
    QRectF r = getWidgetRect(mark.button());
    r.setLeft(r.right() - 20);
    return r;
  }();
  // The window's view sits at (320, 140).
  EXPECT_EQ(p["page"], "conf_annotate_menu");
  EXPECT_DOUBLE_EQ(p["param"]["originX"].get<double>(), 320 + arrow.right() - 12);
  EXPECT_DOUBLE_EQ(p["param"]["originY"].get<double>(), 140 + arrow.bottom());
  EXPECT_EQ(p["param"]["arrowEdge"], 1);
  EXPECT_EQ(p["param"]["isSharer"], false);
  // The page is requested hidden and with a rectangle 200 wide and 1 high.
  EXPECT_EQ(p["show"], false);
  EXPECT_DOUBLE_EQ(p["rect"]["width"].get<double>(), 200);
  EXPECT_DOUBLE_EQ(p["rect"]["height"].get<double>(), 1);

  // Marking unavailable rebuilds the button disabled.
  context.board->annotationEnable = false;
  // annotationEnable is a plain field, so the widget hears of it only here. button() is called
  // again afterwards because the old button has been replaced.
  context.board->notifyListeners();
  EXPECT_FALSE(mark.button()->enabled());
}

TEST_F(ShareBarTest, EveryPressMayMoveTheWindowAndDoubleClicksFollowTheLayout) {
  share(kAlice, "Alice");
  auto b = bar(std::nullopt, 900);
  // Building and showing the bar may have sent messages, and the drag counts below must start from
  // zero.
  host.clearSent();
  // On a button: the button acts, and the press asks for the drag once.
  pointer_events::click(firstOf<CancelShareDingWidget>(b.get())->button());
  clock.runUntilIdle();
  EXPECT_EQ(host.sentMessages("start_drag_window").size(), 1u);
  host.clearSent();
  // On the bar itself: a drag each press.
  pointer_events::click(b->bar(), QPointF(700, 16));
  // The point (700, 16) lies at half the bar's height of 32, on a part of the wide bar that holds
  // no button.
  clock.runUntilIdle();
  EXPECT_EQ(host.sentMessages("start_drag_window").size(), 1u);

  // A double click in the gallery layout changes nothing.
  ManualControlClock taps;
  // Two presses are told apart from a double click by this clock, so the test decides the time
  // between them. It is a local object, and the last line of the test takes it out of use before
  // it goes out of scope.
  ControlClock::setCurrent(&taps);
  ASSERT_EQ(window->style(), ConfMainWndStyle::normal);
  content->displayMode = ZelkVideoDisplayMode::gallery;
  pointer_events::click(b->bar(), QPointF(700, 16));
  // 100 after the first press is close enough for the pair to count as a double click.
  taps.advance(100);
  pointer_events::click(b->bar(), QPointF(700, 16));
  clock.runUntilIdle();
  EXPECT_EQ(window->style(), ConfMainWndStyle::normal);
  // One drag from the single press before and one from each press of the double click: 1 + 2 = 3.
  // The layout suppresses the zoom but not the drags.
  EXPECT_EQ(host.sentMessages("start_drag_window").size(), 3u);
  // In the speaker layout it zooms the window.
  taps.advance(1000);
  // The clock has moved on by 1000, so the next press starts a new pair and is not taken as
  // following the gallery presses.
  content->displayMode = ZelkVideoDisplayMode::speaker;
  pointer_events::click(b->bar(), QPointF(700, 16));
  taps.advance(100);
  pointer_events::click(b->bar(), QPointF(700, 16));
  clock.runUntilIdle();
  EXPECT_EQ(window->style(), ConfMainWndStyle::zoomed);
  // As a pointer double-clicks on a button: the second press comes as a
  // double click, and asks for the drag too.
  host.clearSent();
  QWidget* unpin = firstOf<CancelShareDingWidget>(b.get())->button();
  const QPointF at(5, 5);
  // Qt delivers the second press of a double click as MouseButtonDblClick in place of
  // MouseButtonPress, so a handler for presses alone would miss it and only one drag would be
  // counted.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick}) {
    QMouseEvent press(type, at, unpin->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(unpin, &press);
    // On a release the button is no longer among those held down, hence NoButton here where the
    // press has LeftButton.
    QMouseEvent release(QEvent::MouseButtonRelease, at, unpin->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(unpin, &release);
  }
  clock.runUntilIdle();
  EXPECT_EQ(host.sentMessages("start_drag_window").size(), 2u);
  ControlClock::setCurrent(nullptr);
}

TEST_F(ShareBarTest, TheKnowledgeShareInfoFollowsWhoShares) {
  struct Case {
    const char* what;
    int64_t corp;
    std::optional<int64_t> sharer;
    LumShareNoticeSlot::Shown slot;
    LumShareActionButton::Shown action;
  };
  // The notice and the stop button need both organisation 1 and the current user as sharer. In
  // organisation 1 anyone else sees follow, even when nobody shares; in another organisation the
  // sharer gets neither.
  const Case cases[] = {
      {"self, org 1", 1, kSelf, LumShareNoticeSlot::Shown::notice, LumShareActionButton::Shown::stop},
      {"self, other org", 7, kSelf, LumShareNoticeSlot::Shown::nothing,
       LumShareActionButton::Shown::nothing},
      {"other, org 1", 1, kAlice, LumShareNoticeSlot::Shown::gap, LumShareActionButton::Shown::follow},
      {"nobody, org 1", 1, std::nullopt, LumShareNoticeSlot::Shown::nothing,
       LumShareActionButton::Shown::follow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setOrganisation(c.corp);
    if (c.sharer) share(*c.sharer, *c.sharer == kSelf ? "Me" : "Alice",
                        ZelkMeetingForceMasterType::lumShare);
    else content->shareMember = nullptr;
    // Built anew for each case, after the user and the sharer are set. That is why clearing
    // shareMember above needs no notification.
    LumShareInfoWidget info(context);
    EXPECT_EQ(info.noticeSlot()->shown(), c.slot);
    EXPECT_EQ(info.actionButton()->shown(), c.action);
    const std::string sentence = info.sentence()->text().toStdString();
    // An empty optional never equals kSelf, so the case without a sharer falls through to the last
    // branch and expects the sentence with an empty name. The "you" sentence does not depend on
    // the organisation.
    if (c.sharer == kSelf) EXPECT_EQ(sentence, S().conf_control_bar_lumshare_info_you());
    else if (c.sharer) EXPECT_EQ(sentence, S().conf_control_bar_lumshare_info_someone("Alice"));
    else EXPECT_EQ(sentence, S().conf_control_bar_lumshare_info_someone(""));
  }
}

TEST_F(ShareBarTest, TheNoticeBadgeShowsTheUnreadCountOverTheCorner) {
  ASSERT_TRUE(context.lumShare);
  struct Case {
    int64_t n;
    bool badge;
    int beyond, above;
  };
  // One widget serves all the counts, so the loop also checks that it goes from no badge to a
  // badge and on to a larger number.
  LumShareNoticeWidget notice(context);
  notice.show();
  // beyond and above tell how many pixels the badge sticks out past the button's right and top
  // edges. They grow from 3 and 5 at a count of 10 to 5 and 7 at 11.
  for (const Case& c : {Case{0, false, 0, 0}, Case{10, true, 3, 5}, Case{11, true, 5, 7}}) {
    SCOPED_TRACE(c.n);
    // The setter is enough by itself: the widget has the new number on the next line without a
    // separate notifyListeners call.
    context.lumShare->setNotifyNum(c.n);
    EXPECT_EQ(notice.shownNumber(), c.n);
    // An assertion, because the badge is dereferenced below whenever the case expects one.
    ASSERT_EQ(notice.badge() != nullptr, c.badge);
    host.clearSent();
    pointer_events::enter(notice.button());
    clock.runUntilIdle();
    EXPECT_EQ(host.sentMessages("show_tooltip").size(), c.badge ? 1u : 0u);
    // Ends the hover even when the case has no badge, so the next case begins with a real entry.
    pointer_events::leave(notice.button());
    if (!c.badge) continue;
    const QRect button = notice.button()->geometry();
    const QRect badge = notice.badge()->geometry();
    EXPECT_EQ(badge.right() - button.right(), c.beyond);
    EXPECT_EQ(button.top() - badge.top(), c.above);
    EXPECT_EQ(notice.badge()->text(), QString::number(c.n));
  }
  // The button carries the key the notice detail is placed by.
  EXPECT_EQ(ConfLumShareStateChangeNotifier::notifyWindowKey().currentWidget(), notice.button());
}

TEST_F(ShareBarTest, TheNoticeDetailOpensBelowTheNoticeButtonItself) {
  // Hides the fixture's member of the same name inside this test; the context still holds the
  // fixture's window model. This widget owns the notice created with it as parent.
  QWidget window;
  window.resize(400, 100);
  auto* notice = new LumShareNoticeWidget(context, &window);
  notice->move(100, 30);
  window.show();
  // Rebuilt with a badge first: the new button carries the key.
  context.lumShare->setNotifyNum(3);
  context.lumShare->disablePrompts = true;
  // Taken after the count was set, since that replaced the button. Its geometry is relative to the
  // notice, and adding the notice's position of (100, 30) gives window coordinates.
  const QRect button = notice->button()->geometry().translated(notice->pos());
  pointer_events::click(notice->button());
  // The host's place for the detail adds the view's origin and then 3 across and 22 down. A button
  // at the notice's own corner would give left 320 + 100 + 3 = 423 and top 140 + 30 + 22 = 192.
  clock.runUntilIdle();
  // The window's view sits at (320, 140).
  EXPECT_EQ(hostCommands("openAuthNoticeDetail"),
            (std::vector<Json>{{{"left", 320.0 + button.left() + 3},
                                {"top", 140.0 + button.top() + 22},
                                {"disablePrompts", true}}}));
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(ShareBarTest, PageButtonsSendTheirActionsAndBackIsDisabledWhenTheHostSaysSo) {
  LumShareBackWidget back(context);
  LumShareRefreshWidget refresh(context);
  LumShareFollowWidget follow(context);
  back.show();
  refresh.show();
  follow.show();
  // Back starts out disabled, before the host has said anything, and a click in that state must
  // send no command.
  EXPECT_EQ(back.button()->imageUrl(), "images/meeting/controlbar/videoconf_controlbar_back_dis.svg");
  pointer_events::click(back.button());
  clock.runUntilIdle();
  EXPECT_TRUE(hostCommands("lumShareAction").empty());

  // The same widget switches its image after the setter alone, and button() is asked again instead
  // of being kept.
  context.lumShare->setLumShareBackEnable(true);
  EXPECT_EQ(back.button()->imageUrl(), "images/meeting/controlbar/videoconf_controlbar_back.svg");
  pointer_events::click(back.button());
  pointer_events::click(refresh.button());
  // "Following" still sends the follow action.
  EXPECT_FALSE(follow.followEnabled());
  pointer_events::click(follow.button());
  context.lumShare->setLumShareFollowEnable(true);
  EXPECT_TRUE(follow.followEnabled());
  pointer_events::click(follow.button());
  clock.runUntilIdle();
  // Order matters here: back sends 1, refresh 2, and the two follow clicks 0 each, one before and
  // one after following was enabled. The click on the disabled back button adds nothing.
  EXPECT_EQ(hostCommands("lumShareAction"),
            (std::vector<Json>{{{"lum_share_action", 1}}, {{"lum_share_action", 2}},
                               {{"lum_share_action", 0}}, {{"lum_share_action", 0}}}));
}

TEST_F(ShareBarTest, EachBarFitsItsWidthWithTheSpeakersAtTheRightEnd) {
  share(kAlice, "Alice");
  // Assigned before the bars are built, with a notification for anything already listening to the
  // member list.
  context.members->speakingDesc = "Alice、Bob";
  context.members->notifyListeners();
  for (const char* lang : {"en", "zh"}) {
    // Replaces the strings for the whole process, so the bars are built after it and English is
    // loaded again at the end for the tests that follow.
    S::load(Locale{lang, std::nullopt, std::nullopt});
    // One width for each size class; 600 is also above 587, so the medium bar is tested with its
    // full row, where space is tightest.
    for (int width : {900, 600, 400}) {
      SCOPED_TRACE(std::string(lang) + " " + std::to_string(width));
      auto b = bar(std::nullopt, width);
      QApplication::processEvents();
      auto* speaking = firstOf<ConfSpeakingBar>(b.get());
      ASSERT_NE(speaking, nullptr);
      const QRect at(speaking->mapTo(b.get(), QPoint(0, 0)), speaking->size());
      // QRect::right() is the last pixel inside, so in a bar 900 wide the speakers must end
      // between 896 and 899: never past the edge and at most 3 short of it.
      EXPECT_LE(at.right(), width - 1);
      EXPECT_GE(at.right(), width - 1 - 3);
      EXPECT_EQ(speaking->namesText(), QString::fromUtf8("Alice、Bob"));
      // The sharer text and the mark button stay clear of the speakers.
      auto* mark = firstOf<ConfControlAnnotationWidget>(b.get());
      ASSERT_NE(mark, nullptr);
      EXPECT_LT(mark->mapTo(b.get(), QPoint(mark->width(), 0)).x(), at.left());
      shoot(*b, std::string("share-bar-") + std::to_string(width) + "-" + lang);
    }
  }
  S::load(Locale{"en", std::nullopt, std::nullopt});
}


// The bars in the window the meeting shows them in, the pointer's events
// entering at that window.
class ShareBarPointerTest : public ShareBarTest {
 protected:
  ShareBarPointerTest() {
    // The bar's warning lines, as the meeting log writes them.
    MeetingLog::setSink([this](char level, const std::string& tag, const std::string& text) {
      // Keeps just the warning lines with this tag, so that said() can count a button's clicks
      // without other log output mixed in.
      if (tag == "conf_lumshare_bar" && level == 'w') lines.push_back(text);
    });
    host.answerHostEvent("show_global_float_page", Value());
    // Higher than the bar, which leaves bare window below it for presses that must belong to no
    // button.
    top.resize(1000, 200);
  }
  // The sink is global and captures this fixture, so it is removed before lines is destroyed.
  ~ShareBarPointerTest() override { MeetingLog::setSink(nullptr); }
  // The bar belongs to top, which deletes it. It sits 40 below the window's upper edge, so window
  // and bar coordinates differ and a mix-up between them would make pointer events miss.
  ConfShareControlAdapterBar& shown(ShareKind kind, int width) {
    auto* b = new ConfShareControlAdapterBar(context, kind, &top);
    b->setGeometry(0, 40, width, ConfShareControlAdapterBar::kHeight);
    top.show();
    QApplication::processEvents();
    return *b;
  }
  size_t drags() const { return host.sentMessages("start_drag_window").size(); }
  // Compares whole lines with what MeetingLog::line builds for the message, so a line that merely
  // contains the words is not counted.
  size_t said(const std::string& what) const {
    return static_cast<size_t>(
        std::count(lines.begin(), lines.end(), MeetingLog::line(MeetingContext::lumShare, what)));
  }
  // The clock runs first because its tasks can rebuild or move widgets; the Qt events then deliver
  // the layout and paint work that results. Widget positions are dependable only after this.
  void settle() {
    clock.runUntilIdle();
    QApplication::processEvents();
  }
  QWidget top;
  std::vector<std::string> lines;
};

TEST_F(ShareBarPointerTest, TheSplitButtonTakesThePointerPartByPart) {
  std::vector<std::string> taps;
  auto* button = new ConfControlBarButton([&](QRectF) { taps.push_back("main"); },
                                          [&](QRectF) { taps.push_back("arrow"); }, "Mark",
                                          "Mark", true, &top);
  button->move(100, 50);
  top.show();
  QApplication::processEvents();
  // Events enter at the top-level window and find their way to the part below, unlike the
  // pointer_events helpers, which are handed the part itself.
  window_events::Pointer pointer(top);
  QWidget& main = *button->mainPart();
  QWidget& arrow = *button->arrowPart();
  // Entering the main part: its look and the tooltip; on to the arrow: the
  // tooltip goes, the arrow lights.
  pointer.move(main);
  settle();
  EXPECT_TRUE(button->mainHovered);
  EXPECT_EQ(host.sentMessages("show_tooltip").size(), 1u);
  pointer.move(arrow);
  settle();
  EXPECT_FALSE(button->mainHovered);
  EXPECT_TRUE(button->arrowHovered);
  // The counts are totals since the start: moving to the arrow hides the main part's tooltip and
  // shows no second one.
  EXPECT_EQ(host.sentMessages("show_tooltip").size(), 1u);
  EXPECT_EQ(host.sentMessages("hide_tooltip").size(), 1u);
  // Press and release on each part.
  pointer.press(main);
  // Read without settling, as the pressed flag has to follow the press immediately.
  EXPECT_TRUE(button->mainPressed);
  EXPECT_FALSE(button->arrowPressed);
  pointer.release(main);
  EXPECT_FALSE(button->mainPressed);
  pointer.click(arrow);
  EXPECT_EQ(taps, (std::vector<std::string>{"main", "arrow"}));
  // Pressed on the arrow, dragged off past the bar and back: no tap.
  pointer.press(arrow);
  pointer.dragTo(arrow, window_events::middleOf(arrow), {10, 60});
  // Coming back does not revive the press: once the pointer has left, the release is no tap. The
  // unchanged count of two further down covers this as well as the secondary click.
  pointer.dragTo(arrow, {10, 60}, window_events::middleOf(arrow));
  pointer.release(arrow);
  EXPECT_FALSE(button->arrowPressed);
  // A secondary click presses the part but taps nothing.
  pointer.press(main, window_events::middleOf(main), Qt::RightButton);
  EXPECT_TRUE(button->mainPressed);
  pointer.release(main, window_events::middleOf(main), Qt::RightButton);
  EXPECT_FALSE(button->mainPressed);
  EXPECT_EQ(taps.size(), 2u);
  // Pressed elsewhere, released on a part: no tap of it.
  pointer.press(top, {10, 150});
  // The press landed on bare window at (10, 150), away from the button at (100, 50), so the part
  // sees a release without a press of its own.
  pointer.move(main);
  pointer.release(main);
  EXPECT_EQ(taps.size(), 2u);
  // The pointer leaves the window: the flags and the tooltip go.
  pointer.move(main);
  settle();
  pointer.leave();
  settle();
  EXPECT_FALSE(button->mainHovered || button->arrowHovered);
  // Comparing the two totals checks that each tooltip shown has been taken down again, however
  // many hovers came before.
  EXPECT_EQ(host.sentMessages("hide_tooltip").size(), host.sentMessages("show_tooltip").size());
}

TEST_F(ShareBarPointerTest, EveryPressMovesTheWindowAndTheButtonsStillAct) {
  share(kAlice, "Alice");
  // Enabled before the bar is built, so that the mark's arrow reacts to the click below.
  context.board->annotationEnable = true;
  context.board->notifyListeners();
  auto& b = shown(std::nullopt, 900);
  window_events::Pointer pointer(top);
  host.clearSent();
  // The mark's arrow: one drag for the press, the annotate menu for the tap.
  auto* mark = firstOf<ConfControlAnnotationWidget>(&b);
  ASSERT_NE(mark, nullptr);
  pointer.click(*mark->button()->arrowPart());
  settle();
  EXPECT_EQ(drags(), 1u);
  ASSERT_EQ(host.sentMessages("show_global_float_page").size(), 1u);
  // The bar's free surface, then a double click there in each layout.
  pointer.click(b, {700, 16});
  settle();
  // The drag counts in this test add up: 1 from the arrow and 1 from this click. Each double click
  // then adds 2, one per press, giving 4 and 6.
  EXPECT_EQ(drags(), 2u);
  content->displayMode = ZelkVideoDisplayMode::gallery;
  pointer.doubleClick(b, {700, 16});
  settle();
  EXPECT_EQ(window->style(), ConfMainWndStyle::normal);
  EXPECT_EQ(drags(), 4u);
  content->displayMode = ZelkVideoDisplayMode::speaker;
  pointer.doubleClick(b, {700, 16});
  settle();
  EXPECT_EQ(window->style(), ConfMainWndStyle::zoomed);
  EXPECT_EQ(drags(), 6u);
  // A wheel over the bar asks for nothing.
  pointer.wheel(b, {700, 16}, {0, 120});
  settle();
  EXPECT_EQ(drags(), 6u);
  // A secondary press is no drag; on the mark it is the part's press.
  pointer.press(b, {700, 16}, Qt::RightButton);
  pointer.release(b, {700, 16}, Qt::RightButton);
  settle();
  EXPECT_EQ(drags(), 6u);
  QWidget& main = *mark->button()->mainPart();
  pointer.move(main);
  pointer.press(main, window_events::middleOf(main), Qt::RightButton);
  // A secondary press sets the pressed look of the part but leaves the drag count at 6.
  EXPECT_TRUE(mark->button()->mainPressed);
  pointer.release(main, window_events::middleOf(main), Qt::RightButton);
  EXPECT_FALSE(mark->button()->mainPressed);
  settle();
  EXPECT_EQ(drags(), 6u);
}

TEST_F(ShareBarPointerTest, TheKnowledgeShareButtonsActOnAClickThroughTheWindow) {
  share(kAlice, "Alice", ZelkMeetingForceMasterType::lumShare);
  auto& b = shown(ZelkMeetingForceMasterType::lumShare, 900);
  window_events::Pointer pointer(top);
  auto* back = firstOf<LumShareBackWidget>(&b);
  auto* refresh = firstOf<LumShareRefreshWidget>(&b);
  auto* follow = firstOf<LumShareFollowWidget>(&b);
  ASSERT_TRUE(back && refresh && follow);
  // Back while the host keeps it disabled: nothing.
  pointer.click(*back->button());
  // The click before this reached a disabled button, so "back clicked" is expected only once in
  // spite of two clicks.
  context.lumShare->setLumShareBackEnable(true);
  settle();
  pointer.click(*back->button());
  pointer.click(*refresh->button());
  pointer.click(*follow->button());
  settle();
  EXPECT_EQ(said("back clicked"), 1u);
  EXPECT_EQ(said("refresh clicked"), 1u);
  EXPECT_EQ(said("follow clicked"), 1u);
  // A press the host's news rebuilds the button under still ends in a
  // click.
  // The pointer stays where it went down, whatever moves under it.
  const QPointF at = follow->button()->mapTo(&top, QPointF(10, 10));
  // Pressed at a fixed window point and not on the button object, because the button under it is
  // replaced before the release. The click has to be completed by the new button.
  pointer.press(top, at);
  context.lumShare->setLumShareFollowEnable(true);
  settle();
  pointer.release(top, at);
  settle();
  EXPECT_EQ(said("follow clicked"), 2u);
  pointer.press(*back->button());
  // Disabled and enabled again during the press: the button is rebuilt twice and ends up usable,
  // and the release must still count as a click.
  context.lumShare->setLumShareBackEnable(false);
  context.lumShare->setLumShareBackEnable(true);
  settle();
  pointer.release(*back->button());
  settle();
  EXPECT_EQ(said("back clicked"), 2u);
  // Two back clicks, one refresh and two follow clicks make five commands, the same number as the
  // log lines checked above.
  EXPECT_EQ(hostCommands("lumShareAction").size(), 5u);
}

TEST_F(ShareBarPointerTest, TheNoticeButtonKeepsAPressWhileNewRequestsCome) {
  // The current user is the sharer and in organisation 1, which is the combination that shows both
  // the notice and the stop button.
  share(kSelf, "Me", ZelkMeetingForceMasterType::lumShare);
  auto& b = shown(ZelkMeetingForceMasterType::lumShare, 900);
  window_events::Pointer pointer(top);
  auto* notice = firstOf<LumShareNoticeWidget>(&b);
  ASSERT_NE(notice, nullptr);
  context.lumShare->disablePrompts = true;
  pointer.press(*notice->button());
  // A new count arrives between press and release and adds a badge, which rebuilds the button. The
  // release goes to the button found afterwards, and exactly one click must come of it.
  context.lumShare->setNotifyNum(2);
  settle();
  pointer.release(*notice->button());
  settle();
  EXPECT_EQ(said("notice clicked"), 1u);
  EXPECT_EQ(hostCommands("openAuthNoticeDetail").size(), 1u);
  // Its tooltip through the window: the unread count.
  pointer.move(b, {700, 16});
  // The pointer has just been moved off the button, so the next move is a fresh entry that asks
  // for a tooltip; the messages sent until now are dropped first.
  host.clearSent();
  pointer.move(*notice->button());
  settle();
  ASSERT_EQ(host.sentMessages("show_tooltip").size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(*host.sentMessages("show_tooltip")[0].params)["tips"],
            S().lum_share_unread_tips(2));
  // The sharer's stop button.
  auto* stop = firstOf<LUMShareEndWidget>(&b);
  ASSERT_NE(stop, nullptr);
  // The tap is checked through its log line, which is written once per click.
  pointer.click(*stop->button());
  settle();
  EXPECT_EQ(said("stop clicked"), 1u);
}

}  // namespace
