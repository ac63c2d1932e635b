/*
 * Shows the videos about to be sent as a card with a title, a scrolling list and a bottom bar, and
 * sizes the window round it. VideoViewModel holds the state: clicks go to the model, whose changed
 * signal refreshes the bottom bar and the fade band, while the rows are rebuilt by removeRow().
 * MeasureSize reports the card's size to fitWindow(), so the rows must be in place before a
 * measurement. Rebuilding deletes widgets at once, so a click that leads to one is posted and runs
 * after the clicked widget's handler has returned.
 */
#include "app/im/panels/video_list_page.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "app/im/panels/file_helper.h"
#include "app/im/panels/interface_language.h"
#include "app/l10n/localization_scope.h"
#include "app/l10n/s.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/image_source.h"
#include "app/shell/controls/measure_size.h"
#include "app/shell/controls/thin_scroll_bar.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "app/shell/window_fitting.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/engine/window_input.h"

using Json = nlohmann::ordered_json;

namespace {

const QColor kText(0x1F, 0x23, 0x29);
const QColor kGrey(0x86, 0x90, 0x9C);
const QColor kRed(0xF5, 0x4A, 0x45);
constexpr int kPadding = 20;
constexpr int kThumb = 56;
constexpr int kTypeIcon = 40;
constexpr int kDelete = 24;
constexpr int kTip = 12;
constexpr int kCheck = 14;
constexpr int kRadius = 8;
constexpr int kButtonWidth = 60;
constexpr int kButtonHeight = 28;
constexpr int kBottomBarHeight = 60;
constexpr int kScrollBarWidth = 6;
constexpr int kShadowBlur = 8;
constexpr int kShadowOffset = 2;
// Each shadow ring gets kShadowAlpha / kShadowBlur in whole numbers, here 40 / 8 = 5. A blur above
// the alpha would give 0 and no shadow.
constexpr int kShadowAlpha = 40;
const QString kImages = QStringLiteral("images/video_list/");

QFont pixelFont(int px, int weight = QFont::Normal) {
  QFont f;
  f.setPixelSize(px);
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

// Rendered at twice the drawn size to stay sharp on dense screens: a 24 by 16 asset becomes 48 by
// 32 pixels.
void drawAsset(QPainter& painter, const QRectF& where, const QString& name) {
  painter.drawImage(where,
                    renderImageFile(resolveImagePath(kImages + name), (where.size() * 2).toSize()));
}

class Card : public QWidget {
 public:
  using QWidget::QWidget;
  // The wrapper that measures the card sizes itself to this hint.
  QSize sizeHint() const override {
    return QSize(VideoListPage::kCardWidth, QWidget::sizeHint().height());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(path, Qt::white);
  }
};

// The card's shadow, a soft dark edge round it (drawn under the card, as far
// as the window around the card leaves room for it).
void paintCardShadow(QPainter& painter, const QRectF& card) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // The rings are filled shapes that overlap, so the tint adds up towards the card and thins out
  // to one layer at the rim. The offset shifts them down: the widest reaches 6 pixels above the
  // card and 10 below.
  for (int i = kShadowBlur; i >= 1; --i) {
    QPainterPath ring;
    ring.addRoundedRect(card.adjusted(-i, -i + kShadowOffset, i, i + kShadowOffset), kRadius + i,
                        kRadius + i);
    painter.fillPath(ring, QColor(0, 0, 0, kShadowAlpha / kShadowBlur));
  }
}

class TitleBar : public QWidget {
 public:
  TitleBar(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setFixedHeight(VideoListPage::kTitleHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QFont f = pixelFont(14, QFont::Medium);
    painter.setFont(f);
    painter.setPen(kText);
    const QRect area = rect().adjusted(kPadding, 0, -kPadding, 0);
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(f).elidedText(text_, Qt::ElideRight, area.width()));
  }

