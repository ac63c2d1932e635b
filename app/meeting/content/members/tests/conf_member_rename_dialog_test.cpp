// The rename float page: the name it starts from, its 30-character field,
// and what each button sends to the opener and the host.
#include "app/meeting/content/members/conf_member_rename_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/im/panels/global_floating_panel_routes.h"
#include "app/im/panels/tests/im_panels_fixture.h"
#include "platform/engine/testing/window_events.h"

namespace {

using Json = nlohmann::ordered_json;

// Opens the page through its route and reads back what it sent from the host's message list. The
// two readers below look at the same list, so a test can check the float-page requests and the
// report of the chosen button separately.
class ConfMemberRenameDialogTest : public im_testing::IMPanelsTest {
 protected:
  ConfMemberRenameDialogTest() {
    host.answerHostEvent("local_report", Value());
    addMeetingContentFloatPages(routes);
  }
  // The page becomes a child of root, and what was sent while it opened is cleared, so later
  // checks see just the traffic of the test's own actions. Tests that open several pages delete
  // each one before the next.
  ConfMemberRenameDialog* open(const Json& params) {
    auto* page = dynamic_cast<ConfMemberRenameDialog*>(routes.build("conf_member_rename", params));
    // ASSERT_NE would not compile in a function that returns a value, hence the soft check
    // followed by an early return of null.
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    page->setParent(root.get());
    root->show();
    settle();
    host.clearSent();
    return page;
  }
  // The float-page requests in order: "parent <method> <param>" and "close".
  std::vector<std::string> floatTraffic() const {
    // One pass over the messages keeps their sending order, which lets a test tell a name sent
    // before the close from one sent after it.
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages()) {
      if (m.event == "close_global_float_page") out.push_back("close");
      if (m.event != "call_float_page_parent_method") continue;
      const Json p = Json::parse(*m.params);
      // Hover notices use the same event as the rename. They are dropped so that the pointer's
      // position cannot change the expected lists.
      if (p["method"] == "float_page_mouse_inout") continue;
      out.push_back("parent " + p["method"].get<std::string>() + " " + p["param"].dump());
    }
    return out;
  }
  std::vector<std::string> chosen() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("local_report")) {
      // The new format: the record as text under "data".
      const Json outer = Json::parse(*m.params);
      // Both shapes are read: with "data" the record is JSON text inside JSON and needs a second
      // parse, otherwise the outer object is the record itself.
      const Json r = outer.contains("data") ? Json::parse(outer["data"].get<std::string>()) : outer;
      // Other reports are passed over. In the tests below confirm yields "1" and cancel yields
      // "0".
      if (r["rep_id"] == "20003.9.41") out.push_back(r["rep_params"]["choose"]);
    }
    return out;
  }
  GlobalFloatingPanelRoutes routes;
};

TEST_F(ConfMemberRenameDialogTest, ItStartsFromTheCustomNameElseTheDisplayName) {
  struct Case {
    Json params;
    QString expected;
  };
  // An empty customName falls back to realName just as a missing one does, and a null one is
  // accepted as absent. With neither name given, the field starts empty rather than failing.
  const std::vector<Case> cases{
      {Json{{"realName", "Li Na"}, {"customName", "Nana"}}, "Nana"},
      {Json{{"realName", "Li Na"}, {"customName", ""}}, "Li Na"},
      {Json{{"realName", "Li Na"}}, "Li Na"},
      {Json::object(), ""},
      {Json{{"customName", nullptr}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params.dump());
    ConfMemberRenameDialog* page = open(c.params);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->initialName(), c.expected);
    EXPECT_EQ(page->field()->text(), c.expected);
    EXPECT_EQ(page->field()->placeholderText(), c.expected);
    EXPECT_EQ(page->size(), QSize(360, 140));
    // Deleting the page also takes it out of root, so the next case opens into an empty window.
    delete page;
  }
  // The route itself rejects parameters that are not an object, with its own error type.
  EXPECT_THROW(routes.build("conf_member_rename", Json::array()), FloatingPanelRouteError);
  // A name that is no text fails the page.
  EXPECT_ANY_THROW(delete ConfMemberRenameDialog::instance(Json{{"realName", 7}}));
  // The delete is there for the case where nothing is thrown: the page would then be freed while
  // the check reports the failure.
  EXPECT_ANY_THROW(delete ConfMemberRenameDialog::instance(Json{{"customName", false}}));
}

