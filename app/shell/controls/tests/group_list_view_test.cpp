/*
 * Checks a sectioned list whose current section header floats at the top and is pushed up by the
 * next one. A Roster supplies section counts, headers and rows through callbacks, and the tests
 * change it and hand the state a new view to exercise updates. Scroll positions are exact pixel
 * sums of the header and row heights, seen through a 200 by 200 viewport. Frame callbacks run only
 * when the manual clock is advanced, so the tests can look at the state before and after that
 * frame.
 */
#include "app/shell/controls/group_list_view.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <memory>

#include "app/shell/controls/no_shadow_scroll_behavior.h"
#include "app/shell/controls/tests/hover_test_support.h"

namespace {

// The scroll offsets in the tests below are worked out from these two heights. Changing either one
// invalidates the expected positions.
constexpr int kHeaderHeight = 30;
constexpr int kRowHeight = 40;

// A band of one colour with a label, as a section header or a member row.
class Band : public QWidget {
 public:
  Band(QString label, QColor color, int height, QWidget* parent)
      : QWidget(parent), label(std::move(label)), color_(color) {
    // The parameter of the same name has already been moved from, so the member must be named
    // explicitly here.
    setObjectName(this->label);
    // A fixed height also sets the minimum height, which the item builder test reads back.
    setFixedHeight(height);
  }
  const QString label;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), color_);
    painter.setPen(Qt::black);
    painter.drawText(rect().adjusted(8, 0, 0, 0), Qt::AlignVCenter, label);
  }

 private:
  QColor color_;
};

const QColor kHeaderColors[] = {QColor(0xFFFFD0D0), QColor(0xFFD0FFD0), QColor(0xFFD0D0FF)};
const QColor kRowColor(0xFFFFFFFF);

// Members in the call, members not in the call, declined.
struct Roster {
  // With one header per section this makes 4 + 1 + 11 = 16 list positions. titles needs an entry
  // for each section, because the header callback indexes it without a check.
  std::vector<int> rows{3, 0, 10};
  std::vector<QString> titles{"In the call", "Not in the call", "Declined"};
  QString rowPrefix = "member";
  int headerBuilds = 0;

  GroupListView view(bool withCells = true) {
    GroupListView view;
    // The callbacks capture this Roster by pointer, so it must outlive the views made from it. In
    // return, a change to its fields is seen the next time a callback runs.
    view.numberOfSection = [this] { return static_cast<int>(rows.size()); };
    view.numberOfRowsInSection = [this](int s) { return rows[s]; };
    // Works in two stages. The outer call is counted and copies title and colour, and the returned
    // builder may run later and more than once. A header widget therefore shows the title as it
    // was when the sections were rebuilt, whereas a row reads rowPrefix at the moment it is
    // created.
    view.sectionHeaderBuild = [this](int s) -> ChildBuilder {
      ++headerBuilds;
      const QString title = titles[s];
      const QColor color = kHeaderColors[s % 3];
      return [title, color](QWidget* p) { return new Band(title, color, kHeaderHeight, p); };
    };
    if (withCells) {
      view.cellBuild = [this](int s, int r, QWidget* p) -> QWidget* {
        // The last row of the last section has no view.
        if (s == 2 && r == 9) return nullptr;
        return new Band(rowPrefix + QString(" %1.%2").arg(s).arg(r), kRowColor, kRowHeight, p);
      };
    }
    return view;
  }
};

class GroupListViewTest : public ::testing::Test {
 protected:
  GroupListViewTest() : use(&clock) { ensureTestApplication(); }

  std::unique_ptr<_GroupListViewState> make(GroupListView view) {
    std::unique_ptr<_GroupListViewState> state(view.createState());
    // The expected scroll limits and visible rows depend on this size: PageDown, for example,
    // moves by 200.
    state->resize(200, 200);
    state->show();
    return state;
  }
  // Gives an empty string both when no header floats and when the floating widget holds no Band.
  static QString floatingTitle(_GroupListViewState* state) {
    QWidget* f = state->floatingHeader();
    if (!f) return {};
    auto* band = f->findChild<Band*>();
    return band ? band->label : QString();
  }

