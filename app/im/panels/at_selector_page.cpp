/*
 * Builds the mention popup's widgets, paints them from AtSelectorViewModel and hands pointer
 * events back to it. The model's signals drive all redrawing: listChanged refreshes the done
 * button at once and queues one rebuild of the rows, while the receipt row and the done button's
 * hover have signals of their own. Arrow keys reach the model first, which moves the highlight and
 * then calls onKeyDown through onScrollKey, so the scroll is worked out from the new position.
 */
#include "app/im/panels/at_selector_page.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/im/panels/interface_language.h"
#include "app/l10n/s.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/image_source.h"
#include "app/shell/controls/lazy_list_view.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

const QColor kText(0x1F, 0x23, 0x29);
const QColor kBlue(0x33, 0x70, 0xFF);
const QColor kDarkBlue(0x24, 0x5B, 0xDB);
const QColor kHighlight(0xF2, 0xF3, 0xF5);
const QColor kReceipt(0xF5, 0xF6, 0xF7);
const QColor kReceiptHover(0xE4, 0xE5, 0xE7);
constexpr int kPadding = 12;
constexpr int kIcon = 12;
constexpr int kHead = 24;
constexpr int kBadgeHeight = 16;

QFont pixelFont(int px) {
  QFont f;
  f.setPixelSize(px);
  return f;
}

// The done button measures its width and paints with this same size, so the two must not drift
// apart.
int titleSize(const QObject* context) { return isEnglishInterface(context) ? 11 : 13; }

// Without localised texts for the context a default S supplies them.
S textsOf(const QObject* context) { return S::maybeOf(context).value_or(S()); }

// Paints only the caption at the left; the page lays the done button over the right end of the
// same bar.
class TitleBar : public QWidget {
 public:
  explicit TitleBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AtSelectorTitleBar"));
    setFixedHeight(AtSelectorPage::kRowHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setFont(pixelFont(titleSize(this)));
    painter.setPen(QColor(0x64, 0x6A, 0x73));
    painter.drawText(rect().adjusted(kPadding, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromStdString(textsOf(this).common_group_member()));
  }
};

// The label is painted by hand, so no layout knows its width: refresh() has to run whenever the
// label may have changed, as it does when multi-select is switched.
class DoneButton : public QWidget {
 public:
  DoneButton(AtSelectorPage& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("AtSelectorDone"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(AtSelectorPage::kRowHeight);
  }
  void refresh() {
    setFixedWidth(QFontMetrics(pixelFont(titleSize(this))).horizontalAdvance(page_.doneText()) + 2);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(pixelFont(titleSize(this)));
    painter.setPen(page_.model().isDoneHover() ? kDarkBlue : kBlue);
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignRight, page_.doneText());
  }
  void enterEvent(QEnterEvent*) override { page_.model().setDoneHover(true); }
  void leaveEvent(QEvent*) override { page_.model().setDoneHover(false); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Qt sends the release to the widget that got the press, even when the pointer has left it.
    // The bounds test lets a user cancel by dragging off.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
      page_.model().doneTapped();
  }

 private:
  AtSelectorPage& page_;
};

// The receipt row keeps no state of its own: it reads selection and hover from the model, and each
// pointer event goes there and comes back as receiptChanged.
class ReceiptRow : public QWidget {
 public:
  ReceiptRow(AtSelectorViewModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("AtSelectorReceipt"));
    setFixedHeight(AtSelectorPage::kRowHeight);
    refresh();
  }
  void refresh() {
    // The icon's flags are fixed when it is built, so a new state needs a new icon. This may run
    // inside the row's own mouse handler, by way of receiptChanged; the icon takes no mouse
    // events, so it is not the widget whose handler is running.
    delete icon_;
    icon_ = new AtSelectorIconWidget(model_.isReceiptSelect(), model_.isReceiptHover(), this);
    icon_->move(kPadding, (height() - kIcon) / 2);
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A child added to a parent that is already visible stays hidden until it is shown.
    icon_->show();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), model_.isReceiptHover() ? kReceiptHover : kReceipt);
    painter.setFont(pixelFont(12));
    painter.setPen(kText);
    painter.drawText(rect().adjusted(kPadding + kIcon + 8, 0, -kPadding, 0),
                     Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromStdString(textsOf(this).at_selector_receipt_others()));
  }
  void enterEvent(QEnterEvent*) override { model_.receiptEntered(); }
  void leaveEvent(QEvent*) override { model_.receiptExited(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
      model_.receiptTapped();
  }

 private:
  AtSelectorViewModel& model_;
  QWidget* icon_ = nullptr;
};

}  // namespace