TEST_F(ConfMemberRenameDialogTest, ConfirmSendsOnlyAChangedNameAndAlwaysCloses) {
  struct Case {
    const char* name;
    QString typed;
    std::vector<std::string> traffic;
  };
  // The typed text is compared as it stands, without trimming: three blanks differ from "Li Na"
  // and are sent as three blanks. Where a name is sent, the parent call must come before the
  // close.
  const std::vector<Case> cases{
      {"unchanged", "Li Na", {"close"}},
      {"new", "Li Na (PM)", {"parent conf_member_rename {\"newName\":\"Li Na (PM)\"}", "close"}},
      // An emptied field goes to the meeting as it is.
      {"emptied", "", {"parent conf_member_rename {\"newName\":\"\"}", "close"}},
      {"blank", "   ", {"parent conf_member_rename {\"newName\":\"   \"}", "close"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfMemberRenameDialog* page = open(Json{{"realName", "Li Na"}});
    page->field()->setText(c.typed);
    QTest::mouseClick(page->confirmButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(floatTraffic(), c.traffic);
    // The choice is reported once in each case, also when the name is unchanged and nothing goes
    // to the opener.
    EXPECT_EQ(chosen(), (std::vector<std::string>{"1"}));
    EXPECT_FALSE(page->field()->hasFocus());
    delete page;
  }
}

TEST_F(ConfMemberRenameDialogTest, AnUnchangedNameClosesThePageAndThenSaysSo) {
  ConfMemberRenameDialog* page = open(Json{{"realName", "Li Na"}});
  QTest::mouseClick(page->confirmButton(), Qt::LeftButton);
  settle();
  std::vector<std::string> order;
  // Both kinds of message are gathered in one pass, so the result shows their relative order: the
  // log line has to follow the close request.
  for (const auto& m : host.sentMessages()) {
    if (m.event == "close_global_float_page") order.push_back("close");
    if (m.event == "log_event" && m.params->find("name unchanged") != std::string::npos)
      order.push_back("log");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"close", "log"}));
  delete page;
}

// Through the window, as the runtime taps: a button acts when its press is
// let go near where it went down, on it or just beside it, and not when the
// press was taken further, also back onto the button.
TEST_F(ConfMemberRenameDialogTest, AButtonActsOnAPressLetGoNearWhereItWentDown) {
  struct Case {
    const char* name;
    // A null point means that `far` is not set, so (0, 0) cannot serve as a real waypoint.
    QPointF from, far, to;  // in the button; `far` is passed on the way when set
    std::vector<std::string> traffic;
  };
  // The second case lets go 13 pixels below the press and still counts. The last ends 70 pixels to
  // the left and does not. The third ends exactly where it began, so it fails if just the two end
  // points are compared.
  const std::vector<Case> cases{
      {"let go where it went down", {30, 14}, {}, {30, 14}, {"close"}},
      {"let go just below the button", {30, 25}, {}, {30, 38}, {"close"}},
      {"taken far and back", {30, 14}, {30, -40}, {30, 14}, {}},
      {"let go far to its left", {30, 14}, {}, {-40, 14}, {}},
  };
  // One pointer for every case, so that no two clicks make a double click.
  root->show();
  window_events::Pointer pointer(*root);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfMemberRenameDialog* page = open(Json{{"realName", "Li Na"}});
    // Put into a window already shown, the page shows when told to.
    page->show();
    settle();
    QPushButton* cancel = page->cancelButton();
    pointer.move(*cancel, c.from);
    pointer.press(*cancel, c.from);
    if (!c.far.isNull()) {
      pointer.dragTo(*cancel, c.from, c.far);
      pointer.dragTo(*cancel, c.far, c.to);
    } else {
      pointer.dragTo(*cancel, c.from, c.to, 2);
    }
    pointer.release(*cancel, c.to);
    settle();
    EXPECT_EQ(floatTraffic(), c.traffic);
    // A press that counts gives one close and one report, and one that does not gives neither, so
    // the two lists have equal length in each case.
    EXPECT_EQ(chosen().size(), c.traffic.size());
    delete page;
  }
}

