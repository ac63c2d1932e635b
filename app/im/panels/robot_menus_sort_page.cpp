/*
 * Shows the two button columns in a frameless-looking card with a header, a bottom bar and a
 * floating tip. The page owns no list data: it reads the model and, on each changed signal,
 * deletes the column and bar widgets and builds them again. Taps and drops therefore go through
 * engine::post with copies of what they need, so that a row is not deleted while its own handler
 * runs. Row icons pass their mouse events on to the row, so a drag can begin on an icon too.
 */
#include "app/im/panels/robot_menus_sort_page.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "app/l10n/s.h"
#include "app/shell/controls/image_source.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/engine/scheduler.h"

using Json = nlohmann::ordered_json;

namespace {

const QColor kText(0x1F, 0x23, 0x29);
const QColor kGrey(0x64, 0x6A, 0x73);
const QColor kLine(0xE5, 0xE6, 0xEB);
const QColor kHover(0xF2, 0xF3, 0xF5);
const QColor kBlue(0x33, 0x70, 0xFF);
const QString kImages = QStringLiteral("images/robot_menus/");
constexpr int kPadding = 16;

QFont pixelFont(int px, int weight = QFont::Normal) {
  QFont f;
  f.setPixelSize(px);
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

// Falls back to default texts when none are found for the widget, so callers need no check.
S textsOf(const QObject* context) { return S::maybeOf(context).value_or(S()); }

void drawImage(QPainter& painter, const QRectF& where, const QString& name) {
  painter.drawImage(where, renderImageFile(resolveImagePath(kImages + name), (where.size() * 2).toSize()));
}

// An icon with a hover picture; a tap runs its action, hovering may show a tip.
class HoverIcon : public QWidget {
 public:
  // Takes whole image paths, with the folder already in front; placeholder below adds the folder
  // itself.
  HoverIcon(QString normal, QString hover, QSize size, QWidget* parent)
      : QWidget(parent), normal_(std::move(normal)), hover_(std::move(hover)) {
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
  }
  // Either callback may stay empty: the drag and info icons have no tap, and the add and remove
  // icons show no tip.
  std::function<void()> onTap;
  std::function<void(bool)> onHover;
  // The displayed row this icon sits on, which a press on it drags.
  RobotMenusSortRow* row = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The picture is asked for at twice the widget's size and scaled into it, so a 20 by 20 icon
    // uses a 40 by 40 image and stays sharp on dense screens.
    painter.drawImage(QRectF(rect()),
                      renderImageFile(resolveImagePath(hovered_ ? hover_ : normal_), size() * 2));
  }
  void enterEvent(QEnterEvent*) override {
    hovered_ = true;
    update();
    if (onHover) onHover(true);
  }
  void leaveEvent(QEvent*) override {
    hovered_ = false;
    update();
    if (onHover) onHover(false);
  }
  void mousePressEvent(QMouseEvent* event) override {
    // An accepted press does not go on to the parent row, which would otherwise start the same
    // drag a second time. The icon also receives the moves and the release that follow, hence the
    // forwarding below.
    event->accept();
    if (row) row->dragPress(*event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (row) row->dragMove(*event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A release that ended a drag is not a tap. Without this, dragging a row by its remove icon
    // would also remove it.
    if (row && row->dragRelease(*event)) return;
    // Letting go outside the icon cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
  }

 private:
  QString normal_, hover_;
  bool hovered_ = false;
};

// A text button of the bottom bar. Whether it is enabled is fixed at construction, since the
// fading is set up there; a change of state comes with a new button from rebuild.
class TextButton : public QWidget {
 public:
  TextButton(QString text, bool primary, bool enabled, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), text_(std::move(text)), primary_(primary), onTap_(std::move(onTap)) {
    // 16 pixels on either side of the text, but never narrower than 60: text 20 wide gives 52 and
    // so 60, text 40 wide gives 72.
    setFixedSize(std::max(60, QFontMetrics(pixelFont(14)).horizontalAdvance(text_) + 32), 32);
    setEnabled(enabled);
    if (enabled) setCursor(Qt::PointingHandCursor);
    if (!enabled) {
      auto* faded = new QGraphicsOpacityEffect(this);
      faded->setOpacity(0.4);
      setGraphicsEffect(faded);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the one-pixel border on whole pixels, so it is not blurred or
    // cut off at the edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    QColor fill = primary_ ? kBlue : Qt::white;
    if (hovered_) fill = primary_ ? QColor(0x4E, 0x83, 0xFD) : kHover;
    painter.fillPath(path, fill);
    if (!primary_) {
      painter.setPen(QColor(0xD0, 0xD3, 0xD6));
      painter.drawPath(path);
    }
    painter.setFont(pixelFont(14));
    painter.setPen(primary_ ? Qt::white : kText);
    painter.drawText(rect(), Qt::AlignCenter, text_);
  }
  void enterEvent(QEnterEvent*) override {
    // A disabled button does not take the hover colour.
    hovered_ = isEnabled();
    update();
  }
  void leaveEvent(QEvent*) override {
    hovered_ = false;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // onTap_ is called without a check, so the constructor must be given a callable.
    if (isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
      onTap_();
  }

 private:
  QString text_;
  bool primary_;
  bool hovered_ = false;
  std::function<void()> onTap_;
};

// Paints its title itself, looking the text up at each paint.
class Header : public QWidget {
 public:
  explicit Header(QWidget* parent) : QWidget(parent) { setFixedHeight(RobotMenusSortPage::kHeaderHeight); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(pixelFont(16, QFont::Medium));
    painter.setPen(kText);
    painter.drawText(rect().adjusted(kPadding + 4, 0, -kPadding, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromStdString(textsOf(this).group_button_sort()));
  }
  // Pressing anywhere on the header moves the window.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) DesktopChannelManager::instance().startDragWindow();
  }
};

// The white panel with its shadow. The page is translucent and leaves kMargin free on each side,
// and the shadow is drawn in that space; the content layout must use the same margin to stay on
// the white part.
class Card : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(RobotMenusSortPage::kMargin, RobotMenusSortPage::kMargin,
                                                -RobotMenusSortPage::kMargin, -RobotMenusSortPage::kMargin);
    // Stacks faint rounded shapes from the widest to the narrowest. The layer for i = 2 reaches 2
    // pixels past the card on each side, sits 2 pixels lower and has a radius of 10. The layers
    // overlap, so the shadow grows darker towards the card.
    for (int i = RobotMenusSortPage::kMargin; i > 0; i -= 2) {
      QPainterPath shadow;
      shadow.addRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), 8 + i, 8 + i);
      painter.fillPath(shadow, QColor(0, 0, 0, 4));
    }
    QPainterPath path;
    path.addRoundedRect(card, 8, 8);
    painter.fillPath(path, Qt::white);
  }
};

// A picture above a grey line of text, centred in its column.
QWidget* placeholder(const QString& image, QSize size, const QString& text, QWidget* parent) {
  // The stretches above and below keep picture and text in the vertical middle. The image name is
  // given without its folder.
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->addStretch(1);
  auto* picture = new QLabel(box);
  picture->setPixmap(QPixmap::fromImage(renderImageFile(resolveImagePath(kImages + image), size * 2)));
  picture->setScaledContents(true);
  picture->setFixedSize(size);
  column->addWidget(picture, 0, Qt::AlignHCenter);
  auto* label = new QLabel(text, box);
  label->setFont(pixelFont(12));
  label->setStyleSheet(QStringLiteral("color: #8F959E"));
  label->setAlignment(Qt::AlignHCenter);
  label->setWordWrap(true);
  column->addWidget(label);
  column->addStretch(1);
  return box;
}

}  // namespace

