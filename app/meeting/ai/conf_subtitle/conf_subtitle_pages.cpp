/*
 * Draws the captions in two forms: a single page of centred live lines and a multi page of history
 * rows with a pull header and a go-to-end button. Each page registers with the shared view model
 * when constructed and rebuilds on its notifications, reading the records anew each time. A
 * rebuild first updates the widgets, then sizes the content with fitContent, and then asks for a
 * scroll, since the scroll range comes from that size. Scrolls start from delayed scheduler calls
 * or the button and run through an AnimationController that moves the hidden scroll bar. Delayed
 * calls and model callbacks check a weak liveness token before touching the page.
 */
#include "app/meeting/ai/conf_subtitle/conf_subtitle_pages.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/meeting/ai/conf_subtitle/conf_subtitle_view_model.h"
#include "app/shell/controls/animation_controller.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/rotation_widget.h"
#include "platform/engine/scheduler.h"

namespace {

constexpr char kNameColour[] = "#8FB8FF";
constexpr int kFontSize = 14;
constexpr char kLoadingIcon[] = "images/smart_device/button_loading.svg";
constexpr char kBottomNormal[] = "images/meeting/smartrecord/conf_record_bottom_n.svg";
constexpr char kBottomDown[] = "images/meeting/smartrecord/conf_record_bottom_d.svg";
constexpr char kTagged[] = "images/meeting/subtitle/subtitle_tag.svg";
constexpr char kUntagged[] = "images/meeting/subtitle/subtitle_untag.svg";

// Names are measured and labels are drawn with this same font, so an elided name has the width it
// was cut to.
QFont captionFont() {
  QFont font = baseTextStyle(kFontSize).font;
  font.setPixelSize(kFontSize);
  return font;
}

// A caption line: 1.5 times the font size, in pixels. A percentage would
// take 1.5 of the font's own line spacing, much taller.
QString historyLine(const QString& inner) {
  // Integer arithmetic gives 14 * 3 / 2 = 21 px. `inner` is markup, so callers escape names and
  // speech first. It is substituted last, which leaves a "%1" inside a caption untouched.
  return QStringLiteral("<div style=\"line-height:%1px\">%2</div>").arg(kFontSize * 3 / 2).arg(inner);
}

// Takes and returns plain text; callers escape the result. Escaping before the cut could let the
// ellipsis split an entity such as "&amp;". The multi item's width limit holds for the single page
// too.
QString elidedName(const std::string& name) {
  return QFontMetricsF(captionFont())
      .elidedText(QString::fromStdString(name), Qt::ElideRight,
                  ConfSubtitleMultiItem::kNameMaxWidth);
}

// A null record or an unset text becomes one space, while a text that is set but empty stays
// empty.
QString shownText(const SmartRecordMessagePtr& m) {
  return m && m->asrText ? QString::fromStdString(*m->asrText) : QStringLiteral(" ");
}

std::optional<int64_t> speakerOf(const SmartRecordMessagePtr& m) {
  if (!m || !m->member) return std::nullopt;
  return m->member->uid;
}

// Bounces at both ends, as the live line settles on its newest words.
double bounceOut(double t) {
  // Each arc is a parabola that opens upward, so `peak` is its lowest value, reached at u = 0.
  // 7.5625 is 2.75 squared, which brings the first arc to exactly 1 at t = 1 / 2.75. For t = 0.5
  // the second arc applies: u is about -0.0455, giving 0.015625 + 0.75 = 0.765625.
  const auto arc = [](double u, double peak) { return 7.5625 * u * u + peak; };
  if (t < 1 / 2.75) return arc(t, 0);
  if (t < 2 / 2.75) return arc(t - 1.5 / 2.75, 0.75);
  if (t < 2.5 / 2.75) return arc(t - 2.25 / 2.75, 0.9375);
  return arc(t - 2.625 / 2.75, 0.984375);
}
// The first half is bounceOut reversed and halved, the second half is bounceOut itself, halved and
// raised. So t = 0.25 gives (1 - 0.765625) / 2 = 0.1171875 and t = 0.75 gives 0.8828125; the ends
// are exactly 0 and 1.
double bounceInOut(double t) {
  return t < 0.5 ? (1 - bounceOut(1 - 2 * t)) / 2 : (1 + bounceOut(2 * t - 1)) / 2;
}
double easeIn(double t) { return Curves::cubic(0.42, 0, 1, 1, t); }

// The format is fixed to rich text, so anything spoken or typed must be HTML-escaped before it is
// set; a bare "<" would be read as the start of a tag.
QLabel* captionLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(captionFont());
  label->setTextFormat(Qt::RichText);
  label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  return label;
}