  ManualControlClock clock;
  // Declared after the clock so that the override is gone before the clock it points to is
  // destroyed.
  ScopedControlClock use;
  Roster roster;
};

TEST_F(GroupListViewTest, SectionsCountTheirHeaderAndRowsInListOrder) {
  auto state = make(roster.view());
  EXPECT_EQ(state->itemCount(), 4 + 1 + 11);
  ASSERT_EQ(state->sections().size(), 3u);
  struct Expect {
    // start is the position of the header and end that of the last row, inclusive. A section
    // without rows has both on its header, as in {4, 4}.
    int start, end;
  } expected[] = {{0, 3}, {4, 4}, {5, 15}};
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(state->sections()[s].index, s);
    EXPECT_EQ(state->sections()[s].start, expected[s].start) << s;
    EXPECT_EQ(state->sections()[s].end, expected[s].end) << s;
  }
  EXPECT_EQ(roster.headerBuilds, 3) << "headers are built once per rebuild of the sections";
  EXPECT_TRUE(state->scrollController().hasClients());
  EXPECT_TRUE(NoShadowScrollBehavior::isApplied(state->list()));
  // Each list position gives its header, its row, or an empty view.
  struct Row {
    // Position 15 is row 9 of section 2, for which the cell callback returns null. The list must
    // still supply a view there, with no height.
    int position;
    QString label;
    int height;
  } rows[] = {{0, "In the call", 30},
              {1, "member 0.0", 40},
              {3, "member 0.2", 40},
              {4, "Not in the call", 30},
              {5, "Declined", 30},
              {14, "member 2.8", 40},
              {15, "", 0}};
  for (const Row& r : rows) {
    // Built without a parent, so the test owns the view and has to delete it.
    std::unique_ptr<QWidget> view(state->_itemBuilder(r.position, nullptr));
    // findChild does not look at the object itself, so the cast covers a Band returned directly
    // and the search covers one inside a wrapper.
    Band* found = dynamic_cast<Band*>(view.get());
    if (!found) found = view->findChild<Band*>();
    EXPECT_EQ(found ? found->label : QString(), r.label) << r.position;
    EXPECT_EQ(std::max(view->minimumHeight(), view->sizeHint().height()), r.height) << r.position;
  }
  // Without a cell builder every row is empty.
  auto bare = make(roster.view(false));
  // Position 1 is the first row of section 0, since position 0 is its header.
  std::unique_ptr<QWidget> empty(bare->_itemBuilder(1, nullptr));
  EXPECT_EQ(empty->findChild<Band*>(), nullptr);
  EXPECT_EQ(empty->minimumHeight(), 0);
}