// Builds one row for either column. A displayed row gets a remove and a drag icon and can be
// dragged; an undisplayed one gets just an add icon. The row keeps its index from the time it was
// built, which holds because each change of the lists builds new rows.
RobotMenusSortRow::RobotMenusSortRow(RobotMenusSortItem item, int index, bool visibleColumn,
                                     RobotMenusSortPage& page, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), index_(index), visibleColumn_(visibleColumn), page_(page) {
  setFixedHeight(kHeight);
  const S s = textsOf(&page);
  // The handlers hold a guarded page pointer and a copy of the item, never the row: by the time a
  // posted call runs, the row or the whole page may be gone.
  QPointer<RobotMenusSortPage> owner(&page);
  const RobotMenusSortItem copy = item_;
  if (visibleColumn_) {
    auto* remove = new HoverIcon(kImages + "robot_menus_sort_remove_n.svg", kImages + "robot_menus_sort_remove_h.svg",
                                 QSize(20, 20), this);
    remove->setObjectName(QStringLiteral("RobotMenusRemove"));
    // The lists are rebuilt by the change: leave this row's handler first.
    remove->onTap = [owner, copy] {
      engine::post([owner, copy] {
        if (owner) owner->model().removeItem(copy);
      });
    };
    // Lets a press on the remove icon drag the row as well; dragRelease then tells a drag from a
    // tap.
    remove->row = this;
    action_ = remove;
    auto* drag = new HoverIcon(kImages + "robot_menus_sort_drag_n.svg", kImages + "robot_menus_sort_drag_h.svg",
                               QSize(16, 16), this);
    drag->setObjectName(QStringLiteral("RobotMenusDrag"));
    const QString tip = QString::fromStdString(s.group_button_move());
    drag->onHover = [owner, drag, tip](bool in) {
      if (!owner) return;
      in ? owner->showTooltip(drag, tip) : owner->hideTooltip();
    };
    drag->row = this;
    dragIcon_ = drag;
  } else {
    auto* add = new HoverIcon(kImages + "robot_menus_sort_add_n.svg", kImages + "robot_menus_sort_add_h.svg",
                              QSize(20, 20), this);
    add->setObjectName(QStringLiteral("RobotMenusAdd"));
    // Goes through the page and not straight to the model, because the page also scrolls to the
    // new row.
    add->onTap = [owner, copy] {
      engine::post([owner, copy] {
        if (owner) owner->addRow(copy);
      });
    };
    action_ = add;
  }
}