// Wraps `content` in a scroll area of fixed size. The scroll area takes ownership of `content`,
// which is why the pages create it without a parent.
QScrollArea* bareList(QWidget* parent, QWidget* content, int width, int height) {
  auto* list = new QScrollArea(parent);
  list->setFrameShape(QFrame::NoFrame);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A bar that is switched off still keeps its range and value, and the pages read and drive the
  // scroll position through it.
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The list is as tall as its rows; with no scroll bars a resizable widget
  // would be squeezed to the list's height.
  list->setWidgetResizable(false);
  // The second selector goes through the viewport to the content widget, which QScrollArea would
  // otherwise fill with its own background.
  list->setStyleSheet(
      QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  list->setGeometry(0, 0, width, height);
  content->setAttribute(Qt::WA_TranslucentBackground);
  list->setWidget(content);
  list->viewport()->setAutoFillBackground(false);
  return list;
}

// The rows' own height at the list's width. A nested layout tells its
// parent of new rows only on a posted event, and a page not shown yet gets
// none before it is measured, so the inner layouts settle first.
void fitContent(QWidget* content, int width) {
  // Walking the list backwards reaches children before their parents, so each layout is settled by
  // the time the one around it asks for its size.
  const QList<QWidget*> inner = content->findChildren<QWidget*>();
  for (auto it = inner.rbegin(); it != inner.rend(); ++it)
    if (QLayout* nested = (*it)->layout()) nested->activate();
  QLayout* layout = content->layout();
  layout->activate();
  // Word-wrapped labels make the height depend on the width, so the plain size hint would be wrong
  // for them; it serves only when no item depends on width.
  const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                 : layout->totalSizeHint().height();
  content->resize(width, std::max(0, height));
}

// Widgets go through deleteLater because a rebuild may be running inside one of their own events.
// Until then they remain children of the parent, so they are hidden at once. Layout items, spacers
// included, are freed immediately, and pointers kept to them must be dropped by the caller.
void deleteChildrenOf(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

}  // namespace

// ---- single page ------------------------------------------------------------------------

ConfSubtitleSinglePage::ConfSubtitleSinglePage(std::shared_ptr<ConfSubtitleViewModel> viewModel,
                                               QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel)) {
  setObjectName(QStringLiteral("ConfSubtitleSinglePage"));
  setFixedSize(kWidth, kHeight);
  content_ = new QWidget();
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  list_ = bareList(this, content_, kWidth, kHeight);
  // The list shows the captions; the user does not scroll it.
  list_->setFocusPolicy(Qt::NoFocus);
  list_->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents);
  scroll_ = std::make_unique<AnimationController>(kScrollMs);
  // The end is read again on every frame, so lines added during the run are still reached. With
  // scrollFrom_ = 21, a maximum of 63 and the controller at 0.5, the bar goes to 21 + 42 * 0.5 =
  // 42.
  scroll_->addListener([this] {
    QScrollBar* bar = list_->verticalScrollBar();
    const double t = bounceInOut(scroll_->value());
    bar->setValue(static_cast<int>(std::lround(scrollFrom_ + (bar->maximum() - scrollFrom_) * t)));
  });
  // The listener is not removed when the page goes, and the model is shared and may live longer.
  // The callbacks therefore hold a weak token and do nothing once the page has released it.
  std::weak_ptr<bool> alive = alive_;
  viewModel_->addListener([this, alive] {
    if (alive.lock()) rebuild();
  });
  // A plain assignment, unlike addListener: the page constructed last holds this slot.
  viewModel_->onNameChanged = [this, alive] {
    if (alive.lock()) rebuild();
  };
  rebuild();
  // The first frame jumps to the end.
  engine::Scheduler::current().post([this, alive] {
    if (!alive.lock()) return;
    list_->verticalScrollBar()->setValue(list_->verticalScrollBar()->maximum());
  });
}

