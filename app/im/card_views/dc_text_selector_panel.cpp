/*
 * Draws and drives a choice field with search: a box that is either collapsed to one line of chips
 * with a "+N" count or open with wrapped chips and a search box, plus a floating panel of option
 * rows. Typed text goes from the line edit through a controller that tells composing text from
 * committed text, then to a local filter or a search task, whose options fill the panel. Taps on
 * rows, chips and the select-all box edit the element's own selection list; the field then stores
 * a draft and rebuilds its content. The search box is one long-lived widget that moves from the
 * old content to the new at each rebuild. Steps that must see the finished layout are posted, and
 * late callbacks first lock a weak token so that they do nothing once the field's state is gone.
 */
#include "app/im/card_views/dc_text_selector_panel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QIcon>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <nlohmann/json.hpp>

#include "app/im/card_views/dc_text_selector.h"
#include "app/im/card_views/ellipsis_wrap.h"
#include "app/im/cards/dc_input_looks.h"
#include "app/im/cards/dc_overlay_panel.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/richtext/rich_text.h"
#include "app/l10n/s.h"
#include "app/services/log_util.h"
#include "app/services/toast_util.h"
#include "app/shell/controls/text_hover_region.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

using json = nlohmann::ordered_json;

namespace {

constexpr const char* kTag = "DCTextSelector";
// The space left and right of the content inside the box. placeContent and sizeFor both subtract
// it twice, so the width that is measured and the width that is laid out agree.
constexpr double kSide = 12;
constexpr double kArrow = 16;
constexpr double kChipHeight = 24;
constexpr double kPlusWidth = 40;
// A collapsed chip leaves room for the spacing, the "+N" view and the arrow.
constexpr double kCollapsedChipRoom = MyClickableRowState::kChipSpacing + kPlusWidth + kArrow;
constexpr uint32_t kChipFill = 0xFFF2F3F5;
constexpr uint32_t kChipText = 0xFF11141A;
constexpr uint32_t kCloseIcon = 0xFF878D99;
constexpr uint32_t kFill = 0xFFFFFFFF;
constexpr uint32_t kDisabledFill = 0xFFF2F4F7;
constexpr uint32_t kPlaceholder = 0xFFC8C9CC;
constexpr uint32_t kNoResultText = 0xFFC7CDD9;
constexpr uint32_t kTick = 0xFF3377FF;
constexpr uint32_t kCheckEdge = 0xFFC7CDD9;
constexpr double kRow = 36;
// The open line lies in a vertical scroll area: its height is not bounded.
constexpr double kUnlimited = std::numeric_limits<double>::infinity();
// Sent with the box's rectangle as well as the panel's; the id tells the two apart, the panel's
// being the element id with "_overlay" added.
constexpr int kOverlayScene = 2;
constexpr const char* kDownArrow = "images/dynamic_card/dc_widget_text_selector_down_arrow.svg";

constexpr double kChipSpacingValue = MyClickableRowState::kChipSpacing;

using dc_input::argb;
using dc_input::rectInWindow;

// Measuring and painting both take their font from here: a chip's size hint and its drawn name use
// the same size 12. A different font in one of them would cut names short or leave gaps.
QFont fontOf(double size) {
  QFont f = dc_input::fontOfSize(size);
  f.setWeight(QFont::Normal);
  return f;
}

// The rounded ground of a chip or of the "+N" box, with the pen and font of its text.
void paintChipGround(QPainter& p, const QRectF& area) {
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath ground;
  ground.addRoundedRect(area, 12, 12);
  p.fillPath(ground, argb(kChipFill));
  p.setFont(fontOf(12));
  p.setPen(argb(kChipText));
}

// Text for the log. The separator goes before every entry but the first, so an empty list gives
// "[]".
std::string listText(const std::vector<SearchOption>& list) {
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + list[i].toString();
  return out + "]";
}

// Starts as an array, not as a default value, so an empty list is written as [] rather than null.
json mapsOf(const std::vector<SearchOption>& list) {
  json out = json::array();
  for (const auto& o : list) out.push_back(o.toMap());
  return out;
}

// The first option with this id, or null. The pointer reaches into the caller's list and is good
// only until that list changes.
const SearchOption* _findOptionById(const std::vector<SearchOption>& list, const std::string& id) {
  auto it = std::find_if(list.begin(), list.end(), [&](const SearchOption& o) { return o.id == id; });
  return it == list.end() ? nullptr : &*it;
}

// The 16×16 down arrow, faded while the field is disabled.
QWidget* arrowView(bool enabled, QWidget* parent) {
  class Arrow : public QWidget {
   public:
    Arrow(bool enabled, QWidget* parent) : QWidget(parent), enabled_(enabled) {
      // The pointer passes through the arrow to what lies under it, so a tap on the arrow of a
      // collapsed field still opens the field.
      setAttribute(Qt::WA_TransparentForMouseEvents);
      setFixedSize(int(kArrow), int(kArrow));
      icon_ = QIcon(QString::fromStdString(cardAssetPath(kDownArrow))).pixmap(size());
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setOpacity(enabled_ ? 1.0 : 0.4);
      p.drawPixmap(0, 0, icon_);
    }

   private:
    bool enabled_;
    QPixmap icon_;
  };
  return new Arrow(enabled, parent);
}

// One selected option: its name in a grey pill and a close icon that deletes it.
class SelectorChip : public QWidget {
 public:
  SelectorChip(const SearchOption& option, std::function<void()> onDelete, double maxWidth,
               bool enabled)
      : name_(QString::fromStdString(option.name)),
        onDelete_(std::move(onDelete)),
        enabled_(enabled) {
    setObjectName(QStringLiteral("selector_chip"));
    // An infinite limit sets no cap. A finite one is rounded down and held at 0, because the line
    // width less the room kept for "+N" and the arrow is negative on a very narrow line.
    if (std::isfinite(maxWidth)) setMaximumWidth(std::max(0, int(std::floor(maxWidth))));
    setCursor(Qt::PointingHandCursor);
  }
  // The paddings, the name and the icon, rounded up so the name is not cut by a fraction, then
  // held to the cap. A name 40.3 wide asks for 8 + 40.3 + 2 + 16 + 6 = 72.3, so 73.
  QSize sizeHint() const override {
    const double text = QFontMetricsF(fontOf(12)).horizontalAdvance(name_);
    const int w = int(std::ceil(kLeft + text + kGap + kClose + kRight));
    return {std::min(w, maximumWidth()), int(kChipHeight)};
  }
  // Everything but the name: 8 + 2 + 16 + 6 = 32. A layout may squeeze a chip that far, and the
  // name is elided to what is left.
  QSize minimumSizeHint() const override {
    return {int(kLeft + kGap + kClose + kRight), int(kChipHeight)};
  }
  // Counted from the right edge of the present width, so the icon stays in place when the chip is
  // squeezed. Painting and hit testing share it: in a chip 80 wide it spans x 58 to 74 and y 4 to
  // 20.
  QRectF closeRect() const {
    return {width() - kRight - kClose, (kChipHeight - kClose) / 2, kClose, kClose};
  }
  QString shownName() const {
    return QFontMetricsF(fontOf(12)).elidedText(name_, Qt::ElideRight, nameWidth());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintChipGround(p, QRectF(rect()));
    p.drawText(QRectF(kLeft, 0, nameWidth(), kChipHeight), Qt::AlignCenter, shownName());
    // The close icon: a cross inside its 16 × 16 square.
    const QRectF icon = closeRect().adjusted(4, 4, -4, -4);
    p.setPen(QPen(argb(kCloseIcon), 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(icon.topLeft(), icon.bottomRight());
    p.drawLine(icon.topRight(), icon.bottomLeft());
  }
  // The close icon of an enabled field is the chip's one control: it takes
  // its press and the release, so the field or the card behind runs no tap
  // of its own; the rest of the chip leaves the pointer to them.
  void mousePressEvent(QMouseEvent* e) override {
    // QWidget's own handler ignores the event, and Qt then offers it to the parent. That is how a
    // press on the chip's name reaches the box.
    if (!enabled_ || e->button() != Qt::LeftButton || !closeRect().contains(e->position()))
      return QWidget::mousePressEvent(e);
    closePressed_ = true;
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!closePressed_ || e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    closePressed_ = false;
    if (closeRect().contains(e->position()) && onDelete_) {
      // The chip goes with the redraw that follows.
      auto f = onDelete_;
      // Called through the local copy, so the closure lives to the end of the call even if the
      // chip holding the original does not.
      f();
    }
  }

 private:
  static constexpr double kLeft = 8, kRight = 6, kGap = 2, kClose = 16;
  // What the paddings and the icon leave: 48 in a chip 80 wide, and 0 rather than a negative width
  // below 32.
  double nameWidth() const { return std::max(0.0, width() - kLeft - kGap - kClose - kRight); }
  QString name_;
  std::function<void()> onDelete_;
  bool enabled_;
  bool closePressed_ = false;
};

// "+N": how many chips the collapsed line hides.
class PlusView : public QWidget {
 public:
  explicit PlusView(int64_t count) : count_(count) {
    setObjectName(QStringLiteral("selector_plus"));
    setFixedSize(int(kPlusWidth), int(kChipHeight));
  }
  // Only the text changes. The view has a fixed size, so the count can be corrected after the
  // layout without causing another one.
  void setCount(int64_t count) {
    count_ = count;
    update();
  }
  QString text() const { return QStringLiteral("+%1").arg(count_); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintChipGround(p, QRectF(rect()));
    const QFontMetricsF fm(fontOf(12));
    // The padding leaves 24 of the 40 for the text; a count too long for that ends in an ellipsis.
    const QRectF inner = QRectF(rect()).adjusted(8, 6, -8, -6);
    p.drawText(inner, Qt::AlignCenter, fm.elidedText(text(), Qt::ElideRight, inner.width()));
  }

 private:
  int64_t count_;
};

// The search box's place in the open chip line: as wide as the line.
class SearchBoxHolder : public QWidget {
 public:
  // Takes the edit over as its child and shows it again, since setParent hides a widget. As a
  // child it would be deleted with this holder, so it has to be moved out before the old content
  // goes.
  SearchBoxHolder(QLineEdit* edit, double height) : edit_(edit), height_(height) {
    edit->setParent(this);
    edit->show();
  }
  QSize sizeHint() const override { return {QWIDGETSIZE_MAX, int(std::lround(height_))}; }
  QSize minimumSizeHint() const override { return {0, int(std::lround(height_))}; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (edit_) edit_->setGeometry(rect().adjusted(1, 0, -1, 0));
  }

 private:
  QPointer<QLineEdit> edit_;
  double height_;
};

// A check box at 0.78 of its 14 × 14 place.
void paintCheckBox(QPainter& p, QPointF at, bool ticked) {
  // The drawn box is 10.92 wide, centred with 1.54 free on each side of its place. The tick's
  // points are fractions of that side, so they follow it if the scale changes.
  const double side = 14 * 0.78;
  const QRectF box(at.x() + (14 - side) / 2, at.y() + (14 - side) / 2, side, side);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(box, 3, 3);
  if (ticked) {
    p.fillPath(path, argb(kTick));
    QPainterPath tick;
    tick.moveTo(box.left() + side * 0.22, box.top() + side * 0.52);
    tick.lineTo(box.left() + side * 0.42, box.top() + side * 0.72);
    tick.lineTo(box.left() + side * 0.78, box.top() + side * 0.30);
    p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
  } else {
    p.fillPath(path, Qt::white);
    p.setPen(QPen(argb(kCheckEdge), 1));
    p.drawPath(path);
  }
}

TextStyle rowTextStyle() { return baseTextStyle(13, 400, argb(kChipText)); }

// One row of the panel's list: the option's description, after a check box
// in a multiple choice; a tap (a press and its release on the row) reports
// whether it hit the box. The row takes both, so nothing behind the panel
// sees them.
class OptionRow : public QWidget {
 public:
  static constexpr double kBoxLeft = 16, kBoxGap = 8, kBox = 14;
  OptionRow(const SearchOption& option, bool checkable, bool ticked,
            std::function<void(bool onBox)> onTap)
      : checkable_(checkable), ticked_(ticked), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("selector_row"));
    setFixedHeight(int(kRow));
    setCursor(Qt::PointingHandCursor);
    text_ = new TextHoverRegion(QString::fromStdString(option.desc), rowTextStyle(), this);
    text_->installEventFilter(this);
  }
  bool ticked() const { return ticked_; }
  QString desc() const { return text_->tips(); }