void RobotMenusSortRow::paintEvent(QPaintEvent*) {
  // No background of its own, hovered or lifted: only the icons change.
  QPainter painter(this);
  // The icons are placed here because their positions depend on the row's width, which is not
  // final at construction. In a displayed row 300 wide, the remove icon is at 8, the drag icon at
  // 276, and the text runs from 36 to 268. Without a drag icon the text may run to 292.
  action_->move(8, (height() - action_->height()) / 2);
  int right = width() - 8;
  if (dragIcon_) {
    dragIcon_->move(width() - 8 - dragIcon_->width(), (height() - dragIcon_->height()) / 2);
    right = dragIcon_->x() - 8;
  }
  const int x = action_->x() + action_->width() + 8;
  const QFont font = pixelFont(13);
  painter.setFont(font);
  painter.setPen(kText);
  // A caption too long for the space between the icons is cut with an ellipsis at its end.
  painter.drawText(QRect(x, 0, right - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(font).elidedText(QString::fromStdString(item_.content), Qt::ElideRight, right - x));
}

void RobotMenusSortRow::mousePressEvent(QMouseEvent* event) { dragPress(*event); }

void RobotMenusSortRow::mouseMoveEvent(QMouseEvent* event) { dragMove(*event); }

void RobotMenusSortRow::mouseReleaseEvent(QMouseEvent* event) { dragRelease(*event); }

// Undisplayed rows never start a drag, so their releases fall through to the add icon's tap.
void RobotMenusSortRow::dragPress(const QMouseEvent& event) {
  if (visibleColumn_) drag_.press(*this, event);
}

void RobotMenusSortRow::dragMove(const QMouseEvent& event) { drag_.move(*this, event); }

// Returns true when the release ended a drag, which tells the icon not to run its tap. A press
// without a resulting drag position returns false, so a plain click on remove still works.
bool RobotMenusSortRow::dragRelease(const QMouseEvent& event) {
  if (event.button() != Qt::LeftButton || !drag_.pressed()) return false;
  const std::optional<int> centre = drag_.release(*this);
  if (!centre) return false;
  QPointer<RobotMenusSortPage> owner(&page_);
  // Copied out of the row, which may no longer exist when the posted call runs.
  const int index = index_;
  engine::post([owner, index, at = *centre] {
    if (owner) owner->dropRow(index, at);
  });
  return true;
}

// Route data with members of the wrong kind makes fromJson throw, and then no page is made.
RobotMenusSortPage::RobotMenusSortPage(const Json& data, QWidget* parent)
    : QWidget(parent), model_(RobotMenusSortViewModel::fromJson(data)) {
  setObjectName(QStringLiteral("RobotMenusSortPage"));
  // Lets the card's shadow and rounded corners blend with what lies behind the window.
  setAttribute(Qt::WA_TranslucentBackground);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  card_ = new Card(this);
  outer->addWidget(card_);
  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  column->setSpacing(0);
  header_ = new Header(card_);
  header_->setObjectName(QStringLiteral("RobotMenusHeader"));
  column->addWidget(header_);
  middle_ = new QWidget(card_);
  // A layout made with a widget as its parent installs itself there, so it is fetched later
  // through layout(). rebuild relies on it being a QHBoxLayout.
  new QHBoxLayout(middle_);
  middle_->layout()->setContentsMargins(0, 0, 0, 0);
  // The stretch of 1 gives the columns all the height that the fixed header and bottom bar leave.
  column->addWidget(middle_, 1);
  auto* bottom = new QWidget(card_);
  bottom->setObjectName(QStringLiteral("RobotMenusBottom"));
  bottom->setFixedHeight(kBottomHeight);
  new QHBoxLayout(bottom);
  bottom->layout()->setContentsMargins(kPadding, 0, kPadding, 0);
  column->addWidget(bottom);

  // A child of the page that is in no layout, so showTooltip can place it freely above the
  // columns.
  tip_ = new QLabel(this);
  tip_->setObjectName(QStringLiteral("RobotMenusTip"));
  tip_->setStyleSheet(QStringLiteral("background: rgba(31,35,41,0.9); color: white; border-radius: 4px;"
                                     " padding: 0 8px;"));
  tip_->setFont(pixelFont(12));
  tip_->setFixedHeight(28);
  tip_->hide();

  // The signal may be emitted while code that uses the current rows is still running, so the
  // rebuild waits for a posted call. The guarded pointer covers a page closed in between.
  connect(model_.get(), &RobotMenusSortViewModel::changed, this, [this] {
    QPointer<RobotMenusSortPage> self(this);
    engine::post([self] {
      if (self) self->rebuild();
    });
  });
  // The lists must be worked out before rebuild reads them, and the handler must be registered
  // before the data is requested, or the answer could find nobody listening. The page thus shows
  // the route's data at once and is redrawn when newer data arrives.
  model_->processOrgMenuData();
  model_->registerNativeNotify();
  model_->getRobotMenusDataFromServer();
  rebuild();
}

RobotMenusSortPage::~RobotMenusSortPage() = default;

// Builds the caption and the list, or its placeholder, for one side. It appends to the row vectors
// and sets info_ and visibleScroll_, so it counts on rebuild having cleared them first.
QWidget* RobotMenusSortPage::column(bool visibleColumn) {
  const S s = textsOf(this);
  auto* box = new QWidget(middle_);
  auto* rows = new QVBoxLayout(box);
  rows->setContentsMargins(kPadding, 8, kPadding, 8);
  rows->setSpacing(6);
  auto* captionRow = new QHBoxLayout();
  auto* caption = new QLabel(QString::fromStdString(visibleColumn ? s.group_button_visible()
                                                                  : s.group_button_invisible()),
                             box);
  caption->setFont(pixelFont(12));
  caption->setStyleSheet(QStringLiteral("color: #646A73"));
  captionRow->addWidget(caption);
  if (visibleColumn) {
    auto* info = new HoverIcon(kImages + "robot_menus_sort_tips_n.svg", kImages + "robot_menus_sort_tips_h.svg",
                               QSize(14, 14), box);
    info->setObjectName(QStringLiteral("RobotMenusInfo"));
    const QString tip = QString::fromStdString(s.group_button_count_limit());
    info->onHover = [this, info, tip](bool in) { in ? showTooltip(info, tip) : hideTooltip(); };
    info_ = info;
    captionRow->addWidget(info);
  }
  captionRow->addStretch(1);
  rows->addLayout(captionRow);

  const auto& list = visibleColumn ? model_->visibleList() : model_->invisibleList();
  auto& made = visibleColumn ? visibleRows_ : invisibleRows_;
  // An empty column gets no scroll area. For the displayed side visibleScroll_ then stays null,
  // which addRow checks.
  if (list.empty()) {
    const QString text = QString::fromStdString(visibleColumn ? s.group_button_add() : s.group_button_all_added());
    (visibleColumn ? leftPlaceholder_ : rightPlaceholder_) = text;
    rows->addWidget(placeholder(visibleColumn ? "robot_menus_sort_placeholder_left.svg"
                                              : "robot_menus_sort_placeholder_right.svg",
                                QSize(100, 100), text, box),
                    1);
    return box;
  }
  auto* scroll = new QScrollArea(box);
  scroll->setFrameShape(QFrame::NoFrame);
  QPalette white = scroll->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::Base, Qt::white);
  scroll->setPalette(white);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  auto* inner = new QWidget();
  inner->setObjectName(visibleColumn ? QStringLiteral("RobotMenusVisible") : QStringLiteral("RobotMenusInvisible"));
  // The rows are in no layout, so this minimum height is what makes the area scroll.
  inner->setMinimumHeight(static_cast<int>(list.size()) * RobotMenusSortRow::kHeight);
  for (size_t i = 0; i < list.size(); ++i) {
    auto* row = new RobotMenusSortRow(list[i], static_cast<int>(i), visibleColumn, *this, inner);
    // The width of 10 is provisional; the resize filter below replaces it with the real one.
    row->setGeometry(0, static_cast<int>(i) * RobotMenusSortRow::kHeight, 10, RobotMenusSortRow::kHeight);
    made.push_back(row);
  }
  // Rows are placed by hand (a dragged row moves freely); they follow the width.
  class Follow : public QObject {
   public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
      // Just the width follows; position and height stay, so a row that is being dragged is not
      // moved. Returning false lets the widget handle the event as usual.
      if (event->type() == QEvent::Resize) {
        auto* w = static_cast<QWidget*>(watched);
        for (QObject* child : w->children())
          if (auto* row = dynamic_cast<RobotMenusSortRow*>(child)) row->resize(w->width(), row->height());
      }
      return false;
    }
  };
  // Installed before setWidget, so the first resize made by the scroll area already reaches the
  // rows. The filter is a child of inner and is deleted with it.
  inner->installEventFilter(new Follow(inner));
  // The scroll area takes ownership of inner, which was made without a parent.
  scroll->setWidget(inner);
  rows->addWidget(scroll, 1);
  if (visibleColumn) visibleScroll_ = scroll;
  return box;
}