AtSelectorIconWidget::AtSelectorIconWidget(bool isSelected, bool isHover, QWidget* parent,
                                           int width, int height)
    : QWidget(parent), selected_(isSelected), hover_(isHover) {
  setFixedSize(width, height);
}

// The switch has no default, so a compiler can warn about an unhandled new type; the empty path
// below serves values outside the enum.
QString AtSelectorIconWidget::getImageWithType(AtSelectorImageType type) {
  switch (type) {
    case AtSelectorImageType::unselectNormal:
      return "images/at_selector/at_selector_unselect_n.svg";
    case AtSelectorImageType::unselectHover:
      return "images/at_selector/at_selector_unselect_h.svg";
    case AtSelectorImageType::selectedNormal:
      return "images/at_selector/at_selector_selected_n.svg";
    case AtSelectorImageType::selectedHover:
      return "images/at_selector/at_selector_selected_h.svg";
    case AtSelectorImageType::robotCn:
      return "images/at_selector/at_selector_robot_cn.svg";
    case AtSelectorImageType::robotEn:
      return "images/at_selector/at_selector_robot_en.svg";
    case AtSelectorImageType::newRobotCn:
      return "images/at_selector/at_selector_robot_new_cn.svg";
    case AtSelectorImageType::newRobotEn:
      return "images/at_selector/at_selector_robot_new_en.svg";
  }
  return {};
}

QString AtSelectorIconWidget::image() const {
  using T = AtSelectorImageType;
  if (selected_) return getImageWithType(hover_ ? T::selectedHover : T::selectedNormal);
  return getImageWithType(hover_ ? T::unselectHover : T::unselectNormal);
}

void AtSelectorIconWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The picture is requested at twice the widget's size, 24 by 24 for the usual 12 by 12 icon, and
  // scaled down while drawing, which keeps it sharp on dense screens.
  painter.drawImage(QRectF(rect()), renderImageFile(resolveImagePath(image()), size() * 2));
}

AtSelectorItemWidget::AtSelectorItemWidget(AtSelectorItemViewModel item, bool isMultiSelect,
                                           std::function<void()> onEnter,
                                           std::function<void()> onHover,
                                           std::function<void(bool)> onTap, QWidget* parent)
    : QWidget(parent),
      item_(std::move(item)),
      multi_(isMultiSelect),
      onEnter_(std::move(onEnter)),
      onHover_(std::move(onHover)),
      onTap_(std::move(onTap)) {
  setFixedHeight(kHeight);
  // Without tracking, Qt reports moves only while a button is held, and the model would not learn
  // that the pointer really moved over a row.
  setMouseTracking(true);
  buildParts();
}

// Changes the row without replacing the widget. The callbacks stay as they were, since they depend
// on the position and not on the item.
void AtSelectorItemWidget::setItem(AtSelectorItemViewModel item, bool isMultiSelect) {
  const QString oldHead = headImage();
  item_ = std::move(item);
  multi_ = isMultiSelect;
  // The avatar is kept while its path is the same, so a mere change of highlight does not load it
  // again. The old path has to be taken before item_ is overwritten.
  if (headImage() != oldHead) {
    delete head_;
    head_ = nullptr;
  }
  delete icon_;
  icon_ = nullptr;
  buildParts();
  update();
}

// Expects icon_ to be null, or the earlier icon would stay behind as a second child. An existing
// head_ is reused and only moved: its left edge is 12 in single mode and 12 + 12 + 8 = 32 behind a
// check icon.
void AtSelectorItemWidget::buildParts() {
  int x = kPadding;
  if (multi_) {
    icon_ = new AtSelectorIconWidget(item_.isSelected, item_.isHighlight, this);
    icon_->move(x, (kHeight - kIcon) / 2);
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon_->show();
    x += kIcon + 8;
  }
  if (!head_) {
    head_ = ImageLoader::fromPath(headImage(), kHead, kHead).build(this);
    // The mask clips the square avatar to a circle.
    head_->setMask(QRegion(0, 0, kHead, kHead, QRegion::Ellipse));
    // Clicks on the avatar fall through to the row, which handles the tap.
    head_->setAttribute(Qt::WA_TransparentForMouseEvents);
    head_->show();
  }
  head_->setGeometry(x, (kHeight - kHead) / 2, kHead, kHead);
}

// The "all" entry is tested first, so a head sent with it has no effect. An empty head counts as a
// missing one.
QString AtSelectorItemWidget::headImage() const {
  if (item_.type == AtSelectorItemType::all)
    return QStringLiteral("images/head/default_headicon_all.svg");
  if (item_.head && !item_.head->empty()) return QString::fromStdString(*item_.head);
  return QStringLiteral("images/head/default_headicon_online.svg");
}