TEST_F(GroupListViewTest, FloatingHeaderFollowsTheScrollAndIsPushedByTheNextHeader) {
  auto state = make(roster.view());
  // Right after creation the first header floats over the list's own.
  EXPECT_EQ(state->currentSection(), 0);
  EXPECT_EQ(state->nextSection(), 1);
  EXPECT_EQ(floatingTitle(state.get()), "In the call");
  EXPECT_EQ(state->floatingHeader()->geometry(), QRect(0, 0, 200, 30));

  // Section 1's header is at 150 and section 2's at 180 in the list.
  struct Step {
    // The steps build on each other without a reset, so the table also covers scrolling back and
    // returning from the top. The push is the next header's distance from the top minus 30,
    // whenever that distance is under 30: at offset 170, section 2's header is at 180 - 170 = 10
    // and the floating one moves to -20. At offset 0 nothing floats, unlike right after creation.
    double offset;
    std::optional<int> current;
    std::optional<int> next;
    double floating;
    QString title;
  } steps[] = {
      {10, 0, 1, 0, "In the call"},
      {130, 0, 1, -10, "In the call"},      // section 1's header 20 below the top pushes by 10
      {160, 1, 2, -10, "Not in the call"},  // it passed the top; section 2's at 20 pushes
      {300, 2, std::nullopt, 0, "Declined"},
      {170, 1, 2, -20, "Not in the call"},  // back: section 2's header reappears at 10
      {100, 0, 1, 0, "In the call"},        // section 1's header at 50, not pushing
      {0, std::nullopt, 1, 0, ""},
      {5, 0, 1, 0, "In the call"},
  };
  for (const Step& s : steps) {
    state->list()->jumpTo(s.offset);
    EXPECT_EQ(state->currentSection(), s.current) << s.offset;
    EXPECT_EQ(state->nextSection(), s.next) << s.offset;
    EXPECT_EQ(state->floatingOffset(), s.floating) << s.offset;
    EXPECT_EQ(floatingTitle(state.get()), s.title) << s.offset;
    if (!s.title.isEmpty()) {
      EXPECT_EQ(state->floatingHeader()->geometry(), QRect(0, int(s.floating), 200, 30));
      const QImage image = renderWidget(state.get());
      // Reading the optional is fine here because the only step without a current section has an
      // empty title and is skipped above.
      const QColor header = kHeaderColors[*s.current];
      // Samples the last pixel row of the floating header, y = 9 when it is pushed by 20, where an
      // error of one pixel would hit the next header or a row. Column 150 is well to the right of
      // the label's start.
      EXPECT_EQ(image.pixelColor(150, int(s.floating) + 29), header) << s.offset;
    }
  }
}

TEST_F(GroupListViewTest, WheelAndKeysMoveTheFloatingHeader) {
  // Two sections of six rows make 2 × (30 + 240) = 540 pixels, so the list can scroll by at most
  // 340.
  roster.rows = {6, 6};
  auto state = make(roster.view());
  LazyListView* list = state->list();
  // Section 1's header sits at 30 + 6 * 40 = 270.
  QTest::keyClick(list, Qt::Key_PageDown);
  EXPECT_EQ(list->offset(), 200);
  EXPECT_EQ(state->currentSection(), 0);
  EXPECT_EQ(state->floatingOffset(), 0) << "section 1's header is 70 below the top";
  // One wheel notch is 120 units and moves the list by 60 pixels, from 200 to 260. Section 1's
  // header is then 10 below the top, which pushes the floating one by 20.
  QWheelEvent wheel(QPointF(50, 50), list->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(list->viewport(), &wheel);
  EXPECT_EQ(list->offset(), 260);
  EXPECT_EQ(state->floatingOffset(), -20);
  const QImage pushed = renderWidget(state.get());
  saveTestImage(pushed, "group_list_pushed_en");
  // The floating header's lower 10 rows, then section 1's own header.
  EXPECT_EQ(pushed.pixelColor(150, 5), kHeaderColors[0]);
  EXPECT_EQ(pushed.pixelColor(150, 15), kHeaderColors[1]);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(state->currentSection(), 1);
  EXPECT_EQ(floatingTitle(state.get()), "Not in the call");
  // The offset cannot exceed 340, so two pages of 200 are certain to reach the top.
  QTest::keyClick(list, Qt::Key_PageUp);
  QTest::keyClick(list, Qt::Key_PageUp);
  EXPECT_EQ(list->offset(), 0);
  EXPECT_EQ(state->floatingHeader(), nullptr);
}

TEST_F(GroupListViewTest, AnUpdateRebuildsSectionsAndRowsWithTheNewContent) {
  auto state = make(roster.view());
  // At the top the new first header floats for one frame, then goes.
  state->list()->jumpTo(10);
  // Going away from the top and back removes the header that floats after creation. Any header
  // seen after the update must then come from the update itself.
  state->list()->jumpTo(0);
  ASSERT_EQ(state->floatingHeader(), nullptr);
  roster.titles = {"通话中", "未入会", "已拒绝"};
  roster.rowPrefix = "成员";
  state->didUpdateWidget(roster.view());
  EXPECT_EQ(floatingTitle(state.get()), "通话中");
  saveTestImage(renderWidget(state.get()), "group_list_update_frame_zh");
  // Advancing by zero runs the callback that the update left due, without moving time on.
  clock.advance(0);
  EXPECT_EQ(state->floatingHeader(), nullptr);

  // Scrolled into the last section: rows and the floating header show the
  // new inputs, none keeps the old ones.
  state->list()->jumpTo(300);
  ASSERT_EQ(state->currentSection(), 2);
  // The added section follows the current one, so section 2 stays current and its next section
  // changes from none to 3. The count becomes 4 + 1 + 11 + 3 = 19.
  roster.rows = {3, 0, 10, 2};
  roster.titles = {"In the call", "Not in the call", "Declined", "Group"};
  roster.rowPrefix = "member";
  state->didUpdateWidget(roster.view());
  EXPECT_EQ(state->itemCount(), 19);
  EXPECT_EQ(floatingTitle(state.get()), "Declined");
  // liveRow gives null for positions that have no widget at present, and those are skipped. The
  // counter keeps the loop from passing when it has checked next to nothing.
  int checked = 0;
  for (int p = 0; p < state->itemCount(); ++p) {
    QWidget* row = state->list()->liveRow(p);
    if (!row) continue;
    Band* band = dynamic_cast<Band*>(row);
    if (!band) band = row->findChild<Band*>();
    if (!band) continue;
    EXPECT_FALSE(band->label.contains("成员") || band->label.contains("已拒绝")) << p;
    ++checked;
  }
  EXPECT_GT(checked, 3);
  clock.advance(0);
  EXPECT_EQ(state->currentSection(), 2);
  EXPECT_EQ(state->nextSection(), 3);
  saveTestImage(renderWidget(state.get()), "group_list_scrolled_en");
}

// Counts the paints a view gets.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* view) : view_(view) { view->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view_ && event->type() == QEvent::Paint) ++paints;
    // Returning false lets the event go on to the view, so counting does not change what is
    // painted.
    return false;
  }

 private:
  // After construction the pointer is only compared, not followed, so the counter may outlive the
  // view it watches.
  QWidget* view_;
};