 protected:
  // 38 behind a check box (16 + 14 + 8), else 16. The event filter also uses it as the position of
  // a press on the text, so it has to stay right of the box's tap area, which ends at 34.
  double textLeft() const { return checkable_ ? kBoxLeft + kBox + kBoxGap : 16; }
  void resizeEvent(QResizeEvent*) override {
    // A text 18 high with 9 above it is centred in the 36-high row, and 8 stay free at its right.
    text_->setGeometry(int(textLeft()), 9, std::max(0, width() - int(textLeft()) - 8), 18);
  }
  void paintEvent(QPaintEvent*) override {
    if (!checkable_) return;
    QPainter p(this);
    paintCheckBox(p, QPointF(kBoxLeft, (kRow - kBox) / 2), ticked_);
  }
  // The event stays accepted because nothing here ignores it, which is what keeps the press from
  // the widgets behind.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) pressedAt_ = e->position().x();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) releasedAt(e->position());
  }
  // The text takes the pointer for its tooltip; its press and release are the row's too.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonRelease)
      return false;
    auto* mouse = static_cast<QMouseEvent*>(e);
    if (mouse->button() != Qt::LeftButton) return false;
    if (e->type() == QEvent::MouseButtonPress) {
      // A press on the text has no place on the box, so it is noted as one at the text's left
      // edge.
      pressedAt_ = textLeft();
    } else {
      releasedAt(text_->mapToParent(mouse->position()));
    }
    return false;
  }

 private:
  void releasedAt(QPointF at) {
    const std::optional<double> x = pressedAt_;
    // Cleared before the tap is reported. A release the filter has handled may be passed on to the
    // row's own handler as well; finding no press there, it does not count as a second tap.
    pressedAt_.reset();
    if (!x || !rect().contains(at.toPoint()) || !onTap_) return;
    auto f = onTap_;
    // Where the press went down decides, not where it was let go. With 4 of slack on both sides
    // the box takes x from 12 up to, but not including, 34; without a check box the answer is
    // false everywhere.
    f(checkable_ && *x >= kBoxLeft - 4 && *x < kBoxLeft + kBox + 4);
  }
  bool checkable_, ticked_;
  // Where the press that may end as a tap went down.
  std::optional<double> pressedAt_;
  std::function<void(bool)> onTap_;
  TextHoverRegion* text_;
};