// Only robots carry a badge. The interface language picks its picture, and badgeWidth() has to
// follow the same choice.
QString AtSelectorItemWidget::badgeImage() const {
  if (item_.type != AtSelectorItemType::robot) return {};
  const bool english = isEnglishInterface(this);
  using T = AtSelectorImageType;
  if (item_.robotVersion == AtRobotVersion::newRobot)
    return AtSelectorIconWidget::getImageWithType(english ? T::newRobotEn : T::newRobotCn);
  return AtSelectorIconWidget::getImageWithType(english ? T::robotEn : T::robotCn);
}

int AtSelectorItemWidget::badgeWidth() const { return isEnglishInterface(this) ? 29 : 38; }

void AtSelectorItemWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), item_.isHighlight ? kHighlight : Qt::white);
  // Must match the places buildParts gives the icon and avatar: the text starts at 12 + 24 + 8 =
  // 44, or at 64 with the check icon.
  const int x = kPadding + (multi_ ? kIcon + 8 : 0) + kHead + 8;
  const QString badge = badgeImage();
  // The badge's room is taken off before the name is shortened, so a long name cannot push the
  // badge out. In a 240 wide English row without check icon a robot's name gets 240 - 44 - 12 - 33
  // = 151.
  const int badgeRoom = badge.isEmpty() ? 0 : badgeWidth() + 4;
  const QFont font = pixelFont(13);
  painter.setFont(font);
  painter.setPen(kText);
  const QString name =
      QFontMetrics(font).elidedText(QString::fromStdString(item_.name.value_or("")), Qt::ElideRight,
                                    width() - x - kPadding - badgeRoom);
  painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, name);
  if (badge.isEmpty()) return;
  // Placed after the shortened name, not the full one, so the badge stays next to the text that is
  // really drawn.
  const QRectF where(x + QFontMetrics(font).horizontalAdvance(name) + 4,
                     (height() - kBadgeHeight) / 2.0, badgeWidth(), kBadgeHeight);
  painter.drawImage(where, renderImageFile(resolveImagePath(badge), (where.size() * 2).toSize()));
}

void AtSelectorItemWidget::enterEvent(QEnterEvent*) {
  if (onEnter_) onEnter_();
}

void AtSelectorItemWidget::mouseMoveEvent(QMouseEvent*) {
  if (onHover_) onHover_();
}

void AtSelectorItemWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  // Passes the state the tap asks for. The page's own callback ignores it and lets rowTapped
  // derive it from the model.
  if (onTap_) onTap_(!item_.isSelected);
}

// The model is created in the initialiser list because the done button and the receipt row take
// references that lead to it.
AtSelectorPage::AtSelectorPage(QWidget* parent)
    : QWidget(parent), model_(std::make_unique<AtSelectorViewModel>()) {
  setObjectName(QStringLiteral("AtSelectorPage"));
  setAutoFillBackground(true);
  QPalette look = palette();
  look.setColor(QPalette::Window, Qt::white);
  setPalette(look);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  titleBar_ = new TitleBar(this);
  auto* titleRow = new QHBoxLayout(titleBar_);
  titleRow->setContentsMargins(kPadding, 0, kPadding, 0);
  titleRow->addStretch(1);
  auto* done = new DoneButton(*this, titleBar_);
  done_ = done;
  titleRow->addWidget(done_);
  column->addWidget(titleBar_);
  list_ = new LazyListView(this);
  list_->setObjectName(QStringLiteral("AtSelectorList"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->bouncing = true;
  column->addWidget(list_, 1);
  auto* receipt = new ReceiptRow(*model_, this);
  receipt_ = receipt;
  column->addWidget(receipt_);

  model_->onScrollKey = [this](AtSelectorKeyCode key) { onKeyDown(key); };
  // The button is refreshed directly, as the label depends on the multi-select mode; the rows go
  // through the queued rebuild.
  connect(model_.get(), &AtSelectorViewModel::listChanged, this, [this, done] {
    done->refresh();
    refreshList();
  });
  connect(model_.get(), &AtSelectorViewModel::receiptChanged, this, [this, receipt] {
    receipt_->setVisible(model_->isShowReceipt());
    receipt->refresh();
  });
  // Hover changes only the colour, so a repaint is enough and the width is left alone.
  connect(model_.get(), &AtSelectorViewModel::doneHoverChanged, done, [done] { done->update(); });

  // The model was built before these connections existed, so its starting state has to be shown by
  // hand.
  done->refresh();
  receipt_->setVisible(model_->isShowReceipt());
  rebuildList();
  // The model registered its native listener in its constructor, so events the host sends once it
  // hears of the page find a receiver.
  engine::post([] { engine::detach(DesktopChannelManager::instance().sendPageReady()); });
}

AtSelectorPage::~AtSelectorPage() = default;

QString AtSelectorPage::doneText() const {
  const S s = textsOf(this);
  const std::string label = model_->isMultiSelect() ? s.common_complete() : s.common_multiselect();
  return QString::fromStdString(label + s.at_selector_multiselect_shotcut());
}

int AtSelectorPage::titleFontSize() const { return titleSize(this); }

// While an animation runs the list's offset is only a value on the way, so the end point is given
// instead.
double AtSelectorPage::scrollTarget() const {
  return scroll_.running() ? scroll_.target() : list_->offset();
}

// The cast holds because the builder in rebuildList creates nothing but AtSelectorItemWidget rows.
// Callers have to check for null.
AtSelectorItemWidget* AtSelectorPage::row(int position) const {
  return static_cast<AtSelectorItemWidget*>(list_->liveRow(position));
}

// Gathers changes: one reload may emit listChanged several times, yet only the first queues a
// rebuild, and that one reads the final state.
void AtSelectorPage::refreshList() {
  // Rows are rebuilt later: the change may come from a row's own handler.
  if (rebuildQueued_) return;
  rebuildQueued_ = true;
  QPointer<AtSelectorPage> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (!self) return;
        // Cleared before the rebuild, so a change made during it queues another one instead of
        // being lost.
        self->rebuildQueued_ = false;
        self->rebuildList();
      },
      Qt::QueuedConnection);
}