 private:
  QString text_;
};

// Fades the last rows into the card while more of the list lies below.
class FadeBand : public QWidget {
 public:
  explicit FadeBand(QWidget* parent) : QWidget(parent) {
    // Lets clicks through to the rows under the band.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QLinearGradient fade(0, 0, 0, height());
    fade.setColorAt(0, QColor(255, 255, 255, 0));
    fade.setColorAt(1, Qt::white);
    painter.fillRect(rect(), fade);
  }
};

// The caption of the check box; a click toggles the choice like the box.
class ClickText : public QWidget {
 public:
  ClickText(QString text, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), text_(std::move(text)), onTap_(std::move(onTap)) {
    const QFont f = pixelFont(12);
    setFixedSize(QFontMetrics(f).horizontalAdvance(text_) + 2, kButtonHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(pixelFont(12));
    painter.setPen(kText);
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text_);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (rect().contains(event->position().toPoint())) onTap_();
  }

 private:
  QString text_;
  std::function<void()> onTap_;
};

}  // namespace

VideoRow::VideoRow(const VideoItem& item, int index, bool deletable, VideoListPage& page,
                   QWidget* parent)
    : QWidget(parent), item_(item), tooLarge_(page.model().tooLarge(item)) {
  setFixedHeight(kHeight);
  // Looked up from the page, because the box that holds the rows has no parent yet. When nothing
  // is found, a default S is used.
  const S s = S::maybeOf(&page).value_or(S());
  // The limit message takes the duration's place, and paintEvent() tells the two cases apart by
  // limit_ being empty. A duration of 0 leaves both texts empty.
  if (tooLarge_)
    limit_ = QString::fromStdString(
        videoLimitMessage(s, page.model().largeFileSize(), page.model().chatType()));
  else if (item_.duration > 0)
    duration_ = QString::fromStdString(item_.formatDuration());
  if (!item_.imagePath.empty())
    thumbnail_ =
        renderImageFile(QString::fromStdString(item_.imagePath), QSize(kThumb * 2, kThumb * 2));

  // The button and its gap take 24 + 8 = 32 pixels. The name below gets the card's width less 120
  // for paddings, thumbnail and gaps, and less these 32 when the button is there.
  const int deleteRoom = deletable ? kDelete + 8 : 0;
  TextStyle style;
  style.font = pixelFont(14);
  style.color = tooLarge_ ? QColor(kText.red(), kText.green(), kText.blue(), 102) : kText;
  QWidget* name =
      HoverTipText{nameText(), QString::fromStdString(item_.getFileName()), style}.build(this);
  name->setObjectName(QStringLiteral("VideoRowName"));
  name->setGeometry(kThumb + 12, 6,
                    VideoListPage::kCardWidth - 2 * kPadding - 12 - kThumb - 12 - deleteRoom, 22);

  if (deletable) {
    HoverTipImage button;
    button.normalImage = kImages + "video_list_delete.svg";
    button.hoverImage = kImages + "video_list_delete_d.svg";
    button.downImage = kImages + "video_list_delete_d.svg";
    button.tips = QString::fromStdString(s.delete_());
    button.width = kDelete;
    button.height = kDelete;
    QPointer<VideoListPage> owner(&page);
    button.onTap = [owner, index](QRectF) {
      // The page rebuilds its rows when the model changes: leave this row's
      // handler before that happens.
      engine::post([owner, index] {
        if (owner) owner->removeRow(index);
      });
    };
    delete_ = button.createState(this);
    delete_->setObjectName(QStringLiteral("VideoRowDelete"));
  }
}

QString VideoRow::nameText() const { return QString::fromStdString(item_.formatFileName()); }

QString VideoRow::sizeText() const { return QString::fromStdString(item_.formatFileSize()); }

void VideoRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF square(0, 0, kThumb, kThumb);
  // A null thumbnail falls back to the file type's icon, centred with (56 - 40) / 2 = 8 pixels
  // round it.
  if (!thumbnail_.isNull()) {
    painter.save();
    // BoxFit::cover fills the square and may run over it, so the clip cuts the rest; save and
    // restore keep the clip off the text below.
    painter.setClipRect(square);
    drawFitted(painter, thumbnail_, square, BoxFit::cover);
    drawAsset(painter, QRectF(0, kThumb - 16, 24, 16), QStringLiteral("video_thumbnail_mask.svg"));
    painter.restore();
  } else {
    const QString icon = QString::fromStdString(FileHelper::getFileImage(item_.filePath));
    const QRectF where((kThumb - kTypeIcon) / 2.0, (kThumb - kTypeIcon) / 2.0, kTypeIcon,
                       kTypeIcon);
    painter.drawImage(where,
                      renderImageFile(resolveImagePath(icon), QSize(kTypeIcon * 2, kTypeIcon * 2)));
  }
  // Placed while painting, since the row's final width comes from the layout.
  if (delete_) delete_->move(width() - kDelete, (height() - kDelete) / 2);

  // The line below the name: size, separator, then the duration or the warning.
  const QFont small = pixelFont(12);
  const QFontMetrics metrics(small);
  painter.setFont(small);
  // x moves right as the parts are drawn: 68 for the size text, then 6 pixels of gap, the 1-pixel
  // separator with 6 more, and for a warning its 12-pixel icon with 4.
  int x = kThumb + 12;
  const int lineTop = 32;
  const int lineHeight = 18;
  painter.setPen(tooLarge_ ? kRed : kGrey);
  const QString size = sizeText();
  painter.drawText(QRect(x, lineTop, metrics.horizontalAdvance(size) + 1, lineHeight),
                   Qt::AlignVCenter | Qt::AlignLeft, size);
  x += metrics.horizontalAdvance(size) + 6;
  drawAsset(painter, QRectF(x, lineTop + 4, 1, 10), QStringLiteral("video_tip_spacer.svg"));
  x += 7;
  if (!limit_.isEmpty()) {
    drawAsset(painter, QRectF(x, lineTop + (lineHeight - kTip) / 2.0, kTip, kTip),
              QStringLiteral("video_large_tip.svg"));
    x += kTip + 4;
    painter.setPen(kRed);
    const int room = width() - x - (delete_ ? kDelete + 8 : 0);
    painter.drawText(QRect(x, lineTop, room, lineHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(limit_, Qt::ElideRight, room));
  } else {
    painter.setPen(kGrey);
    painter.drawText(QRect(x, lineTop, width() - x, lineHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     duration_);
  }
}

VideoListPage::VideoListPage(const Json& data, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("VideoListPage"));
  // The model is loaded first because the title, rows and check box read it. Its changed signal is
  // connected further down, so loading triggers no rebuild.
  model_.initData(data);
  shownChecked_ = model_.isChecked();

  card_ = new Card();
  card_->setObjectName(QStringLiteral("VideoListCard"));
  card_->setFixedWidth(kCardWidth);
  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  titleBar_ = new TitleBar(title(), card_);
  column->addWidget(titleBar_);

  list_ = new QScrollArea(card_);
  list_->setObjectName(QStringLiteral("VideoList"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Always shown, as a thin handle.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list_->verticalScrollBar()->setStyleSheet(thinScrollBarStyle(kScrollBarWidth, darkHandle()));
  list_->setWidgetResizable(true);
  QPalette white = list_->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::Base, Qt::white);
  list_->setPalette(white);
  column->addWidget(list_);
  // A child of the viewport and not of the rows' box, so it stays in place while the rows scroll
  // and survives rebuildList().
  band_ = new FadeBand(list_->viewport());
  band_->setObjectName(QStringLiteral("VideoListFadeBand"));
  band_->hide();

  bottomBar_ = new QWidget(card_);
  bottomBar_->setFixedHeight(kBottomBarHeight);
  auto* bottomRow = new QHBoxLayout(bottomBar_);
  bottomRow->setContentsMargins(kPadding, 0, kPadding, 0);
  bottomRow->setSpacing(0);
  column->addWidget(bottomBar_);

  QScrollBar* bar = list_->verticalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this, [this] { onScroll(); });
  // Adding or removing rows can change the range while the value stays put, and the bottom has to
  // be judged again then.
  connect(bar, &QScrollBar::rangeChanged, this, [this] { onScroll(); });
  connect(&model_, &VideoViewModel::changed, this, [this] {
    // The bar is rebuilt just when the check state flips; other changes need the band alone, and a
    // rebuild would replace the buttons under the pointer.
    if (model_.isChecked() != shownChecked_) {
      shownChecked_ = model_.isChecked();
      rebuildBottomBar();
    }
    updateBand();
  });

  // Both run before measure_ is created, so the first measurement sees the full card;
  // rebuildList() skips its own measuring until then.
  rebuildList();
  rebuildBottomBar();
  measure_ = new MeasureSize(
      card_, [this](const QSize& size) { fitWindow(size); }, false, this);
  measure_->move(0, 0);
  measure_->adjustSize();
  setProperty(engine::kLayoutPendingProperty, true);

  // Posted so that the ready message goes out after the constructor has returned, and sent even if
  // the page is gone by then. The page itself is needed just for onScroll().
  QPointer<VideoListPage> self(this);
  engine::post([self] {
    engine::detach(DesktopChannelManager::instance().sendPageReady());
    if (self) self->onScroll();
  });
}