// The select-all row: a check box (its tap area the box alone) and "全选".
class SelectAllRow : public QWidget {
 public:
  SelectAllRow(bool ticked, std::function<void(bool)> onChange)
      : ticked_(ticked), onChange_(std::move(onChange)) {
    setObjectName(QStringLiteral("selector_select_all"));
    setFixedHeight(int(kRow));
  }
  bool ticked() const { return ticked_; }

 protected:
  QRectF boxRect() const {
    // Box and label are set from the right edge, so the box's place depends on the label's width:
    // in a row 300 wide with a label of 26 it starts at 300 - 16 - 26 - 8 - 14 = 236. Painting and
    // hit testing both use this rectangle.
    const double textWidth = QFontMetricsF(fontOf(13)).horizontalAdvance(label());
    return {width() - 16 - textWidth - 8 - 14, (kRow - 14) / 2, 14, 14};
  }
  static QString label() { return QStringLiteral("全选"); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRectF box = boxRect();
    paintCheckBox(p, box.topLeft(), ticked_);
    p.setFont(fontOf(13));
    p.setPen(argb(kChipText));
    p.drawText(QRectF(box.right() + 8, 0, width() - box.right() - 8 - 16, kRow),
               Qt::AlignVCenter | Qt::AlignLeft, label());
  }
  // A tap on the box: its press and release, both taken.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || !boxRect().contains(e->position()))
      return QWidget::mousePressEvent(e);
    boxPressed_ = true;
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!boxPressed_ || e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    boxPressed_ = false;
    if (!boxRect().contains(e->position()) || !onChange_) return;
    auto f = onChange_;
    // Reports the state that is asked for and leaves its own tick as it is. The next panel that is
    // built draws the outcome, so a refused choice never shows as ticked.
    f(!ticked_);
  }

 private:
  bool ticked_;
  std::function<void(bool)> onChange_;
  bool boxPressed_ = false;
};

QString scrollBarStyle() {
  return QStringLiteral(
      "QScrollArea{background:transparent;border:none}"
      "QScrollBar:vertical{width:4px;background:rgba(135,141,153,51);margin:0;border:none}"
      "QScrollBar::handle:vertical{background:#878D99;border-radius:2px;min-height:16px}"
      "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0}"
      "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:none}");
}

}  // namespace

// ---------------------------------------------------------------------------

// The field's box: border, fill and the tap of the collapsed form.
class MyClickableRowState::Box : public QWidget {
 public:
  explicit Box(MyClickableRowState* state) : state_(state) {
    setObjectName(QStringLiteral("texts_selector_field"));
  }
  // An open field that is being edited gets the editing border; a collapsed one keeps the plain
  // border whatever its editing state is.
  uint32_t borderColor() const {
    return !state_->previewCollapsed_ && state_->editing_ ? kEditingBorder : kBorder;
  }
  MyClickableRowState* state_;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!state_) return;
    const double border = state_->first_.borderWidth;
    // With no border the whole box is left undrawn, its fill included.
    if (border == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = state_->first_.cornerRadius;
    // The pen is centred on its path, so the path is drawn in by half the border; otherwise the
    // outer half of the line would fall outside the widget and be cut off.
    const double half = border / 2;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), r, r);
    p.fillPath(path, argb(state_->view_.enabled ? kFill : kDisabledFill));
    p.setPen(QPen(argb(borderColor()), border));
    p.drawPath(path);
  }
  void resizeEvent(QResizeEvent*) override {
    if (!state_) return;
    // The children have no layout manager and are placed by hand, so each new size has to place
    // them again.
    state_->placeContent();
    // The open field's new size is what the steps after a build measure.
    if (!state_->previewCollapsed_) state_->scheduleAfterOpenBuild();
  }
  // The collapsed box of an enabled field is one control: it takes the
  // press and its release, so the card behind runs no tap of its own, and
  // the tap opens the field. Its chips' close icons take their own.
  void mousePressEvent(QMouseEvent* e) override {
    if (!state_ || !state_->previewCollapsed_ || !state_->view_.enabled ||
        e->button() != Qt::LeftButton)
      return QWidget::mousePressEvent(e);
    pressed_ = true;
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!pressed_ || e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    pressed_ = false;
    if (state_ && rect().contains(e->position().toPoint())) state_->tapCollapsed();
  }

 private:
  bool pressed_ = false;
};

// Two copies of the view are kept. view_ is replaced at each update and gives what may change,
// such as enabled, mode, limit and the callbacks; first_ is read for the border, the line height
// and the search settings. The collapsed state and the hidden count start from the element, so a
// field built anew looks like the one before it.
MyClickableRowState::MyClickableRowState(const MyClickableRow& first) : first_(first), view_(first) {
  auto e = element();
  if (!e) return;
  previewCollapsed_ = e->previewCollapsed;
  hiddenChipCount_ = e->hiddenChipCount;
  // As every field of the element starts: the draft box opened and the
  // element's host-selector draft read back.
  engine::detach([](std::shared_ptr<DCTextSelector> e, DynamicCardLogic* logic,
                    std::weak_ptr<bool> alive) -> QCoro::Task<void> {
    // What is needed after the wait comes in as parameters, which the coroutine keeps in its
    // frame; captures would go with the temporary lambda. The shared pointer keeps the element
    // alive meanwhile, and the text that comes back is only logged.
    const auto text = co_await e->loadSelected(logic);
    if (!alive.lock() || !text || text->empty()) co_return;
    LogUtil::waring(kTag, "loadSelected:" + *text);
  }(std::move(e), first.logic, alive_));
}