TEST_F(ConfMemberRenameDialogTest, CancelClosesReturnDoesNotConfirmAndTheFieldStopsAtThirty) {
  ConfMemberRenameDialog* page = open(Json{{"realName", ""}});
  page->field()->setFocus();
  // The 31st key press finds the field full and must leave the 30 characters before it alone.
  QTest::keyClicks(page->field(), QString(31, 'a'));
  EXPECT_EQ(page->field()->text(), QString(30, 'a'));
  QTest::keyClick(page->field(), Qt::Key_Return);
  settle();
  // Return must neither close the page nor send a name. The cancel click then shows that the page
  // was still open and working.
  EXPECT_TRUE(floatTraffic().empty());
  QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(floatTraffic(), (std::vector<std::string>{"close"}));
  EXPECT_EQ(chosen(), (std::vector<std::string>{"0"}));
}

TEST_F(ConfMemberRenameDialogTest, LongerInputIsCutToThirtyCharacters) {
  struct Case {
    const char* name;
    QString initial;
    bool selectAll;
    QString pasted;
    QString expected;
  };
  const QString full(30, 'a');
  // Characters as a reader counts them: an emoji or an accented letter is one.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  // Both samples take two UTF-16 units per visible character: the emoji is a surrogate pair, the
  // accented letter an "e" plus a combining mark. Thirty of them are 60 units, so a limit counted
  // in units would stop at 15.
  const QString accented = QString::fromUtf8("e\xCC\x81");
  const std::vector<Case> cases{
      {"paste into an empty field", "", false, QString(40, 'b'), QString(30, 'b')},
      {"paste over a full field", full, true, QString(40, 'b'), QString(30, 'b')},
      {"paste at the end of a full field", full, false, QStringLiteral("b"), full},
      {"emoji", "", false, emoji.repeated(31), emoji.repeated(30)},
      {"combining marks", "", false, accented.repeated(31), accented.repeated(30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfMemberRenameDialog* page = open(Json{{"realName", c.initial.toStdString()}});
    page->field()->setFocus();
    // With everything selected the paste replaces the 30 old characters, so 30 of the 40 new ones
    // fit. With the cursor merely at the end there is no room, and the pasted "b" is dropped.
    if (c.selectAll) {
      page->field()->selectAll();
    } else {
      page->field()->end(false);
    }
    QApplication::clipboard()->setText(c.pasted);
    QTest::keyClick(page->field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(page->field()->text(), c.expected);
    delete page;
  }
}

TEST_F(ConfMemberRenameDialogTest, ATypedCharacterAnywhereInAFullFieldHasNoEffect) {
  // Thirty different characters, so an insertion that pushed the last one out, or one that
  // overwrote a neighbour, would show in the comparison.
  const QString full = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
  // The start, the middle, just before the last character and the very end. A field that cut its
  // text after inserting would pass at 30 but lose its "3" at 0, 5 and 29.
  for (int at : {0, 5, 29, 30}) {
    SCOPED_TRACE(at);
    ConfMemberRenameDialog* page = open(Json{{"realName", full.toStdString()}});
    page->field()->setFocus();
    page->field()->setCursorPosition(at);
    QTest::keyClick(page->field(), Qt::Key_X);
    EXPECT_EQ(page->field()->text(), full);
    delete page;
  }
}

}  // namespace