VideoListPage::~VideoListPage() = default;

void VideoListPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintCardShadow(painter, QRectF(card_->mapTo(this, QPoint(0, 0)), card_->size()));
}

QString VideoListPage::title() const {
  const S s = S::maybeOf(this).value_or(S());
  return QString::fromStdString(s.video_list_send_to(model_.displayName()));
}

// isHidden() gives the band's own state; isVisible() would be false as long as the window is not
// shown.
bool VideoListPage::bandShown() const { return !band_->isHidden(); }

void VideoListPage::rebuildList() {
  for (VideoRow* row : rows_) row->deleteLater();
  rows_.clear();
  // Deletes the old box with its rows at once; on the first call takeWidget() returns null and
  // nothing happens. rows_ is emptied before, as its pointers end here.
  delete list_->takeWidget();
  rowsBox_ = new QWidget();
  rowsBox_->setAutoFillBackground(false);
  auto* rowsColumn = new QVBoxLayout(rowsBox_);
  rowsColumn->setContentsMargins(kPadding, 0, 8, 0);
  rowsColumn->setSpacing(kRowSpacing);
  const auto& items = model_.items();
  // The last video cannot be removed: with one item left the row comes without a delete button.
  const bool deletable = items.size() > 1;
  for (size_t i = 0; i < items.size(); ++i) {
    auto* row = new VideoRow(items[i], static_cast<int>(i), deletable, *this, rowsBox_);
    rowsColumn->addWidget(row);
    rows_.push_back(row);
  }
  const int count = static_cast<int>(items.size());
  // n rows have n - 1 gaps, so three rows take 3 * kHeight + 2 * kRowSpacing. An empty list is set
  // to 0, as the formula would count a gap of minus one.
  const int content = count == 0 ? 0 : count * VideoRow::kHeight + (count - 1) * kRowSpacing;
  list_->setWidget(rowsBox_);
  list_->setFixedHeight(std::min(content, kListMaxHeight));
  updateBand();
  if (measure_) {
    // The card goes first, because the wrapper takes its size from the card's hint. A shorter list
    // reaches fitWindow() this way.
    card_->adjustSize();
    measure_->adjustSize();
  }
}