MyClickableRowState::~MyClickableRowState() {
  *alive_ = false;
  // The box goes later: until then it must not reach this state.
  if (box_) {
    static_cast<Box*>(box_.data())->state_ = nullptr;
    // Hiding can send a focus-out to the search box's filter, which still reaches this state. That
    // works because the members are destroyed only after this body has ended.
    box_->hide();
  }
  // Without a commit, a draft or a report: the card is going.
  if (overlay_) overlay_->deleteLater();
}

std::shared_ptr<DCTextSelector> MyClickableRowState::element() const { return view_.element.lock(); }

// A reference to the element's own list, so a change through it needs no writing back. It is valid
// only while somebody else keeps the element alive, as the pointer locked here is released on
// return.
std::vector<SearchOption>& MyClickableRowState::selection() const {
  // One list shared by all fields without an element. It is emptied at every call, so nothing put
  // in through one of them turns up in another.
  static std::vector<SearchOption> none;
  auto e = element();
  // The element outlives its field in every card; `none` serves a field left behind.
  return e ? e->userSelectedOptions : (none.clear(), none);
}

void MyClickableRowState::update(MyClickableRow view) {
  view_ = std::move(view);
  std::weak_ptr<bool> alive = alive_;
  // The engine closes the panel of the new-style field built last.
  DynamicEngineLogic::getInstance().removeOverlayCallback = [this, alive] {
    // Closed with a commit: the search text is dropped, a field with chips collapses and the draft
    // is stored.
    if (alive.lock()) _removeOverlay(true);
  };
  if (hasWidget()) redraw();
}

void MyClickableRowState::takeRestoredForm() {
  auto e = element();
  if (!e) return;
  // The restored form is taken over only while the user is neither editing nor looking at a panel;
  // otherwise the field could collapse in the middle of the input. The restored selection shows in
  // either case, since it is read from the element.
  if (!editing_ && !overlay_) {
    previewCollapsed_ = e->previewCollapsed;
    hiddenChipCount_ = e->hiddenChipCount;
  }
  redraw();
}

namespace {

// The search box hands its text, and what an input method is composing in
// it, to the search text controller; drawn outside a composition, the
// controller takes the text as committed.
class PinYinLineEdit : public QLineEdit {
 public:
  explicit PinYinLineEdit(std::shared_ptr<PinYinTextEditController> controller)
      : controller_(std::move(controller)) {
    // This signal also comes for text set by the program, so setSearchText reaches the controller
    // in the same way as typing does.
    connect(this, &QLineEdit::textChanged, this, [this] { report(); });
  }

 protected:
  void inputMethodEvent(QInputMethodEvent* event) override {
    // The base class goes first. It may commit text and thereby fire textChanged, which reports
    // with the composition of before; the report after preedit_ is set then gives the controller
    // the final state.
    QLineEdit::inputMethodEvent(event);
    preedit_ = event->preeditString();
    report();
  }
  void paintEvent(QPaintEvent* event) override {
    QLineEdit::paintEvent(event);
    // The span is not used, as QLineEdit has already painted the text. The call is made for its
    // effect on the controller.
    controller_->buildTextSpan(TextStyle{font(), palette().color(QPalette::Text)}, true);
  }

 private:
  void report() {
    if (preedit_.isEmpty()) return controller_->setValue(text(), TextRange{});
    // The composed text is not part of text(), so it is put in at the cursor and its range is
    // marked. With "ab", the cursor at 1 and "ni" being composed, the controller gets "anib" with
    // the range 1 to 3.
    const int at = cursorPosition();
    QString shown = text();
    shown.insert(at, preedit_);
    controller_->setValue(shown, TextRange{at, at + static_cast<int>(preedit_.size())});
  }

  std::shared_ptr<PinYinTextEditController> controller_;
  QString preedit_;
};

}  // namespace

QWidget* MyClickableRowState::createWidget() {
  auto* box = new Box(this);
  auto* edit = new PinYinLineEdit(searchController_);
  edit->setObjectName(QStringLiteral("selector_search"));
  edit->setFrame(false);
  edit->setFont(fontOf(13));
  edit->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  edit->setTextMargins(0, 0, 0, 0);
  edit->setPlaceholderText(QString::fromStdString(view_.placeholder));
  edit->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none;color:#11141A}"));
  QPalette palette = edit->palette();
  palette.setColor(QPalette::PlaceholderText, argb(kPlaceholder));
  edit->setPalette(palette);
  edit->setCursorPosition(0);
  searchBox_ = edit;

  // Losing the focus ends editing; a press is the tap on the search box.
  class Filter : public QObject {
   public:
    Filter(MyClickableRowState* s, std::weak_ptr<bool> alive, QObject* parent)
        : QObject(parent), s_(s), alive_(std::move(alive)) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (!alive_.lock()) return false;
      // A rebuild hides and moves the search box, which takes its focus away for a moment. Without
      // the rebuilding_ test every rebuild would end the editing.
      if (e->type() == QEvent::FocusOut && !s_->rebuilding_ && s_->editing_) {
        s_->editing_ = false;
        if (s_->hasWidget()) s_->widget()->update();
      }
      if (e->type() == QEvent::MouseButtonPress) s_->tapSearchBox();
      // Not consumed, so the edit still places its cursor and takes the focus.
      return false;
    }

   private:
    MyClickableRowState* s_;
    std::weak_ptr<bool> alive_;
  };
  // A child of the edit, so it is deleted with it. The edit can outlive this state until its box
  // is deleted, hence the token the filter checks.
  edit->installEventFilter(new Filter(this, alive_, edit));
  std::weak_ptr<bool> alive = alive_;
  searchController_->addListener([this, alive] {
    if (alive.lock()) onCommittedText();
  });
  // The keyboard's "done" ends the input and so lets the focus go.
  QObject::connect(edit, &QLineEdit::returnPressed, edit, [edit] { edit->clearFocus(); });
  // The box lives with the widget it is placed in.
  edit->setParent(box);
  // Has to be set before buildContent, which returns at once while there is no box.
  box_ = box;
  buildContent();
  // The card measured the field before its chips were made: it measures again.
  notifyChanged();
  return box;
}

std::string MyClickableRowState::searchText() const {
  return searchBox_ ? searchBox_->text().toStdString() : std::string();
}

// The order matters: sizeFor measures the chip line, so the new line has to exist before
// notifyChanged has the card measure the field.
void MyClickableRowState::redraw() {
  if (!hasWidget()) return;
  buildContent();
  widget()->update();
  notifyChanged();
}