void AtSelectorPage::rebuildList() {
  // With no candidates only the receipt row may remain on the page.
  const bool any = !model_->items().empty();
  titleBar_->setVisible(any);
  list_->setVisible(any);
  // The rows keep the list they were set with: until the queued rebuild the
  // view may still build rows of it after the model took a shorter one.
  auto shown = std::make_shared<const std::vector<AtSelectorItemViewModel>>(model_->items());
  AtSelectorViewModel* model = model_.get();
  // The items in the model do not carry current highlight or selection; both are set on a copy
  // here. They are asked for at each call, so a row that scrolls into view later shows the state
  // of that moment.
  auto drawn = [shown, model](int position) {
    AtSelectorItemViewModel item = (*shown)[static_cast<size_t>(position)];
    item.isHighlight = position == model->hoverIndex();
    item.isSelected = model->isSelected(item);
    return item;
  };
  // A row stays where it was and shows its new state: one built afresh
  // under a resting pointer would count as entered and take the highlight.
  const int count = static_cast<int>(shown->size());
  list_->updateRows(
      count,
      [drawn, model](int position, QWidget* parent) -> QWidget* {
        return new AtSelectorItemWidget(
            drawn(position), model->isMultiSelect(),
            [model, position] { model->rowEntered(position); },
            [model, position] { model->rowMoved(position); },
            [model, position](bool) { model->rowTapped(position); }, parent);
      },
      [](int position) { return std::optional<int>(position); });
  // updateRows leaves surviving rows as they are, so their new state is put in here. Positions
  // without a live row give null and are built by the callback when needed.
  for (int position = 0; position < count; ++position) {
    if (auto* kept = row(position)) kept->setItem(drawn(position), model->isMultiSelect());
  }
}

// Down keeps the highlight within the first eight row heights: position 8 scrolls to (8 - 7) * 32
// = 32, while positions up to 7 do not scroll. A highlight equal to n is the receipt row, outside
// the list, and moves nothing. Up goes back one row height per key, from 96 to 64, but not when
// the highlight has just come from the receipt row to the last candidate.
void AtSelectorPage::onKeyDown(AtSelectorKeyCode key) {
  const int n = static_cast<int>(model_->items().size());
  const int hover = model_->hoverIndex();
  if (key == AtSelectorKeyCode::down) {
    if (hover > 7 && hover < n) animateTo((hover - 7) * kRowHeight);
  } else if (key == AtSelectorKeyCode::up) {
    const double offset = list_->offset();
    if (hover < n - 1 && offset >= kRowHeight) animateTo(offset - kRowHeight);
  }
}

// Starts from the offset of the moment, so a key pressed during a run goes on from where the list
// stands without a jump.
void AtSelectorPage::animateTo(double offset) {
  LazyListView* list = list_;
  scroll_.start(this, list_->offset(), offset, kScrollMs, QEasingCurve::InOutCubic,
                [list](double value) { list->jumpTo(value); });
}

// The page takes no parameters, so the builder ignores its argument. The page is made without a
// parent and belongs to whoever receives the pointer.
void AtSelectorPage::registerPage() {
  DesktopSovikRouter::setPageBuilder("AtSelectorPage", [](const nlohmann::ordered_json&) {
    return std::unique_ptr<QWidget>(new AtSelectorPage());
  });
}