void VideoListPage::rebuildBottomBar() {
  QLayout* row = bottomBar_->layout();
  // A layout item does not own its widget, so both are deleted. Spacings have no widget, and
  // deleting null does nothing.
  while (QLayoutItem* item = row->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const S s = S::maybeOf(this).value_or(S());
  const bool checked = model_.isChecked();
  QPointer<VideoListPage> self(this);
  auto toggle = [self] {
    // The bar is rebuilt by the change: leave the click's handler first.
    engine::post([self] {
      if (!self) return;
      // The state is read when the posted call runs, so two quick clicks toggle twice. Turning the
      // box on is reported, turning it off is not.
      const bool turnedOn = !self->model_.isChecked();
      self->model_.setChecked(turnedOn);
      if (turnedOn) VideoViewModel::reportClick("3");
    });
  };

  HoverImageButton box;
  box.normalImage = kImages + (checked ? "video_origin_select.svg" : "video_origin_unselect.svg");
  box.hoverImage = kImages + (checked ? "video_origin_h.svg" : "video_compress_h.svg");
  box.downImage = box.hoverImage;
  box.size = QSizeF(kCheck, kCheck);
  box.onTap = toggle;
  checkBox_ = box.createState(bottomBar_);
  checkBox_->setObjectName(QStringLiteral("VideoOriginCheck"));
  checkBox_->setFixedSize(kCheck, kCheck);
  checkBox_->setProperty("checked", checked);
  // Valid because the constructor gives bottomBar_ a QHBoxLayout; another layout type there would
  // break this cast.
  auto* bottom = static_cast<QHBoxLayout*>(row);
  bottom->addWidget(checkBox_, 0, Qt::AlignVCenter);
  bottom->addSpacing(6);
  checkText_ = new ClickText(QString::fromStdString(s.origin_video()), toggle, bottomBar_);
  checkText_->setObjectName(QStringLiteral("VideoOriginText"));
  bottom->addWidget(checkText_, 0, Qt::AlignVCenter);
  bottom->addStretch(1);

  const QString suffix =
      isEnglishInterface(this) ? QStringLiteral("_en.svg") : QStringLiteral(".svg");
  auto button = [&](const char* stem, std::function<void()> onTap) {
    HoverImageButton b;
    b.normalImage = kImages + stem + "_n" + suffix;
    b.hoverImage = kImages + stem + "_h" + suffix;
    b.downImage = kImages + stem + "_d" + suffix;
    b.size = QSizeF(kButtonWidth, kButtonHeight);
    b.onTap = std::move(onTap);
    QWidget* made = b.createState(bottomBar_);
    made->setFixedSize(kButtonWidth, kButtonHeight);
    return made;
  };
  cancel_ = button("video_cancel", [self] {
    if (!self) return;
    self->model_.onClickCancel();
    VideoViewModel::reportClick("2");
  });
  cancel_->setObjectName(QStringLiteral("VideoCancel"));
  send_ = button("video_send", [self] {
    if (!self) return;
    self->model_.onClickSend();
    VideoViewModel::reportClick("1");
  });
  send_->setObjectName(QStringLiteral("VideoSend"));
  bottom->addWidget(cancel_, 0, Qt::AlignVCenter);
  bottom->addSpacing(10);
  bottom->addWidget(send_, 0, Qt::AlignVCenter);
}

void VideoListPage::removeRow(int index) {
  const size_t before = model_.items().size();
  model_.removeVideo(index);
  // An unchanged count means the model removed nothing, so nothing is reported or rebuilt. The
  // rows are rebuilt here because the changed handler leaves them alone.
  if (model_.items().size() == before) return;
  VideoViewModel::reportClick("4");
  rebuildList();
}

void VideoListPage::updateBand() {
  const bool show =
      !model_.isAtBottom() && static_cast<int>(model_.items().size()) >= kBandFromCount;
  if (show) {
    const QWidget* viewport = list_->viewport();
    band_->setGeometry(0, viewport->height() - kBandHeight, viewport->width(), kBandHeight);
    // A new rowsBox_ joins the viewport after the band and would cover it without this.
    band_->raise();
  }
  band_->setVisible(show);
}

void VideoListPage::onScroll() {
  updateBand();
  const QScrollBar* bar = list_->verticalScrollBar();
  const int position = bar->value();
  // Between the ends the model is told at once. A list that fits has minimum and maximum both 0,
  // so it counts as at the bottom; the top of a longer list goes the delayed way with false.
  if (position != bar->minimum() && position != bar->maximum()) {
    model_.setAtBottom(false);
    return;
  }
  // At an end, the value lands a little later, whatever the position is by then.
  const bool atBottom = position == bar->maximum();
  QPointer<VideoListPage> self(this);
  engine::Scheduler::current().singleShot(kBottomDelayMs, [self, atBottom] {
    if (self) self->model_.setAtBottom(atBottom);
  });
}

void VideoListPage::fitWindow(const QSize& size) {
  // 0 means not fitted yet. The height alone is compared since the card's width is fixed, and an
  // empty size is left out without being remembered, so the next real one still counts.
  if (lastHeight_ != 0 && lastHeight_ == size.height()) return;
  if (size.height() == 0 || size.width() == 0) return;
  lastHeight_ = size.height();
  fitWindowToContent(this, size, WindowFitting{false, kPageName, kLogTag});
}

void VideoListPage::registerPage() {
  DesktopSovikRouter::setPageBuilder("VideoListPage", [](const Json& arguments) {
    return std::unique_ptr<QWidget>(new VideoListPage(arguments));
  });
}