QWidget* MyClickableRowState::chipLine(bool open, double lineWidth) {
  auto& chosen = selection();
  std::vector<QWidget*> chips;
  const bool single = view_.mode == 0;
  // A single choice with its one chip looks the same collapsed as open: the chip, the search box
  // behind it and no "+N".
  const bool oneOfSingle = single && chosen.size() == 1;
  // The collapsed line of a multiple choice: each chip leaves room for "+N" and the arrow.
  double most = std::numeric_limits<double>::infinity();
  if (!open && !oneOfSingle && chosen.size() != 1) {
    auto e = element();
    const double line = e ? e->maxWidgetWidth : std::numeric_limits<double>::infinity();
    most = line - kCollapsedChipRoom;
  }
  std::weak_ptr<bool> alive = alive_;
  for (size_t i = 0; i < chosen.size(); ++i) {
    // The chip remembers its index in the list, not the option's id. After any change to the
    // selection the line therefore has to be rebuilt before another chip is used.
    chips.push_back(new SelectorChip(
        chosen[i], [this, alive, i] { if (alive.lock()) _onDelete(i); }, most, view_.enabled));
  }
  QWidget* overflow = nullptr;
  if (open || oneOfSingle) {
    // A disabled field that has chips gets no search box; an empty one keeps it, because the box
    // shows the placeholder.
    if (view_.enabled || chosen.empty()) chips.push_back(new SearchBoxHolder(searchBox_, first_.height));
  } else {
    overflow = new PlusView(hiddenChipCount_);
  }
  // builtCount_ is the number the new "+N" shows, and reportedHidden_ stays 0 until the layout
  // reports. onOverflowNumber compares the two.
  builtCount_ = hiddenChipCount_;
  reportedHidden_ = 0;
  auto* line = new EllipsisWrap(chips, overflow, kChipSpacingValue, kChipSpacingValue,
                                [this, alive](int hidden) {
                                  if (alive.lock()) onOverflowNumber(hidden);
                                });
  line->setObjectName(QStringLiteral("selector_chip_line"));
  if (open) line->renderWrap()->setLayoutHeight(kUnlimited);
  (void)lineWidth;
  return line;
}

void MyClickableRowState::onOverflowNumber(int hidden) {
  // Kept in a member because the line may report several times before the posted step runs; that
  // step reads the last value only.
  reportedHidden_ = hidden;
  std::weak_ptr<bool> alive = alive_;
  // After the frame in which the line was laid out.
  engine::post([this, alive] {
    // Nothing to do when no chip is hidden or the number shown is already right. If "+2" was built
    // and the line hides 3, the first posted step changes it to "+3", and a second one finds both
    // equal and stops.
    if (!alive.lock() || reportedHidden_ == 0 || reportedHidden_ == builtCount_) return;
    LogUtil::waring(kTag, "overflowNumberCallback " + std::to_string(reportedHidden_));
    hiddenChipCount_ = reportedHidden_;
    builtCount_ = reportedHidden_;
    // The views are changed in place. A redraw would build a new line, whose layout would report
    // again.
    if (content_)
      for (auto* plus : content_->findChildren<QWidget*>(QStringLiteral("selector_plus")))
        static_cast<PlusView*>(plus)->setCount(hiddenChipCount_);
    storeDraft();
  });
}

void MyClickableRowState::buildContent() {
  QWidget* box = box_;
  if (!box) return;
  // Read before anything is moved, as hiding the search box takes the focus from it.
  const bool hadFocus = searchBox_ && searchBox_->hasFocus();
  rebuilding_ = true;
  if (searchBox_) {
    searchBox_->hide();
    // Back to the box before the old content is let go: the edit sits in a holder inside that
    // content and would be deleted along with it.
    searchBox_->setParent(box);
  }
  if (content_) {
    // Out of the box at once: the chips in it may still be handling a tap.
    content_->hide();
    content_->setParent(nullptr);
    content_->deleteLater();
  }
  auto* content = new QWidget(box);
  content->setObjectName(QStringLiteral("selector_content"));
  content_ = content;
  const bool open = !previewCollapsed_;
  if (open) {
    LogUtil::waring(kTag, "getNewStyleWidget userSelectedOptions: " + listText(selection()));
    auto* area = new QScrollArea(content);
    area->setObjectName(QStringLiteral("selector_chip_area"));
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea{background:transparent}"));
    area->viewport()->setAutoFillBackground(false);
    area->setWidget(chipLine(true, 0));
    // QScrollArea turns the widget's background fill on in setWidget, so it is turned off
    // afterwards. Otherwise the line would cover the box's own fill.
    area->widget()->setAutoFillBackground(false);
    chipArea_ = area;
    if (selection().empty()) arrowView(view_.enabled, content)->setObjectName("selector_arrow");
  } else {
    // A null chip area marks the collapsed form for placeContent, and for sizeFor and
    // afterOpenBuild it means there is no line to measure or scroll.
    chipArea_ = nullptr;
    content->setCursor(Qt::PointingHandCursor);
    // What in the line is no control of its own leaves the tap to the box.
    chipLine(false, 0)->setParent(content);
    arrowView(view_.enabled, content)->setObjectName("selector_arrow");
  }
  if (searchBox_) {
    searchBox_->setEnabled(view_.enabled);
    searchBox_->setPlaceholderText(QString::fromStdString(view_.placeholder));
  }
  // Comes before the scroll position is set, because it gives the bar its range; with the range of
  // a new bar the value could not be taken over.
  placeContent();
  content->show();
  if (chipArea_) {
    // The new area takes up the field's position, held to its own end; from
    // then on what moves it (the wheel, a shorter line) moves the position.
    QScrollBar* bar = chipArea_->verticalScrollBar();
    bar->setValue(chipOffset_);
    chipOffset_ = bar->value();
    QObject::connect(bar, &QScrollBar::valueChanged, chipArea_,
                     [this, alive = std::weak_ptr<bool>(alive_)](int offset) {
                       if (alive.lock()) chipOffset_ = offset;
                     });
  }
  // Another parent than the box means that chipLine has put the edit into a holder. If it has not,
  // the edit stays hidden in the box.
  if (searchBox_ && searchBox_->parentWidget() != box) {
    searchBox_->show();
    if (hadFocus) searchBox_->setFocus(Qt::OtherFocusReason);
  }
  // Reset only once the focus is back, so none of the focus changes above count as the end of the
  // editing.
  rebuilding_ = false;
  if (open) scheduleAfterOpenBuild();
}

void MyClickableRowState::scheduleAfterOpenBuild() {
  // A build and the resize it causes both ask for this step; the flag folds them into one run.
  if (afterBuildPending_) return;
  afterBuildPending_ = true;
  std::weak_ptr<bool> alive = alive_;
  engine::post([this, alive] {
    if (alive.lock()) afterOpenBuild();
  });
}

