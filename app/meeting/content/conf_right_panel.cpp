/*
 * Turns the state of the tool bar and the window into a column with a header and one content view.
 * A tool bar change goes through followToolBar to a full build, a window change through
 * followWindow to buildMemberPanel, and both stop early when the values they built from are
 * unchanged. Taps on the tabs and the close button do not alter the widgets themselves: they write
 * to the notifiers, and the panel redraws itself when a listener calls back. Since a tab's look is
 * fixed when it is constructed, a new selection means a new header.
 */
#include "app/meeting/content/conf_right_panel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "app/l10n/s.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/services/toast_util.h"

namespace {

constexpr char kTag[] = "ConfRightPanel";
constexpr char kClose[] = "images/meeting/rightpanel/conf_right_panel_close.svg";
constexpr char kUnderline[] = "images/meeting/rightpanel/conf_right_panel_select.svg";
const QColor kBackground(0xFF2B2B2E);

// Measuring and painting must both use this font: the selected tab is larger and heavier, so a
// size taken with the other variant would not fit the text.
QFont tabFont(bool selected) {
  QFont font;
  font.setPixelSize(selected ? 15 : 14);
  font.setWeight(selected ? QFont::Medium : QFont::Normal);
  return font;
}

// The panel's close button: white at 60 % at rest, white under the
// pointer, 40 % while pressed.
class CloseButton : public QWidget {
 public:
  CloseButton(std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), onTap_(std::move(onTap)) {
    setFixedSize(24, 24);
    // With hover on, Qt repaints the button when the pointer enters or leaves, which paintEvent
    // needs since it reads underMouse().
    setAttribute(Qt::WA_Hover);
    setObjectName(QStringLiteral("ConfRightPanelClose"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QColor tint(255, 255, 255, 153);
    // Pressed is tested first because the pointer is normally over the button during a press, and
    // the hover tint would otherwise win.
    if (pressed_) {
      tint.setAlpha(102);
    } else if (underMouse()) {
      tint.setAlpha(255);
    }
    paintAsset(p, kClose, QRectF(rect()), tint);
  }
  // A tap: the main button let go near where it went down, wherever that is.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    tap_.press(event->globalPosition());
    pressed_ = true;
    update();
  }
  void mouseMoveEvent(QMouseEvent* event) override { tap_.move(event->globalPosition()); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = false;
    update();
    if (tap_.release(event->globalPosition()) == TapSlop::Release::tap && onTap_) {
      // The callback runs from a local copy, so it stays valid even if the call leads to this
      // button being torn down. Nothing of the button is touched afterwards.
      const auto tap = onTap_;
      tap();
    }
  }

 private:
  std::function<void()> onTap_;
  TapSlop tap_;
  bool pressed_ = false;
};

}  // namespace

// ---- a tab ------------------------------------------------------------------------------

ConfMemberPanelHeaderItem::ConfMemberPanelHeaderItem(std::string text, double topSpacer,
                                                     bool selected, std::function<void()> onTap,
                                                     QWidget* parent)
    : QWidget(parent),
      text_(std::move(text)),
      topSpacer_(topSpacer),
      selected_(selected),
      onTap_(std::move(onTap)) {
  // The header places the video tab by this tab's width and uses no layout, so the size must be
  // set by the time the constructor returns.
  resize(sizeHint());
}

QSize ConfMemberPanelHeaderItem::sizeHint() const {
  const QFontMetrics metrics(tabFont(selected_));
  // The 6 pixels under the text hold the underline, which starts 2 below it and is 3 tall. With a
  // spacer of 1 and a text height of 18 the tab is 25 tall and the underline runs from 21 to 24.
  return {metrics.horizontalAdvance(QString::fromStdString(text_)) + 1,
          static_cast<int>(topSpacer_) + metrics.height() + 6};
}

void ConfMemberPanelHeaderItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setFont(tabFont(selected_));
  p.setPen(selected_ ? QColor(255, 255, 255) : QColor(255, 255, 255, 153));
  const QFontMetrics metrics(p.font());
  // drawText takes the baseline, not the top of the text, hence the added ascent.
  p.drawText(QPointF(0, topSpacer_ + metrics.ascent()), QString::fromStdString(text_));
  if (selected_) {
    const double w = 20;
    paintAsset(p, kUnderline, QRectF((width() - w) / 2, topSpacer_ + metrics.height() + 2, w, 3));
  }
}

// A tap: the main button let go near where it went down, wherever that is.
void ConfMemberPanelHeaderItem::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) tap_.press(event->globalPosition());
}

void ConfMemberPanelHeaderItem::mouseMoveEvent(QMouseEvent* event) {
  tap_.move(event->globalPosition());
}

void ConfMemberPanelHeaderItem::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (tap_.release(event->globalPosition()) != TapSlop::Release::tap) return;
  // As with the close button, a copy is called, because the tap may replace the header this tab
  // belongs to. An empty callback is skipped.
  if (const auto tap = onTap_) tap();
}

