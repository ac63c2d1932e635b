// A member search result: its lit spans, its tooltip by kind of result, its
// avatar, its second line, and what it shows at rest and under the pointer.
#include "app/meeting/extras/zelk_search_cell_widget.h"

#include "app/meeting/content/members/conf_member_head_widget.h"
#include "app/meeting/content/members/tests/member_rows_fixture.h"
#include "app/services/convert_utils.h"
#include "app/shell/controls/tests/tooltip_requests.h"
#include "platform/engine/testing/window_events.h"

namespace {

using namespace member_rows_testing;

// The two colours must differ, since comparing spans by colour is how the cases tell lit from
// plain.
const QColor kLit(0xFF4D88FF);
const QColor kPlain(0xFFE8E9EB);

// The expected text goes through the same break-mark helper as the spans do; a bare literal would
// lack the zero-width marks and never compare equal for longer texts.
FormatSpan lit(const char* text) { return {QString::fromStdString(TextOverflowUtil::toCharacterBreakStr(text)), kLit}; }
FormatSpan plain(const char* text) { return {QString::fromStdString(TextOverflowUtil::toCharacterBreakStr(text)), kPlain}; }

TEST(FormatSpanTest, OnlyMarkedRunsWithoutBlanksAreLit) {
  struct Case {
    const char* text;
    std::vector<FormatSpan> spans;
  };
  // A run with a blank inside keeps its marks as literal text and stays plain, and it merges with
  // the plain text after it: the no-break space case gives one plain span up to and including the
  // blank before "Li". A second opening mark inside a run is dropped, so "a" and "b" light up as
  // one span. Marks in capitals count as text, and an empty text gives no spans rather than one
  // empty span.
  const Case cases[] = {
      {"<em>Lin</em> <em>Qiao</em>", {lit("Lin"), plain(" "), lit("Qiao")}},
      {"<em>Lin Qiao</em>", {plain("<em>Lin Qiao</em>")}},
      // Blanks beyond ASCII part a run too: the ideographic and the no-break space.
      {"<em>王\u3000明</em>", {plain("<em>王\u3000明</em>")}},
      {"<em>Lin\u00a0Qiao</em> <em>Li</em>", {plain("<em>Lin\u00a0Qiao</em> "), lit("Li")}},
      {"Anna <em>Sch</em>midt", {plain("Anna "), lit("Sch"), plain("midt")}},
      {"<em>王</em>小明", {lit("王"), plain("小明")}},
      {"<EM>x</EM>", {plain("<EM>x</EM>")}},
      {"<em>a<em>b</em>c", {lit("ab"), plain("c")}},
      {"plain", {plain("plain")}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(_buildFormatSpan(c.text, kLit, kPlain), c.spans);
  }
  // Every span may be cut between any two characters.
  EXPECT_TRUE(_getSpan("ab", kPlain).text.contains(QChar(0x200B)));
}

class ZelkSearchCellTest : public MemberRowsTest {
 protected:
  // The row is handed over to `place`, and the test keeps only a reference. Without `m` the result
  // stands for somebody with no member object in the conference.
  ZelkSearchCellWidget& row(SearchMemberEntity entity, MemberPtr m = nullptr) {
    return place(std::make_unique<ZelkSearchCellWidget>(std::move(entity), std::move(m),
                                                        QColor(0x33, 0x35, 0x3A), 8, recorder(),
                                                        panel()));
  }
  // Sets only the kind and the name; whatever else a case depends on, it must fill in itself.
  static SearchMemberEntity entity(VoipSearchMemberType type, std::string name) {
    SearchMemberEntity e;
    e.type = type;
    e.displayName = std::move(name);
    return e;
  }
  static std::shared_ptr<ConferenceRoom> room(const char* location) {
    auto r = std::make_shared<ConferenceRoom>();
    r->location = location;
    return r;
  }
  // The avatar class has no meta-object of its own, so it is looked up by type.
  static ConfMemberHeadWidget* memberHead(QWidget& row) {
    for (auto* w : row.findChildren<QWidget*>())
      if (auto* head = dynamic_cast<ConfMemberHeadWidget*>(w)) return head;
    // Null is an expected answer here: the avatar test uses it to show that a dial or room picture
    // replaces the member's.
    return nullptr;
  }
};

TEST_F(ZelkSearchCellTest, TheTooltipTellsEachKindOfResult) {
  struct Case {
    const char* name;
    VoipSearchMemberType type;
    bool organisation;
    std::optional<std::string> department;
    std::optional<std::string> email;
    std::string expected;
  };
  // For a user, the email line depends on the department: an empty department drops the email as
  // well, and without an organisation both go. Highlight marks are still in the text at this
  // stage; they are gone only in the request that the content test reads.
  const Case cases[] = {
      {"organisation user", VoipSearchMemberType::user, true, "Sales", "lin@corp",
       "<em>Lin</em> Sales\nEmail:lin@corp"},
      {"no email", VoipSearchMemberType::user, true, "Sales", std::nullopt, "<em>Lin</em> Sales"},
      {"no department", VoipSearchMemberType::user, true, "", "lin@corp", "<em>Lin</em>"},
      {"no organisation", VoipSearchMemberType::user, false, "Sales", "lin@corp", "<em>Lin</em>"},
      {"dial", VoipSearchMemberType::dial, true, {}, {}, "<em>Lin</em>\nTelephone:1<em>38</em>00"},
      {"phone contact",
       VoipSearchMemberType::phoneContact,
       false,
       {},
       {},
       "<em>Lin</em>\nTelephone:1<em>38</em>00"},
      {"room", VoipSearchMemberType::room, false, {}, {}, "<em>Lin</em>\nLocation:B2 4F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the row is built, so the result does not depend on whether the row reads the
    // organisation when it is made or when it is asked for the tooltip.
    directory.current_->corpId = c.organisation ? 88 : 0;
    directory.current_->corpAuthed = true;
    auto e = entity(c.type, "<em>Lin</em>");
    e.department = c.department;
    e.email = c.email;
    // Only the kinds that show a number get one, and below only the room gets a location.
    if (c.type == VoipSearchMemberType::dial || c.type == VoipSearchMemberType::phoneContact)
      e.phoneNum = "1<em>38</em>00";
    if (c.type == VoipSearchMemberType::room) e.roomInfo = room("B2 4F");
    EXPECT_EQ(row(e).ZelkSearchCellWidget::_getToolTips(), c.expected);
  }
  // An organisation that is not authenticated counts as none.
  directory.current_->corpId = 88;
  // The id stays at 88 and only the authentication is taken away, so the missing department can be
  // put down to that flag alone.
  directory.current_->corpAuthed = false;
  auto e = entity(VoipSearchMemberType::user, "Lin");
  e.department = "Sales";
  EXPECT_EQ(row(e)._getToolTips(), "Lin");
}

TEST_F(ZelkSearchCellTest, TheAvatarFollowsTheKindOfResult) {
  auto phone = entity(VoipSearchMemberType::phoneContact, "<em>Lin</em>");
  phone.phoneNum = "138";
  // A plain user by type, so only the attached room can bring up the room picture.
  auto withRoom = entity(VoipSearchMemberType::user, "Orchid");
  withRoom.roomInfo = room("4F");
  struct Case {
    const char* name;
    SearchMemberEntity e;
    const char* avatar;  // object name; null: the member avatar
  };
  const Case cases[] = {
      {"dial", entity(VoipSearchMemberType::dial, "138"), ConfMemberHeadWidget::kDialHead},
      {"room", entity(VoipSearchMemberType::room, "Orchid"), ConfMemberHeadWidget::kRoomHead},
      {"any result with a room", withRoom, ConfMemberHeadWidget::kRoomHead},
      {"person", entity(VoipSearchMemberType::user, "Alice"), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every kind gets the same member, which shows that dial and room pictures win even when a
    // member avatar could be drawn.
    auto& r = row(c.e, member(kAlice));
    if (c.avatar) {
      EXPECT_NE(r.findChild<QWidget*>(c.avatar), nullptr);
      EXPECT_EQ(memberHead(r), nullptr);
    } else {
      auto* head = memberHead(r);
      // An ASSERT, because the lines below dereference the pointer.
      ASSERT_NE(head, nullptr);
      EXPECT_FALSE(head->dim());
      EXPECT_EQ(head->size(), QSize(24, 24));
    }
  }
  // No member is passed: a phone contact has to do without the member avatar and must not fall
  // back to the room picture.
  auto& contact = row(phone);
  EXPECT_EQ(memberHead(contact), nullptr);
  EXPECT_EQ(contact.findChild<QWidget*>(ConfMemberHeadWidget::kRoomHead), nullptr);
  EXPECT_EQ(contact.height(), ZelkSearchCellWidget::kRowHeight);
}

TEST_F(ZelkSearchCellTest, JoinedShowsAtRestAndTheButtonsUnderThePointer) {
  auto inCall = entity(VoipSearchMemberType::user, "Alice");
  inCall.isInCall = true;
  // The viewer is made host before the row is built; the buttons expected under the pointer are
  // those a host gets.
  conference->currentMember()->isHost = true;
  auto& r = row(inCall, member(kAlice));
  ASSERT_NE(r.findChild<QLabel*>("joined"), nullptr);
  EXPECT_EQ(r.findChild<QLabel*>("joined")->text(), "Joined");
  EXPECT_EQ(buttons(r), "-");
  hover(r);
  // findChild also returns hidden children, so null means that the label has left the row's tree
  // and is not just invisible. After unhover it has to be there again.
  EXPECT_EQ(r.findChild<QLabel*>("joined"), nullptr);
  EXPECT_EQ(buttons(r), "mute conf_memberlist_more");
  unhover(r);
  EXPECT_NE(r.findChild<QLabel*>("joined"), nullptr);

  // A number to dial never offers the member menu.
  auto& dial = row(entity(VoipSearchMemberType::dial, "138"));
  hover(dial);
  EXPECT_EQ(buttons(dial).find("conf_memberlist_more"), std::string::npos);
  EXPECT_FALSE(dial.showMoreButton());
}

TEST_F(ZelkSearchCellTest, TheTagAndTheSecondLine) {
  auto both = member(kAlice);
  // Both roles are set on purpose: the single tag must then read "host".
  both->isHost = true;
  both->isCohost = true;
  auto e = entity(VoipSearchMemberType::user, "Alice");
  e.department = "Sales";
  auto& r = row(e, both);
  auto* tag = r.findChild<QWidget*>("roleTag");
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->property("text").toString(), "host");
  ASSERT_NE(r.findChild<QWidget*>("searchSecondLine"), nullptr);

  // A room's location wins over the department.
  auto located = entity(VoipSearchMemberType::user, "Alice");
  located.department = "Sales";
  located.roomInfo = room("<em>B2</em> 4F");
  auto& roomRow = row(located, member(kBob));
  EXPECT_EQ(roomRow.findChild<QWidget*>("roleTag"), nullptr);
  auto* second = roomRow.findChild<QWidget*>("searchSecondLine");
  ASSERT_NE(second, nullptr);
  auto rows = roomRow.findChildren<QWidget*>("searchSecondLine");
  // Exactly one second line: the department must not add another below the location.
  EXPECT_EQ(rows.size(), 1);

  // Neither department nor room, so the row has no second line at all.
  auto bare = entity(VoipSearchMemberType::user, "Bob");
  EXPECT_EQ(row(bare, member(kBob)).findChild<QWidget*>("searchSecondLine"), nullptr);
}

// The details show while the pointer is over the row's content (inside the
// side insets), the hover buttons in it still take the user's click, and a
// result without details asks for no tooltip.
TEST_F(ZelkSearchCellTest, TheContentShowsTheDetailsAndItsButtonsTakeTheClick) {
  conference->currentMember()->isHost = true;
  // A number to dial that is also in the call and has a member, so the row has both a telephone
  // line for the tooltip and a mute button that acts on that member.
  auto inCall = entity(VoipSearchMemberType::dial, "<em>138</em>00");
  inCall.phoneNum = "<em>138</em>00";
  inCall.isInCall = true;
  auto& r = row(inCall, member(kAlice));
  window_events::Pointer pointer(r);
  // Leaving first and then clearing drops any requests made while the row was set up, so that only
  // those of the moves below are counted.
  pointer.leave();
  host.clearSent();
  pointer.move(r, {100, 25});
  pointer.move(r, {110, 25});
  // Looked up only after the moves, because the button is not there until the pointer is over the
  // row.
  auto* mute = r.findChild<QWidget*>("mute");
  ASSERT_NE(mute, nullptr);
  pointer.click(*mute);
  EXPECT_EQ(acted, (std::vector<Acted>{{kAlice, MemberItemAction::mute, std::nullopt}}));
  pointer.leave();
  // Lets the work still waiting on the test clock run, so that the closing hide request is in
  // before the list is read.
  clock.runUntilIdle();
  // Requests are compared as dumped strings, so the key order and the number type matter:
  // ordered_json keeps the order written here, and 8.0 prints as "8.0" where an int would print as
  // "8". The marks are gone from the tips: the name and the number both read 13800.
  const std::string show = "show_tooltip " + nlohmann::ordered_json{{"tips", "13800\nTelephone:13800"},
                                                  {"rect", {{"left", 8.0},
                                                            {"top", 0.0},
                                                            {"width", 304.0},
                                                            {"height", 50.0}}}}
                                                  .dump();
  const auto sent = sentTooltipRequests(host);
  ASSERT_GE(sent.size(), 2u);
  // Stops before the last entry. Repeated show requests are accepted, but a hide in between, for
  // instance when the pointer goes from the content onto the button, fails the test.
  for (size_t i = 0; i + 1 < sent.size(); ++i) EXPECT_EQ(sent[i], show) << i;
  EXPECT_EQ(sent.back(), "hide_tooltip");

  host.clearSent();
  auto& bare = row(entity(VoipSearchMemberType::user, ""), member(kBob));
  window_events::Pointer other(bare);
  other.leave();
  other.move(bare, {100, 25});
  other.move(bare, {110, 25});
  other.leave();
  clock.runUntilIdle();
  // Not even a hide may be sent: with an empty name and no details there was never a tooltip to
  // take down.
  EXPECT_TRUE(sentTooltipRequests(host).empty());
}

}  // namespace