void MyClickableRowState::placeContent() {
  if (!content_ || !box_) return;
  const QRect r = box_->rect();
  content_->setGeometry(r);
  const bool empty = selection().empty();
  auto* arrow = content_->findChild<QWidget*>(QStringLiteral("selector_arrow"));
  const double arrowRoom = arrow ? kArrow : 0;
  // A box 300 wide has 276 for the line, or 260 when the arrow is shown.
  const double lineWidth = std::max(0.0, r.width() - 2 * kSide - arrowRoom);
  if (arrow) arrow->move(int(r.width() - kSide - kArrow), int((r.height() - kArrow) / 2));
  if (chipArea_) {
    // Chips start 6 below the top edge. Without chips the search box stands alone and uses the
    // height from the top.
    const double top = empty ? 0 : 6;
    chipArea_->setGeometry(int(kSide), int(top), int(lineWidth), std::max(0, int(r.height() - top)));
    auto* line = static_cast<EllipsisWrap*>(chipArea_->widget());
    // The line is as high as its rows reach: a single row lies below a box
    // of no height, and the scroll area shows what the line paints.
    double bottom = 0;
    const double h = line->renderWrap()->measure(QSizeF(lineWidth, kUnlimited), &bottom).height();
    line->resize(int(lineWidth), int(std::ceil(std::max(h, bottom))));
    // The range the area will find once it lays out, known now: the area
    // has no frame and no bars, so all of it shows the line.
    chipArea_->verticalScrollBar()->setRange(0, std::max(0, line->height() - chipArea_->height()));
  } else if (auto* line = content_->findChild<EllipsisWrap*>(QStringLiteral("selector_chip_line"))) {
    line->setGeometry(int(kSide), int((r.height() - kChipHeight) / 2), int(lineWidth), int(kChipHeight));
  }
}

QSizeF MyClickableRowState::sizeFor(double width) {
  lastWidth_ = width;
  // The collapsed height is fixed, and maxWidgetWidth is left alone: the chips of a collapsed line
  // go on being capped by the width the open line last had.
  if (previewCollapsed_) return {width, kMinHeight};
  const bool empty = selection().empty();
  // Has to match placeContent. There the open form has an arrow only while nothing is chosen, so
  // the arrow's width is taken off in that case alone.
  const double lineWidth = std::max(0.0, width - 2 * kSide - (empty ? kArrow : 0));
  // Laying out the open line measures the width a line of chips has.
  if (auto e = element()) e->maxWidgetWidth = lineWidth;
  // Stands in for the line until the widgets exist: one row of the field's own height.
  double lineHeight = first_.height;
  if (hasWidget() && chipArea_) {
    auto* line = static_cast<EllipsisWrap*>(chipArea_->widget());
    lineHeight = line->renderWrap()->measure(QSizeF(lineWidth, kUnlimited)).height();
  }
  const double top = empty ? 0 : 6;
  return {width, std::clamp(top + lineHeight, kMinHeight, kMaxHeight)};
}

void MyClickableRowState::afterOpenBuild() {
  // Cleared first, so that a resize caused by the steps below can ask for another run.
  afterBuildPending_ = false;
  if (!hasWidget() || previewCollapsed_) return;
  QWidget* box = widget();
  if (box->height() >= kMaxHeight && view_.logic)
    DynamicEngineLogic::getInstance().sendRectEventWithScene(*view_.logic, kOverlayScene,
                                                             view_.elementId, rectInWindow(box));
  auto e = element();
  if (e && e->heightMayChange && !selection().empty()) {
    // A copy, because _showOverlay assigns this very list while it opens the panel.
    const std::vector<SearchOption> last = e->lastSearchOptions;
    // The chips may have changed the box's height, so the panel is opened again to sit at the new
    // place. It is not passed as a search, so an empty list opens nothing instead of the "no
    // result" text.
    _showOverlay({}, last, false);
    // The search box is the last item of the line; scrolling to the end brings it into view.
    if (chipArea_) chipArea_->verticalScrollBar()->setValue(chipArea_->verticalScrollBar()->maximum());
  }
}

// ---------------------------------------------------------------------------
// Taps and typing.

void MyClickableRowState::tapCollapsed() {
  if (!view_.enabled || !previewCollapsed_) return;
  previewCollapsed_ = false;
  if (view_.logic && hasWidget())
    DynamicEngineLogic::getInstance().onTextFieldTap(view_.elementId, rectInWindow(widget()),
                                                     *view_.logic);
  // Set before the redraw, whose posted step reads it and then reopens the panel with the
  // element's last list, if that holds anything.
  if (auto e = element()) e->heightMayChange = true;
  storeDraft();
  redraw();
}

void MyClickableRowState::tapSearchBox() {
  // A collapsed field has no search box to tap.
  if (!view_.enabled || previewCollapsed_) return;
  editing_ = true;
  if (hasWidget()) widget()->update();
  if (view_.logic && hasWidget())
    DynamicEngineLogic::getInstance().onTextFieldTap(view_.elementId, rectInWindow(widget()),
                                                     *view_.logic);
  // With text in the box the tap leaves the panel as it is; the list for an empty query is offered
  // only while nothing is typed.
  if (!searchText().empty()) return;
  if (first_.searchMode == 2) {
    // A remote search asks with an empty query only when the default request is switched on. The
    // other modes list the card's own options without asking.
    if (first_.defaultRequest) startSearch("");
  } else {
    auto e = element();
    if (e) _showOverlay(e->defaultOptions, {}, false);
  }
}

void MyClickableRowState::setSearchText(const std::string& text) {
  if (searchBox_) searchBox_->setText(QString::fromStdString(text));
}

void MyClickableRowState::onCommittedText() {
  const std::string committed = searchController_->committedText().toStdString();
  // The same text can be reported more than once; only a changed one goes on to search.
  if (committed == lastQuery_) return;
  lastQuery_ = committed;
  if (first_.searchMode == 1) {
    auto e = element();
    if (!e) return;
    const auto matches = localOptionsMatch(committed, e->defaultOptions);
    // A local search without a match closes the panel. The "no result" text belongs to the remote
    // search.
    if (matches.empty()) {
      _removeOverlay(false);
      return;
    }
    _showOverlay(matches, {}, false);
    return;
  }
  // An emptied search box sends no remote query from here; the request without text is left to the
  // tap on the box.
  if (first_.searchMode == 2 && !committed.empty()) startSearch(committed);
}

void MyClickableRowState::startSearch(const std::string& query) {
  // A search set on the view takes precedence over the engine's.
  auto search = view_.search;
  if (!search) {
    search = [](std::string q, std::string type, nlohmann::ordered_json expand) {
      return DynamicEngineLogic::getInstance().searchRelated(std::move(q), std::move(type),
                                                             std::move(expand));
    };
  }
  // An answer to an older query is dropped, whenever it comes.
  const uint64_t serial = ++searchSerial_;
  std::weak_ptr<bool> alive = alive_;
  engine::detach([](MyClickableRowState* self, std::weak_ptr<bool> alive, uint64_t serial,
                    QCoro::Task<std::vector<SearchOption>> pending) -> QCoro::Task<void> {
    const auto results = co_await std::move(pending);
    // self may be touched only after this test, as the field can be gone by the time the answer
    // comes.
    if (!alive.lock()) co_return;
    // If "a" was asked as 1 and "ab" as 2, the answer to "a" finds searchSerial_ at 2 and is
    // dropped, even when it comes last.
    if (serial != self->searchSerial_) {
      LogUtil::info(kTag, "drop the answer to an older search");
      co_return;
    }
    // Passed as a search, so an empty answer shows the "no result" panel instead of closing it.
    self->_showOverlay({}, results, true);
  }(this, alive, serial, search(query, first_.searchType, first_.expand)));
}