// ---- the header -------------------------------------------------------------------------

ConfMemberPanelHeader::ConfMemberPanelHeader(bool memberListSelected, bool showClose,
                                             std::function<void()> onClose,
                                             std::function<void(ConfMemberPanelSel)> onSelect,
                                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("ConfMemberPanelHeader"));
  setFixedHeight(kHeight);
  // The unselected tab gets one pixel of top space, as its font is one pixel smaller than the
  // selected one.
  memberTab_ = new ConfMemberPanelHeaderItem(S().conf_member_list(), memberListSelected ? 0 : 1,
                                             memberListSelected,
                                             [onSelect] { onSelect(ConfMemberPanelSel::memberList); },
                                             this);
  videoTab_ = new ConfMemberPanelHeaderItem(S().conf_video_list(), memberListSelected ? 1 : 0,
                                            !memberListSelected,
                                            [onSelect] { onSelect(ConfMemberPanelSel::videoList); },
                                            this);
  // Named by the selection each tab makes, so that a script can pick one.
  memberTab_->setObjectName(QStringLiteral("ConfMemberPanelHeaderItem.memberList"));
  videoTab_->setObjectName(QStringLiteral("ConfMemberPanelHeaderItem.videoList"));
  memberTab_->move(24, 16);
  // Placed from the first tab's measured width: a member tab 61 wide puts this one at 24 + 61 + 22
  // = 107.
  videoTab_->move(24 + memberTab_->width() + 22, 16);
  if (showClose) close_ = new CloseButton(std::move(onClose), this);
}

void ConfMemberPanelHeader::resizeEvent(QResizeEvent*) {
  // Keeps the 24 wide button 20 from the right edge: at a width of 300 its x is 256.
  if (close_) close_->move(width() - 20 - 24, 12);
}

// ---- the panel --------------------------------------------------------------------------

struct ConfRightPanel::BarFields {
  // The part of the tool bar state that decides what build() shows. of() fills the fields by
  // position and all are bool, so a changed order here must be repeated there; the compiler would
  // not notice a swap.
  bool member, summary, summaryShown, note, noteShown;
  bool operator==(const BarFields&) const = default;
  static BarFields of(const ConfToolBarStateChangeNotifier& bar) {
    return {bar.selectMember(), bar.selectSummary(), bar.showSummaryBtn(), bar.selectNote(),
            bar.showNoteBtn()};
  }
};

ConfRightPanel::ConfRightPanel(std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar,
                               std::shared_ptr<ConfWindowStateChangeNotifier> window,
                               std::shared_ptr<ConfMainContentStateChangeNotifier> content,
                               std::shared_ptr<ConfMemberListViewModel> members, Contents contents,
                               QWidget* parent)
    : QWidget(parent),
      toolBar_(std::move(toolBar)),
      window_(std::move(window)),
      content_(std::move(content)),
      members_(std::move(members)),
      contents_(std::move(contents)) {
  setObjectName(QStringLiteral("ConfRightPanel"));
  // The destructor removes no listener, and the notifiers are shared, so they may outlive the
  // panel. alive_ is the last member declared and hence the first destroyed, which stops the
  // callbacks before any other member is gone.
  const auto alive = std::weak_ptr<bool>(alive_);
  const auto view = QPointer<ConfRightPanel>(this);
  if (toolBar_)
    toolBar_->addListener([alive, view] {
      if (!alive.expired() && view) view->followToolBar();
    });
  if (window_)
    window_->addListener([alive, view] {
      if (!alive.expired() && view) view->followWindow();
    });
  build();
}

// Defined here because BarFields is incomplete in the header and the unique_ptr holding it needs
// the full type to delete it.
ConfRightPanel::~ConfRightPanel() = default;

void ConfRightPanel::followToolBar() {
  // Notifications that leave these fields alone must not rebuild, or the member view would be
  // thrown away and created anew each time.
  if (!toolBar_ || (bar_ && *bar_ == BarFields::of(*toolBar_))) return;
  build();
}

void ConfRightPanel::followWindow() {
  // While something else is shown the key may go stale; that does no harm, as buildMemberPanel
  // reads the window afresh.
  if (shown_ != Shown::memberPanel || !window_) return;
  const std::pair key{window_->memberPanelSel(), window_->style() != ConfMainWndStyle::screenShare};
  if (key == panelKey_) return;
  buildMemberPanel();
}

void ConfRightPanel::clear() {
  // A tap in the header may be what rebuilds the panel: its views go once
  // their events are done.
  for (QWidget* w : {static_cast<QWidget*>(header_), panelContent_}) {
    if (!w) continue;
    // Deletion waits for the event loop, so the old views are hidden now to keep them from lying
    // over the new ones.
    w->hide();
    w->deleteLater();
  }
  // Reset at once, so that layoutChildren and a second clear() do not reach views already queued
  // for deletion.
  header_ = nullptr;
  panelContent_ = nullptr;
}