// The token is released before any member or child is destroyed, so a callback that arrives during
// destruction already finds the page gone.
ConfSubtitleSinglePage::~ConfSubtitleSinglePage() {
  *alive_ = false;
  alive_.reset();
}

// Reads the "plain" property because the label's own text is markup. Labels replaced by a rebuild
// are still children until the event loop deletes them, and isHidden leaves them out. It tests for
// an explicit hide, so the result is right even before the page itself is shown.
QStringList ConfSubtitleSinglePage::entryTexts() const {
  QStringList out;
  for (QLabel* label : content_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    if (!label->isHidden()) out.push_back(label->property("plain").toString());
  return out;
}

// Every label is made anew, which costs no user state here because these lines can be neither
// selected nor hovered.
void ConfSubtitleSinglePage::rebuild() {
  auto* column = static_cast<QVBoxLayout*>(content_->layout());
  deleteChildrenOf(column);
  for (const auto& record : viewModel_->realTimeList()) {
    auto* label = captionLabel(content_);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    const QString name = elidedName(viewModel_->getMemberName(speakerOf(record)));
    const QString text = shownText(record);
    // The three-argument form of arg fills all places in one pass, so a "%3" inside a speaker's
    // name is not taken for a placeholder.
    label->setText(historyLine(QStringLiteral("<span style=\"color:%1\">%2</span>：%3")
                                   .arg(kNameColour, name.toHtmlEscaped(), text.toHtmlEscaped())));
    label->setProperty("plain", name + QStringLiteral("：") + text);
    column->addWidget(label);
    // Shown now, not on the next turn, so that the list measures it.
    label->show();
  }
  fitContent(content_, kWidth);
  _scrollToBottom();
}

// Requests made while one is waiting are dropped, so a burst of captions leads to a single scroll,
// which covers them all because positions are read when the timer fires.
void ConfSubtitleSinglePage::_scrollToBottom() {
  if (_scrollPending) return;
  _scrollPending = true;
  std::weak_ptr<bool> alive = alive_;
  engine::Scheduler::current().singleShot(kScrollDelayMs, [this, alive] {
    if (!alive.lock()) return;
    // Cleared before the run starts, so a caption that arrives during the animation can schedule
    // the next one.
    _scrollPending = false;
    // Set before the controller is rewound: a frame at 0 then lands on the present position
    // instead of the start of the previous run.
    scrollFrom_ = list_->verticalScrollBar()->value();
    scroll_->setValue(0);
    scroll_->forward();
  });
}

// ---- multi item -------------------------------------------------------------------------

ConfSubtitleMultiItem::ConfSubtitleMultiItem(SmartRecordMessagePtr message,
                                             std::shared_ptr<ConfSubtitleViewModel> viewModel,
                                             QWidget* parent)
    : QWidget(parent), message_(std::move(message)), viewModel_(std::move(viewModel)) {
  setObjectName(QStringLiteral("ConfSubtitleMultiItem"));
  setAttribute(Qt::WA_Hover);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 2, 8, 2);
  row->setSpacing(0);
  row->setAlignment(Qt::AlignTop);
  build();
}