// Matches on the name, although the rows show the description. The comparison is exact: "an" finds
// "Banana", "AN" does not. An empty query returns the whole list, and with a query options without
// a name drop out.
std::vector<SearchOption> MyClickableRowState::localOptionsMatch(
    const std::string& query, const std::vector<SearchOption>& options) {
  if (query.empty()) return options;
  std::vector<SearchOption> out;
  for (const auto& o : options)
    if (!o.name.empty() && o.name.find(query) != std::string::npos) out.push_back(o);
  return out;
}

// ---------------------------------------------------------------------------
// The panel.

void MyClickableRowState::_showOverlay(const std::vector<SearchOption>& defaults,
                                       const std::vector<SearchOption>& results, bool isSearch) {
  // The old panel goes without a commit, so the typed text and the editing state survive while the
  // results change.
  _removeOverlay(false);
  if (!hasWidget() || !widget()->isVisible()) return;
  const bool noResult = isSearch && results.empty();
  const std::vector<SearchOption> rows = results.empty() ? defaults : results;
  // Nothing to list and no search to answer for: the panel stays closed.
  if (rows.empty() && !noResult) return;
  QWidget* box = widget();
  QWidget* window = box->window();
  const QRectF at = rectInWindow(box);
  const bool multiple = view_.mode != 0;
  const bool countsSelectAll = view_.mode == 1 && view_.selectAll == 1;
  // 8 is the panel's margin of 4 above and below the list; 44 adds the select-all row of 36. The
  // height cap grows by the same 36, from 202 to 238.
  const double extra = countsSelectAll ? 44 : 8;
  const double cap = countsSelectAll ? 238 : 202;
  const auto place = DCPanelPlacement::place(static_cast<int>(rows.size()), noResult, extra, cap,
                                             at.top(), at.height(), window->height());
  QWidget* content = nullptr;
  if (noResult) {
    class NoResult : public QWidget {
     protected:
      void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(fontOf(12));
        p.setPen(argb(kNoResultText));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("暂无搜索结果"));
      }
    };
    content = new NoResult;
    content->setObjectName(QStringLiteral("selector_no_result"));
    // Without rows no index may lead to an option, so a late tapRow call finds nothing.
    listed_.clear();
  } else {
    content = listPanel(rows, multiple && view_.selectAll == 1);
    // A row reports its index only, so this list has to be the one the panel was built from.
    listed_ = rows;
    // Kept on the element so that afterOpenBuild can reopen the same list after a rebuild; it also
    // goes into the draft.
    if (auto e = element()) e->lastSearchOptions = rows;
  }
  noResult_ = noResult;
  std::weak_ptr<bool> alive = alive_;
  overlay_ = new DCOverlayPanel(window, content, [this, alive] {
    if (alive.lock()) _removeOverlay(true);
  });
  overlay_->setBox(QRect(static_cast<int>(at.left()), static_cast<int>(std::lround(place.top)),
                         static_cast<int>(at.width()), static_cast<int>(std::lround(place.height))));
  if (!noResult && view_.logic)
    DynamicEngineLogic::getInstance().sendRectEventWithScene(
        *view_.logic, kOverlayScene, view_.elementId + "_overlay", QRectF(overlay_->geometry()));
}

QWidget* MyClickableRowState::listPanel(const std::vector<SearchOption>& rows, bool withSelectAll) {
  const bool multiple = view_.mode != 0;
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("selector_panel"));
  auto* column = new QVBoxLayout(panel);
  // 2 of space right of the scroll bar.
  column->setContentsMargins(0, 4, 2, 4);
  column->setSpacing(0);
  auto* area = new QScrollArea;
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setWidgetResizable(true);
  area->setStyleSheet(scrollBarStyle());
  auto* list = new QWidget;
  list->setAutoFillBackground(false);
  auto* rowsColumn = new QVBoxLayout(list);
  rowsColumn->setContentsMargins(0, 0, 0, 0);
  rowsColumn->setSpacing(0);
  std::weak_ptr<bool> alive = alive_;
  const auto& chosen = selection();
  for (size_t i = 0; i < rows.size(); ++i) {
    rowsColumn->addWidget(new OptionRow(rows[i], multiple, _currentOptionsIsSelected(rows[i], chosen),
                                        [this, alive, i](bool onBox) {
                                          if (alive.lock()) tapRow(i, onBox);
                                        }));
  }
  // Takes up the free space below, so a few rows stay at the top at their own height.
  rowsColumn->addStretch(1);
  area->setWidget(list);
  area->viewport()->setAutoFillBackground(false);
  list->setStyleSheet(QStringLiteral("background:transparent"));
  column->addWidget(area, 1);
  selectAllRow_ = multiple && withSelectAll;
  if (selectAllRow_) {
    column->addWidget(new SelectAllRow(_isAllSelected(rows, chosen), [this, alive](bool ticked) {
      if (alive.lock()) setSelectAll(ticked);
    }));
  }
  return panel;
}

QRect MyClickableRowState::panelBox() const { return overlay_ ? overlay_->box() : QRect(); }

void MyClickableRowState::closePanel() {
  if (!overlay_) return;
  overlay_->hide();
  // Not at once: the tap that closes it may still be handled by it.
  overlay_->deleteLater();
  // Cleared at once although the widget is deleted later, so a new panel can open in the meantime.
  overlay_ = nullptr;
  selectAllRow_ = false;
  // Reports the id used by _showOverlay again, this time without a rectangle.
  if (view_.logic)
    DynamicEngineLogic::getInstance().sendRectEventWithScene(
        *view_.logic, kOverlayScene, view_.elementId + "_overlay", std::nullopt);
}

// Without a commit this only closes the panel. With one it also ends the input: editing off,
// search text and remembered list emptied, draft stored, and the content redrawn last, when all of
// that is in place.
void MyClickableRowState::_removeOverlay(bool commit) {
  if (commit) {
    // A field that is no longer shown has nothing to commit.
    if (!hasWidget() || !widget()->isVisible()) return;
    editing_ = false;
    // A field without a selection stays open and shows its placeholder, as there are no chips to
    // collapse.
    if (!selection().empty()) previewCollapsed_ = true;
    setSearchText("");
    releaseFocus();
    if (auto e = element()) {
      e->lastSearchOptions.clear();
      // Without this a later build of the open field would bring the panel back.
      e->heightMayChange = false;
    }
    storeDraft();
  }
  closePanel();
  if (commit) redraw();
}