// Throws away the columns and bottom buttons and makes them anew from the model. It deletes rows
// and icons outright, so it must not be called from one of their handlers.
void RobotMenusSortPage::rebuild() {
  // The icon that showed the tip is about to be deleted and could no longer hide it on leaving.
  hideTooltip();
  QLayout* middle = middle_->layout();
  // takeAt hands over the layout item but does not delete its widget, so both are deleted here. An
  // item without a widget, such as a stretch, gives null, which delete accepts.
  while (QLayoutItem* item = middle->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // These point at widgets just deleted, so they are reset before anything can use them.
  visibleRows_.clear();
  invisibleRows_.clear();
  leftPlaceholder_.clear();
  rightPlaceholder_.clear();
  empty_ = nullptr;
  info_ = nullptr;
  visibleScroll_ = nullptr;
  const S s = textsOf(this);
  if (model_->isEmpty()) {
    empty_ = placeholder("robot_menus_sort_placeholder.svg", QSize(139, 142),
                         QString::fromStdString(s.group_button_none()), middle_);
    empty_->setObjectName(QStringLiteral("RobotMenusEmpty"));
    middle->addWidget(empty_);
  } else {
    middle->addWidget(column(true));
    auto* line = new QWidget(middle_);
    line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("background: #E5E6EB"));
    middle->addWidget(line);
    middle->addWidget(column(false));
    // Items 0 and 2 are the columns and item 1 is the line between them; equal stretches make the
    // columns share the width evenly.
    static_cast<QHBoxLayout*>(middle)->setStretch(0, 1);
    static_cast<QHBoxLayout*>(middle)->setStretch(2, 1);
  }

  // Found by the object name set in the constructor, so the two names must stay the same.
  QWidget* bottom = card_->findChild<QWidget*>(QStringLiteral("RobotMenusBottom"));
  QLayout* bar = bottom->layout();
  while (QLayoutItem* item = bar->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // Takes up the free space on the left and so pushes both buttons to the right.
  static_cast<QHBoxLayout*>(bar)->addStretch(1);
  RobotMenusSortViewModel* model = model_.get();
  cancel_ = new TextButton(QString::fromStdString(s.dialog_cancel()), false, true,
                           [model] { model->cancelAction(); }, bottom);
  cancel_->setObjectName(QStringLiteral("RobotMenusCancel"));
  // Disabled while there are no buttons to sort, as there is nothing to save then.
  confirm_ = new TextButton(QString::fromStdString(s.dialog_confirm()), true, !model_->isEmpty(),
                            [model] { model->confirmAction(); }, bottom);
  confirm_->setObjectName(QStringLiteral("RobotMenusConfirm"));
  bar->addWidget(cancel_);
  static_cast<QHBoxLayout*>(bar)->addSpacing(12);
  bar->addWidget(confirm_);
}

QString RobotMenusSortPage::visiblePlaceholder() const { return leftPlaceholder_; }
QString RobotMenusSortPage::invisiblePlaceholder() const { return rightPlaceholder_; }
// Gives an empty text while the tip is hidden, even though the label keeps its last words.
QString RobotMenusSortPage::tooltip() const { return tip_->isVisible() ? tip_->text() : QString(); }

// Places the tip 4 pixels to the right of the icon, centred on its height. The icon must be a
// descendant of this page for mapTo to work. For an icon 16 high and the tip's 28, the offset is 8
// - 14 = -6, so the tip starts 6 pixels above the icon.
void RobotMenusSortPage::showTooltip(QWidget* icon, const QString& text) {
  tip_->setText(text);
  tip_->adjustSize();
  const QPoint at = icon->mapTo(this, QPoint(icon->width() + 4, icon->height() / 2 - tip_->height() / 2));
  tip_->move(at);
  tip_->raise();
  tip_->show();
}

void RobotMenusSortPage::hideTooltip() { tip_->hide(); }

// Turns the position where a row was let go into a gap between rows and moves the row there.
void RobotMenusSortPage::dropRow(int oldIndex, int y) {
  const int rows = static_cast<int>(model_->visibleList().size());
  const int gap = RowDrag::gapFor(oldIndex, y, RobotMenusSortRow::kHeight, rows);
  // The index the row would have after the move. For row 1, gaps 1 and 2 both give 1, so nothing
  // changes and no rebuild is caused; gap 3 gives 2.
  const int newIndex = oldIndex < gap ? gap - 1 : gap;
  if (newIndex == oldIndex) return;
  // Passes the gap, not newIndex: changeListOrder makes the same correction itself, and doing it
  // twice would put the row one place too high.
  model_->changeListOrder(oldIndex, gap);
}

// The model emits changed before it calls back, so the rebuild is posted first and the scrolling
// after it. If the column is full, the callback does not run and nothing scrolls.
void RobotMenusSortPage::addRow(const RobotMenusSortItem& item) {
  QPointer<RobotMenusSortPage> self(this);
  model_->addItem(item, [self] {
    // After the next frame the list holds the new row: scroll to its end.
    engine::post([self] {
      // The page may have closed, or a later change may have left the column without a scroll
      // area.
      if (!self || !self->visibleScroll_) return;
      // The rows were rebuilt in the turn before; let the list take their height.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      // Read after the layout requests were delivered; before that, maximum() could still lack the
      // new row and the scroll would stop short of it.
      QScrollBar* bar = self->visibleScroll_->verticalScrollBar();
      self->scroll_.start(self, bar->value(), bar->maximum(), kScrollMs, QEasingCurve::OutCubic,
                          [bar = QPointer<QScrollBar>(bar)](double v) {
                            // Another rebuild can delete the scroll bar while the animation runs,
                            // so each step checks it.
                            if (bar) bar->setValue(static_cast<int>(v));
                          });
    });
  });
}

// Makes the page known to the router by name, so this has to run before the page is first opened.
// The route's arguments become the model's first data, and the caller owns the page returned.
void RobotMenusSortPage::registerPage() {
  DesktopSovikRouter::setPageBuilder("RobotMenusSortPage", [](const Json& arguments) {
    return std::unique_ptr<QWidget>(new RobotMenusSortPage(arguments));
  });
}