TEST_F(GroupListViewTest, AnUpdateKeepsTheHeadersAndRowsItIsToldStayTheSame) {
  auto state = make(roster.view());
  // Section 1's header is now at 150 - 120 = 30, just touching the floating header without pushing
  // it. The headers at positions 4 and 5 are in view, while the one at position 0 has scrolled out
  // and may have no widget.
  state->list()->jumpTo(120);
  clock.advance(0);
  ASSERT_EQ(state->currentSection(), 0);
  QPointer<QWidget> floating = state->floatingHeader();
  ASSERT_TRUE(floating);
  std::vector<QPointer<QWidget>> headers;
  for (const _SectionModel& section : state->sections())
    headers.push_back(state->list()->liveRow(section.start));
  ASSERT_TRUE(headers[1] && headers[2]);
  // Delivers the paints still outstanding from showing and scrolling, so the counter starts from a
  // settled view.
  QApplication::processEvents();
  PaintCounter counter(floating);

  // Section 1's title changes; the others' headers and every row stay.
  roster.titles[1] = "Not in the call (2)";
  const int builds = roster.headerBuilds;
  // The callback gets a section and a row, with -1 standing for the header, and returns the pair
  // whose widget may be kept. nullopt means that the item has to be built again.
  state->updateWidget(roster.view(), [](int s, int r) -> std::optional<std::pair<int, int>> {
    if (r == -1 && s == 1) return std::nullopt;
    return std::pair(s, r);
  });
  QApplication::processEvents();
  // Deletions queued through deleteLater are delivered explicitly, so a QPointer to a replaced
  // widget is null by the time it is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  clock.advance(0);
  EXPECT_EQ(roster.headerBuilds, builds + 3) << "the builders are asked again";
  EXPECT_EQ(state->floatingHeader(), floating.data()) << "the floating copy stays";
  EXPECT_EQ(counter.paints, 0) << "and is not drawn again";
  // Position 0 lies above the viewport, so its widget may have been dropped. If it still exists,
  // it must be the same one.
  EXPECT_TRUE(headers[0].isNull() || state->list()->liveRow(0) == headers[0].data());
  EXPECT_TRUE(headers[1].isNull()) << "the changed header is built again";
  EXPECT_EQ(static_cast<Band*>(state->list()->liveRow(4)->findChild<Band*>())->label,
            "Not in the call (2)");
  EXPECT_EQ(state->list()->liveRow(5), headers[2].data());

  // The floating section's own header changes: its copy is built anew.
  roster.titles[0] = "In the call (4)";
  state->updateWidget(roster.view(), [](int s, int r) -> std::optional<std::pair<int, int>> {
    if (r == -1 && s == 0) return std::nullopt;
    return std::pair(s, r);
  });
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(floating.isNull());
  EXPECT_EQ(floatingTitle(state.get()), "In the call (4)");
  // A header is never taken for a row, nor a row for a header.
  QPointer<QWidget> row = state->list()->liveRow(1);
  ASSERT_TRUE(row);
  // The answers cross the two kinds: the header of section 0 is matched to (0, 0), and its row 0
  // to (0, -1). Such matches have to be refused, so the row widget at position 1 is replaced
  // although a match was offered.
  state->updateWidget(roster.view(), [](int s, int r) -> std::optional<std::pair<int, int>> {
    if (r == -1) return std::pair(s, 0);
    return std::pair(s, -1);
  });
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(row.isNull());
}