// ---------------------------------------------------------------------------
// Picks.

bool MyClickableRowState::_currentOptionsIsSelected(const SearchOption& option,
                                                    const std::vector<SearchOption>& selection) {
  // Being in the list is not enough: an option held with isSelected false counts as not selected.
  const SearchOption* held = _findOptionById(selection, option.id);
  return held && held->isSelected;
}

bool MyClickableRowState::_isAllSelected(const std::vector<SearchOption>& listed,
                                         const std::vector<SearchOption>& selection) {
  // A selection shorter than the list cannot hold all of it. The empty list is ruled out here
  // because all_of is true for an empty range, which would tick the box with nothing listed.
  if (selection.empty() || selection.size() < listed.size() || listed.empty()) return false;
  return std::all_of(listed.begin(), listed.end(), [&](const SearchOption& o) {
    return _currentOptionsIsSelected(o, selection);
  });
}

void MyClickableRowState::tapRow(size_t index, bool onCheckBox) {
  if (index >= listed_.size()) return;
  const SearchOption option = listed_[index];
  auto& chosen = selection();
  // A single choice replaces whatever was held, so the limit does not come in, and the pick closes
  // the panel with a commit.
  if (view_.mode == 0) {
    SearchOption picked = option;
    chosen = {picked};
    setSearchText("");
    _removeOverlay(true);
    storeDraft();
    if (view_.onSelect) view_.onSelect(chosen);
    return;
  }
  const bool add = onCheckBox ? !_currentOptionsIsSelected(option, chosen)
                              : !_findOptionById(chosen, option.id);
  _handleValueChanged(option, add);
}

void MyClickableRowState::_handleValueChanged(const SearchOption& option, bool add) {
  auto& chosen = selection();
  bool refused = false;
  if (add) {
    // The test comes before the add: with a limit of 3 the third pick finds 2 held and goes in,
    // and the fourth finds 3 and is refused. Removing is never refused.
    if (static_cast<int64_t>(chosen.size()) >= view_.limit) {
      ToastUtil::showToast(S().selection_limit_reached());
      refused = true;
    } else {
      SearchOption picked = option;
      picked.isSelected = true;
      chosen.push_back(std::move(picked));
    }
  } else {
    auto it = std::find_if(chosen.begin(), chosen.end(),
                           [&](const SearchOption& o) { return o.id == option.id; });
    if (it != chosen.end()) chosen.erase(it);
  }
  finishPick(refused, "_handleValueChanged");
}

void MyClickableRowState::setSelectAll(bool ticked) { _handleAllSearchValueChange(ticked); }

void MyClickableRowState::_handleAllSearchValueChange(bool ticked) {
  auto& chosen = selection();
  const std::vector<SearchOption> listed = listed_;
  bool refused = false;
  // With 2 chosen and 3 listed the sum is 5: a limit of 5 refuses the whole step, a limit of 6
  // lets it through. Nothing is added in part.
  if (ticked) {
    // A listed option already chosen counts twice, and reaching the limit is refused too.
    if (static_cast<int64_t>(chosen.size() + listed.size()) >= view_.limit) {
      ToastUtil::showToast(S().selection_limit_reached());
      refused = true;
    } else {
      for (const auto& o : listed) {
        SearchOption picked = o;
        picked.isSelected = true;
        // An option that is already held is marked where it stands, so its chip keeps its place
        // and does not appear twice.
        auto held = std::find_if(chosen.begin(), chosen.end(),
                                 [&](const SearchOption& c) { return c.id == o.id; });
        if (held != chosen.end()) {
          held->isSelected = true;
        } else {
          chosen.push_back(std::move(picked));
        }
      }
    }
  } else {
    // Only the listed options are taken out; those picked from another search stay chosen.
    chosen.erase(std::remove_if(chosen.begin(), chosen.end(),
                                [&](const SearchOption& o) { return _findOptionById(listed, o.id); }),
                 chosen.end());
  }
  finishPick(refused, "_handleAllSearchValueChange");
}

void MyClickableRowState::finishPick(bool refused, const char* step) {
  auto& chosen = selection();
  // A refused pick leaves the typed text and the editing state, so the user can go on from the
  // same search.
  if (!refused) {
    endEditing();
    setSearchText("");
    LogUtil::waring(kTag, std::string(step) + " userSelectedOptions: " + listText(chosen));
  }
  // Also after a refused pick: the handler sees the selection as it stands.
  releaseFocus();
  // Tells the posted step after the redraw to open the panel again, so a multiple choice can go on
  // picking beside a box whose height may have changed.
  if (auto e = element()) e->heightMayChange = true;
  storeDraft();
  if (view_.onSelect) view_.onSelect(chosen);
  redraw();
}

void MyClickableRowState::_onDelete(size_t index) {
  auto& chosen = selection();
  // Guards against an index from a chip whose option has already gone from the list.
  if (index >= chosen.size()) return;
  chosen.erase(chosen.begin() + static_cast<std::ptrdiff_t>(index));
  endEditing();
  setSearchText("");
  // Deleting a chip of a collapsed field opens it, so the chips that remain are all in view.
  previewCollapsed_ = false;
  hiddenChipCount_ -= 1;
  redraw();
  // Given and taken at once: afterwards no input holds the focus.
  if (searchBox_) searchBox_->setFocus(Qt::OtherFocusReason);
  releaseFocus();
  // Set after the redraw and still in time, since the step that reads it is posted and runs later.
  if (auto e = element()) e->heightMayChange = true;
  storeDraft();
}

void MyClickableRowState::endEditing() {
  editing_ = false;
  if (hasWidget()) widget()->update();
}

void MyClickableRowState::releaseFocus() {
  if (searchBox_) searchBox_->clearFocus();
}

// The search form of the draft, unlike the element's method of the same name, which writes the
// host selector's form. The lists and the width come from the element, the collapsed state and the
// hidden count from this field; without an element it is an empty object.
std::string MyClickableRowState::_createDraftData() const {
  auto e = element();
  if (!e) return "{}";
  // An unmeasured width is written as null and read back as unmeasured.
  const json width = std::isfinite(e->maxWidgetWidth) ? json(e->maxWidgetWidth) : json();
  return bounded_json::dump(json{{"user_select_options", mapsOf(e->userSelectedOptions)},
                                 {"last_search_options", mapsOf(e->lastSearchOptions)},
                                 {"height_change_maybe", e->heightMayChange},
                                 {"widget_is_preview", previewCollapsed_},
                                 {"overflow_number", hiddenChipCount_},
                                 {"max_widget_width", width}});
}

// Writes the state as it stands at this moment, so callers change the selection and the flags
// first and store afterwards.
void MyClickableRowState::storeDraft() {
  if (auto e = element()) e->saveDraft(_createDraftData());
}