void ConfRightPanel::build() {
  clear();
  if (!toolBar_) {
    shown_ = Shown::nothing;
    update();
    return;
  }
  // The snapshot is taken before the choice, so followToolBar compares with exactly what this
  // build used.
  bar_ = std::make_unique<BarFields>(BarFields::of(*toolBar_));
  // Summary and notes go before the member panel, but only if their button is also shown. With
  // summary selected yet not shown and member selected, the member panel appears.
  if ((bar_->summary && bar_->summaryShown) || (bar_->note && bar_->noteShown)) {
    shown_ = Shown::placeholder;
  } else if (bar_->member) {
    shown_ = Shown::memberPanel;
    buildMemberPanel();
  } else {
    shown_ = Shown::nothing;
  }
  update();
}

void ConfRightPanel::buildMemberPanel() {
  // followWindow comes here without going through build(), so the old views have to be cleared
  // here too.
  clear();
  ++memberPanelBuilds_;
  const ConfMemberPanelSel sel = window_ ? window_->memberPanelSel() : ConfMemberPanelSel::memberList;
  const bool notSharing = !window_ || window_->style() != ConfMainWndStyle::screenShare;
  // Must be computed the same way as the key in followWindow, otherwise each window notification
  // would rebuild the panel.
  panelKey_ = {sel, notSharing};
  header_ = new ConfMemberPanelHeader(
      sel == ConfMemberPanelSel::memberList, notSharing, [this] { onCloseTap(); },
      [this](ConfMemberPanelSel tapped) {
        // This may already replace the header, so what follows uses only the tapped value. The
        // report is sent even when onPanelSelTap turned the tap down.
        onPanelSelTap(tapped);
        ZelkMeetingCommonReport::reportConfOperationInfo(
            tapped == ConfMemberPanelSel::memberList ? 0 : 1);
      },
      this);
  MeetingLog::info(kTag, MeetingContext::ui, "[MemberPanelSel] is " + enumText(sel));
  if (sel == ConfMemberPanelSel::videoList) {
    // The model is switched before the content is created, so the new view starts with the model
    // already set to its list.
    if (members_) members_->changeFromType(ConfMemberListViewModel::FROM::VIDEO_LIST);
    if (contents_.videoList) panelContent_ = contents_.videoList(this);
  } else {
    if (members_) members_->changeFromType(ConfMemberListViewModel::FROM::MEMBER_LIST);
    if (contents_.memberEntry) panelContent_ = contents_.memberEntry(this);
  }
  // Children added to a parent that is already visible stay hidden until shown explicitly.
  header_->show();
  if (panelContent_) panelContent_->show();
  layoutChildren();
}

// Needed after each member panel build as well as on resize, since new views get no geometry from
// a panel whose size did not change. In a panel 30 tall the content height is 0, not -20.
void ConfRightPanel::layoutChildren() {
  if (header_) header_->setGeometry(0, 0, width(), ConfMemberPanelHeader::kHeight);
  if (panelContent_)
    panelContent_->setGeometry(0, ConfMemberPanelHeader::kHeight, width(),
                               std::max(0, height() - ConfMemberPanelHeader::kHeight));
}

void ConfRightPanel::resizeEvent(QResizeEvent*) { layoutChildren(); }

void ConfRightPanel::onPanelSelTap(ConfMemberPanelSel sel) {
  if (content_ && content_->idleShouldCancel()) return;
  MeetingLog::info(kTag, MeetingContext::ui, "[onPanelSelTap] ConfMemberPanelHeader");
  // In gallery mode the video list is refused with a toast and the selection stays as it was; the
  // member list can still be picked.
  if (content_ && content_->displayMode == ZelkVideoDisplayMode::gallery &&
      sel == ConfMemberPanelSel::videoList) {
    ToastUtil::showNativeToast(S().conf_gallery_open_videolist_tips());
    return;
  }
  if (window_) window_->setMemberPanelSel(sel);
}

void ConfRightPanel::onCloseTap() {
  MeetingLog::info(kTag, MeetingContext::ui, "[onCloseTap] ConfMemberPanelHeader");
  // Must come before the tool bar click, after which this panel's state may have been rebuilt.
  if (members_) members_->changeFromType(std::nullopt);
  // The tool bar rebuilds this panel: nothing of it may be used after.
  if (toolBar_) toolBar_->onButtonClick(ConfButton::member);
}

void ConfRightPanel::paintEvent(QPaintEvent*) {
  if (shown_ == Shown::nothing) return;
  QPainter p(this);
  p.fillRect(rect(), kBackground);
  // The placeholder ends in a white strip 7 pixels tall: at a height of 600 it covers 593 to 600.
  if (shown_ == Shown::placeholder) p.fillRect(QRectF(0, height() - 7, width(), 7), Qt::white);
}