// The new record is kept even when nothing visible changed; the labels are rebuilt only on a
// different key, since rebuilding them would lose the user's text selection.
void ConfSubtitleMultiItem::setMessage(SmartRecordMessagePtr message) {
  message_ = std::move(message);
  if (shownKey() != shown_) build();
}

// What the row draws of its caption: the row is drawn anew only when it changes.
QString ConfSubtitleMultiItem::shownKey() const {
  // Flags that are unset count as false. Whatever build() draws from the record or the model has
  // to be part of this key, or a change to it would not reach the screen. Hover is left out
  // because placeMark handles it without a rebuild.
  const bool final = message_ && message_->endFlag == true;
  const bool opened = message_ && message_->recordOpened == true;
  const bool marked = viewModel_->isSelfTagged(message_ ? message_->textId : std::nullopt);
  // A final, opened, unmarked caption "hello" by Ann gives "Ann\nhello\n110". The arg calls bind
  // to the last literal alone, so percent signs in the name or the text are not substituted.
  return QString::fromStdString(viewModel_->getMemberName(speakerOf(message_))) +
         QStringLiteral("\n") + shownText(message_) +
         QStringLiteral("\n%1%2%3").arg(final).arg(opened).arg(marked);
}

// Replaces all parts of the row. The member pointers are cleared because the widgets are on their
// way out and the spacer is already freed; placeMark also takes a non-null mark_ to mean that the
// mark is in the row.
void ConfSubtitleMultiItem::build() {
  auto* row = static_cast<QHBoxLayout*>(layout());
  deleteChildrenOf(row);
  name_ = nullptr;
  text_ = nullptr;
  mark_ = nullptr;
  markGap_ = nullptr;
  shown_ = shownKey();
  const QString name = elidedName(viewModel_->getMemberName(speakerOf(message_)));
  name_ = captionLabel(this);
  name_->setText(historyLine(
      QStringLiteral("<span style=\"color:%1\">%2：</span>").arg(kNameColour, name.toHtmlEscaped())));
  name_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  row->addWidget(name_, 0, Qt::AlignTop);
  text_ = captionLabel(this);
  text_->setWordWrap(true);
  text_->setText(historyLine(shownText(message_).toHtmlEscaped()));
  text_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  const bool final = message_ && message_->endFlag == true;
  // A caption still being spoken is plain; a final one can be selected and copied.
  text_->setTextInteractionFlags(final ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
  text_->setContextMenuPolicy(final ? Qt::DefaultContextMenu : Qt::NoContextMenu);
  const bool marked = viewModel_->isSelfTagged(message_ ? message_->textId : std::nullopt);
  // A marked caption is only as wide as its words, so that the mark follows
  // them; a word-wrapped label's own size hint would wrap it much earlier.
  if (marked) {
    // Measured with the label's own font, margin and markup, so both agree on the width. Rounding
    // up and adding 1 keeps a fraction of a pixel from wrapping the last word: 120.3 becomes 122.
    // This is only a cap, so a caption longer than the row still wraps.
    QTextDocument measure;
    measure.setDefaultFont(text_->font());
    measure.setDocumentMargin(text_->margin());
    measure.setHtml(text_->text());
    text_->setMaximumWidth(static_cast<int>(std::ceil(measure.idealWidth())) + 1);
  }
  row->addWidget(text_, 1, Qt::AlignTop);
  // Takes what the capped text leaves, instead of the name.
  if (marked) row->addStretch(0);
  for (QWidget* part : {static_cast<QWidget*>(name_), static_cast<QWidget*>(text_)}) part->show();
  placeMark();
}

// Hover alone is not enough: the caption must be final and its record opened. Given both, an
// unmarked caption shows the mark only under the pointer, a marked one at all times.
bool ConfSubtitleMultiItem::showsMark() const {
  const bool final = message_ && message_->endFlag == true;
  const bool marked = viewModel_->isSelfTagged(message_ ? message_->textId : std::nullopt);
  return message_ && message_->recordOpened == true && final && (_isHover || marked);
}

// The mark comes and goes after the text; the texts stay, and with them what
// the user selected.
void ConfSubtitleMultiItem::placeMark() {
  auto* row = static_cast<QHBoxLayout*>(layout());
  const bool wanted = showsMark();
  // Only presence is compared here. The picture and the tap action are fixed when the mark is
  // created; tagging changes shownKey, so the next setMessage goes through build() and makes a new
  // mark.
  if (wanted == (mark_ != nullptr)) return;
  if (!wanted) {
    row->removeWidget(mark_);
    mark_->hide();
    mark_->deleteLater();
    mark_ = nullptr;
    // removeItem hands the spacer back without freeing it, hence the delete. A spacer is no
    // QObject and receives no events, so it need not wait as the mark does.
    row->removeItem(markGap_);
    delete markGap_;
    markGap_ = nullptr;
    return;
  }
  // message_ cannot be null here, since showsMark is true only with a record.
  const std::optional<int64_t> textId = message_->textId;
  const bool marked = viewModel_->isSelfTagged(textId);
  HoverTipImage button;
  button.normalImage = QString::fromLatin1(marked ? kTagged : kUntagged);
  button.width = kMarkSize;
  button.height = kMarkSize;
  // The button holds the model weakly, so a mark does not keep it alive; a tap after the model is
  // gone does nothing.
  std::weak_ptr<ConfSubtitleViewModel> model = viewModel_;
  button.onTap = [model, textId, marked](QRectF) {
    if (auto m = model.lock()) m->tagSubtitle(textId, !marked);
  };
  mark_ = button.createState(this);
  mark_->setObjectName(QStringLiteral("ConfSubtitleMark"));
  mark_->setFixedSize(kMarkSize, kMarkSize);
  // Right after the text, before the stretch of a marked row.
  const int at = row->indexOf(text_) + 1;
  // A marked row holds name 0, text 1 and stretch 2, so `at` is 2: the gap goes in at 2, the mark
  // at 3, and the stretch moves to 4.
  markGap_ = new QSpacerItem(4, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  row->insertSpacerItem(at, markGap_);
  row->insertWidget(at + 1, mark_, 0, Qt::AlignTop);
  mark_->show();
}

// build() leaves _isHover as it is, so a row rebuilt under the pointer gets its mark back through
// placeMark.
void ConfSubtitleMultiItem::setHover(bool hover) {
  if (hover == _isHover) return;
  _isHover = hover;
  placeMark();
  update();
}

void ConfSubtitleMultiItem::enterEvent(QEnterEvent*) { setHover(true); }
void ConfSubtitleMultiItem::leaveEvent(QEvent*) { setHover(false); }

// The highlight lies beneath the labels and shows through them because their backgrounds are
// transparent.
void ConfSubtitleMultiItem::paintEvent(QPaintEvent*) {
  if (!_isHover) return;
  QPainter p(this);
  p.fillRect(rect(), QColor(255, 255, 255, 26));
}

// ---- multi page -------------------------------------------------------------------------

ConfSubtitleMultiPage::ConfSubtitleMultiPage(std::shared_ptr<ConfSubtitleViewModel> viewModel,
                                             QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel)) {
  setObjectName(QStringLiteral("ConfSubtitleMultiPage"));
  setFixedSize(kWidth, kHeight);
  content_ = new QWidget();
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  pullHeader_ = new QWidget(content_);
  pullHeader_->setFixedHeight(kPullHeaderHeight);
  auto* spinner =
      RotationWidget{QString::fromLatin1(kLoadingIcon), 16, 16}.createState(pullHeader_);
  spinner->move((kWidth - 16) / 2, (kPullHeaderHeight - 16) / 2);
  pullHeader_->hide();
  column->addWidget(pullHeader_);
  // The rows have a holder of their own, so a row's index in rows_ equals its record's index,
  // whether or not the pull header is shown.
  auto* rowsHolder = new QWidget(content_);
  rows_ = new QVBoxLayout(rowsHolder);
  rows_->setContentsMargins(0, 4, 0, 4);
  rows_->setSpacing(0);
  column->addWidget(rowsHolder);
  column->addStretch(1);
  list_ = bareList(this, content_, kWidth, kHeight);
  // Wheel events arrive at the viewport, not at the page, so the page has to watch them there.
  list_->viewport()->installEventFilter(this);
  scroll_ = std::make_unique<AnimationController>(kScrollMs);
  // The target is fixed when the run starts, unlike the single page's, so growth during a run is
  // left to later scrolls.
  scroll_->addListener([this] {
    const double t = easeIn(scroll_->value());
    list_->verticalScrollBar()->setValue(
        static_cast<int>(std::lround(scrollFrom_ + (scrollTo_ - scrollFrom_) * t)));
  });
  QScrollBar* bar = list_->verticalScrollBar();
  // The user's scrolling (and the page's own) decides the button; a list
  // that grows under a reader at its end goes on following.
  connect(bar, &QScrollBar::valueChanged, this, [this] { _processGoButton(); });

  HoverTipImage go;
  go.normalImage = QString::fromLatin1(kBottomNormal);
  go.downImage = QString::fromLatin1(kBottomDown);
  go.width = 24;
  go.height = 24;
  go.onTap = [this](QRectF) { _scrollToBottom(); };
  goBottom_ = go.createState(this);
  goBottom_->setObjectName(QStringLiteral("ConfSubtitleGoBottom"));
  goBottom_->setFixedSize(24, 24);
  placeButton();

  std::weak_ptr<bool> alive = alive_;
  viewModel_->addListener([this, alive] {
    if (alive.lock()) rebuild();
  });
  viewModel_->onNameChanged = [this, alive] {
    if (alive.lock()) rebuild();
  };
  viewModel_->onLoadFinished = [this, alive] {
    if (alive.lock()) loadFinished();
  };
  rebuild();
  engine::Scheduler::current().singleShot(kStartScrollMs, [this, alive] {
    if (alive.lock()) _scrollToBottom();
  });
}

ConfSubtitleMultiPage::~ConfSubtitleMultiPage() {
  *alive_ = false;
  alive_.reset();
}

// Goes by the layout, not by the children: a row removed in rebuild leaves the layout at once,
// though the widget lives until the event loop deletes it.
std::vector<ConfSubtitleMultiItem*> ConfSubtitleMultiPage::items() const {
  std::vector<ConfSubtitleMultiItem*> out;
  for (int i = 0; i < rows_->count(); ++i)
    if (auto* item = dynamic_cast<ConfSubtitleMultiItem*>(rows_->itemAt(i)->widget()))
      out.push_back(item);
  return out;
}

void ConfSubtitleMultiPage::rebuild() {
  // As a list's rows do, the row at each place stays and shows that place's
  // caption, so its hover and the text selected in it outlive new captions.
  const auto& records = viewModel_->recordList();
  // Taken before rows are added, so its size marks where reuse ends. With 3 rows and 5 records,
  // rows 0 to 2 are reused and two are created; with 2 records, row 2 is removed.
  const std::vector<ConfSubtitleMultiItem*> shown = items();
  for (size_t i = 0; i < records.size(); ++i) {
    if (i < shown.size()) {
      shown[i]->setMessage(records[i]);
      continue;
    }
    auto* item = new ConfSubtitleMultiItem(records[i], viewModel_, rows_->parentWidget());
    rows_->addWidget(item);
    item->show();
  }
  for (size_t i = records.size(); i < shown.size(); ++i) {
    rows_->removeWidget(shown[i]);
    shown[i]->hide();
    shown[i]->deleteLater();
  }
  goBottom_->setVisible(viewModel_->showGoBotton());
  goBottom_->raise();
  fitContent(content_, kWidth);
  // The flag is read again after fitContent, because shrinking content can move the bar's value
  // and so run _processGoButton. A reader who has scrolled up is left in place.
  if (!viewModel_->showGoBotton()) _scrollToBottomForAuto();
}

// The header must be visible before the content is measured, or its height would be missing. The
// load comes last, so that even one finishing immediately finds pulling_ set.
void ConfSubtitleMultiPage::pullToLoad() {
  if (pulling_) return;
  pulling_ = true;
  pullHeader_->show();
  fitContent(content_, kWidth);
  list_->verticalScrollBar()->setValue(0);
  viewModel_->loadMoreSubtitleList();
}

// Loads that this page did not start with a pull are ignored. pulling_ stays set through the
// delay, so turning the wheel again meanwhile starts no second load.
void ConfSubtitleMultiPage::loadFinished() {
  if (!pulling_) return;
  std::weak_ptr<bool> alive = alive_;
  // The header's completion phase before it folds away.
  engine::Scheduler::current().singleShot(kPullCompleteMs, [this, alive] {
    if (!alive.lock()) return;
    pulling_ = false;
    pullHeader_->hide();
    fitContent(content_, kWidth);
  });
}

// Connected to the bar's value and not to its range, so new captions alone do not turn the button
// on. Both limits are strict: a position exactly kGoButtonDistance from the end still counts as
// being at the end.
void ConfSubtitleMultiPage::_processGoButton() {
  const QScrollBar* bar = list_->verticalScrollBar();
  viewModel_->setShowGoBotton(bar->maximum() > kGoButtonMinExtent &&
                              bar->maximum() - bar->value() > kGoButtonDistance);
}

void ConfSubtitleMultiPage::_scrollToBottomForAuto() {
  if (_autoScrollPending) return;
  _autoScrollPending = true;
  std::weak_ptr<bool> alive = alive_;
  engine::Scheduler::current().singleShot(kAutoScrollDelayMs, [this, alive] {
    if (!alive.lock()) return;
    _autoScrollPending = false;
    // Checked a second time because the reader may have scrolled up during the delay.
    if (!viewModel_->showGoBotton()) animateToEnd();
  });
}

void ConfSubtitleMultiPage::animateToEnd() {
  scrollFrom_ = list_->verticalScrollBar()->value();
  scrollTo_ = list_->verticalScrollBar()->maximum();
  scroll_->setValue(0);
  scroll_->forward();
}

// Goes to the end whatever the flag says, for the button and for the first scroll after
// construction. As the bar nears the end, _processGoButton turns the flag off and automatic
// following resumes.
void ConfSubtitleMultiPage::_scrollToBottom() {
  animateToEnd();
  std::weak_ptr<bool> alive = alive_;
  // The list may have grown while it scrolled.
  engine::Scheduler::current().singleShot(kJumpAfterMs, [this, alive] {
    if (!alive.lock()) return;
    QScrollBar* bar = list_->verticalScrollBar();
    if (bar->value() < bar->maximum()) bar->setValue(bar->maximum());
  });
}

// A turn of the wheel upward with the list already at its top starts a load. A list too short to
// scroll is at its top too, so it can load as well. The event is not consumed, and the list
// handles it as usual.
bool ConfSubtitleMultiPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::Wheel) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->angleDelta().y() > 0 &&
        list_->verticalScrollBar()->value() == list_->verticalScrollBar()->minimum())
      pullToLoad();
  }
  return QWidget::eventFilter(watched, event);
}

void ConfSubtitleMultiPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeButton();
}

// Keeps the 24 px button 8 px from the right and bottom edges: a width of 400 would give x = 368.
// The check covers a resize that comes before the button exists.
void ConfSubtitleMultiPage::placeButton() {
  if (goBottom_) goBottom_->move(width() - 8 - 24, height() - 8 - 24);
}