TEST_F(GroupListViewTest, SectionWithoutRowsAndListWithoutSections) {
  roster.rows = {0, 0};
  auto state = make(roster.view());
  EXPECT_EQ(state->itemCount(), 2);
  // Only the two headers remain, 2 × 30 = 60 pixels in a viewport of 200.
  EXPECT_EQ(state->list()->contentExtent(), 60);
  EXPECT_EQ(state->list()->maxScrollExtent(), 0) << "shorter than the view: no scrolling";
  // With no sections left, the update must not float a header even for the one frame in which it
  // otherwise does.
  roster.rows = {};
  roster.titles = {};
  state->didUpdateWidget(roster.view());
  EXPECT_EQ(state->itemCount(), 0);
  EXPECT_EQ(state->floatingHeader(), nullptr);
  clock.advance(0);
  EXPECT_EQ(state->currentSection(), std::nullopt);
}

TEST_F(GroupListViewTest, DisposalEndsTheFrameCallbackAndTheOffsetStream) {
  auto state = make(roster.view());
  state->didUpdateWidget(roster.view());
  // One callback is pending although the state was created and updated with no frame in between.
  EXPECT_EQ(clock.pendingTimers(), 1u);
  state.reset();
  EXPECT_EQ(clock.pendingTimers(), 0u);
  // Moves time past the point where a leftover callback would have run on the destroyed state.
  clock.advance(10);
}

TEST_F(GroupListViewTest, ScreenshotsInBothLanguages) {
  for (const char* lang : {"zh", "en"}) {
    const bool zh = std::string(lang) == "zh";
    roster.titles =
        zh ? std::vector<QString>{"通话中（3）", "未入会（0）", "已拒绝（5）"}
           : std::vector<QString>{"In the call (3)", "Not in the call (0)", "Declined (5)"};
    roster.rowPrefix = zh ? "成员" : "Member";
    auto state = make(roster.view());
    // Section 1's header is 20 below the top here, so the floating one covers y up to 19. The
    // samples at 10 and 25 fall on either side of that border.
    state->list()->jumpTo(130);
    const QImage image = renderWidget(state.get());
    saveTestImage(image, QString("group_list_floating_%1").arg(lang));
    EXPECT_EQ(image.pixelColor(150, 10), kHeaderColors[0]) << lang;
    EXPECT_EQ(image.pixelColor(150, 25), kHeaderColors[1]) << lang;
  }
}

}  // namespace
