/*
 * Draws the two AI-minutes float pages and registers them with the float-page routes. An opener's
 * argument map becomes a ConfAigcPopParam, and each page parses its jsonContent once, in its
 * constructor, so malformed content stops the page from being built. Painting then works from the
 * stored records and derives texts and rectangles afresh each time, so paint and hit tests share
 * the same geometry. The detail page tracks the pointer through enter, leave and move events:
 * entering makes it the current float page, leaving closes it, and a tap on its link calls the
 * opener back. The list page builds one row per group and scrolls itself to the end.
 */
#include "app/meeting/ai/conf_aigc/conf_aigc_popup_view.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>
#include <map>

#include "app/im/panels/global_floating_panel_routes.h"
#include "app/l10n/s.h"
#include "app/meeting/ai/conf_aigc/conf_popup_more_item.h"
#include "app/meeting/ai/conf_aigc/zelk_person_avatar.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/model/data/model_errors.h"
#include "app/shell/controls/animation_controller.h"
#include "app/shell/controls/first_frame_image.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// Margin, header and gap stack up to the top of the body: 12 + 18 + 7 = 37. paintBody and
// bodyTextRect both compute that sum and have to agree.
constexpr double kMargin = 12;
constexpr double kHeaderHeight = 18;
constexpr double kRowGap = 7;
constexpr double kDetailWidth = 50;
// The constructor gives the same 92 by 57 to FirstFrameImage as plain numbers, so a change here
// has to be made there too.
constexpr double kThumbWidth = 92;
constexpr double kThumbHeight = 57;
constexpr double kThumbGap = 5;
// 18.2 for each line, so a full body of three lines is 54.6 high. bodyTextRect and paintLines both
// use it, which keeps the reserved height equal to the painted one.
constexpr double kBodyLineHeight = 13 * 1.4;
const QColor kPanel(0x2B, 0x2E, 0x3B);
const QColor kBorder(255, 255, 255, 31);

QString aigc(const char* name) { return QString("images/meeting/aigc/") + name; }
// A missing value and an empty one both come out as an empty string, so callers test only
// isEmpty().
QString text(const std::optional<std::string>& value) {
  return QString::fromStdString(value.value_or(""));
}

// Content that is no JSON map, or an item of the wrong shape, fails the
// page's set-up: the error reaches the engine's report.
AigcContentPtr itemFrom(const std::string& jsonContent) {
  return ConfAigcPopup::itemFromJsonText(jsonContent);
}

// The map is built on the first call and shared afterwards. _getPath compares find() from one call
// with end() from another, which is valid only because both calls return this same object.
const std::map<std::string, const char*>& iconByType() {
  static const std::map<std::string, const char*> icons{
      {"topic", "images/meeting/aigc/conf_discuss_popup.svg"},
      {"qa", "images/meeting/aigc/conf_discuss_popup.svg"},
      {"todo", "images/meeting/aigc/conf_at_popup.svg"},
      {"point", ZelkPersonAvatar::kDefaultHead},
      {"lum_share", "images/meeting/aigc/conf_share_popup.svg"},
      {"screen_share", "images/meeting/aigc/conf_share_popup.svg"},
      {"upvote", "images/meeting/aigc/conf_upvote_popup.svg"},
      {"flag", "images/meeting/aigc/conf_flag_popup.svg"},
      {"screenShot", "images/meeting/aigc/conf_clip_image.png"},
      {"midwaySummary", "images/meeting/aigc/conf_aigcbar_heart.png"},
  };
  return icons;
}

std::string labelByType(const std::string& type) {
  const S s;
  if (type == "topic") return s.conf_aigc_agenda();
  if (type == "qa") return s.conf_interview();
  if (type == "lum_share" || type == "screen_share") return s.conf_toolbar_share();
  if (type == "upvote") return s.conf_smart_record_subtitle_like();
  if (type == "flag") return s.conf_smart_record_subtitle_mark();
  if (type == "screenShot") return s.conf_aigc_screenShot();
  if (type == "midwaySummary") return s.conf_aigc_join_welcome();
  return {};
}

QFont pixelFont(const QFont& base, int size, QFont::Weight weight) {
  QFont font = base;
  font.setPixelSize(size);
  font.setWeight(weight);
  return font;
}

// lineCount and paintLines both wrap through this function, so they break a text at the same
// places. A word wider than the line is split inside instead of running past the edge.
void wrapAnywhere(QTextLayout& layout) {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
}

// How many lines, up to `maxLines`, the body takes at `width`.
int lineCount(const QString& body, const QFont& font, double width, int maxLines) {
  QString text = body;
  // QTextLayout does not break at '\n'; it does at the Unicode line separator. Without the
  // replacement a text with line breaks would be laid out as one running paragraph.
  text.replace('\n', QChar::LineSeparator);
  QTextLayout layout(text, font);
  wrapAnywhere(layout);
  layout.beginLayout();
  int lines = 0;
  while (lines < maxLines) {
    QTextLine line = layout.createLine();
    // An invalid line means that the text is used up, so a short body returns fewer than maxLines.
    if (!line.isValid()) break;
    line.setLineWidth(width);
    ++lines;
  }
  layout.endLayout();
  return lines;
}

// Up to `maxLines` lines at `width`, the last cut with an ellipsis.
void paintLines(QPainter& painter, const QString& body, const QRectF& box, int maxLines,
                double lineHeight) {
  QString text = body;
  text.replace('\n', QChar::LineSeparator);
  QTextLayout layout(text, painter.font());
  wrapAnywhere(layout);
  layout.beginLayout();
  std::vector<QTextLine> lines;
  while (static_cast<int>(lines.size()) < maxLines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(box.width());
    lines.push_back(line);
  }
  // Asks for one more line than is painted: a valid one means that text is left over and the last
  // painted line needs an ellipsis. It has to come before endLayout(), since lines can be created
  // only while the layout is open.
  const bool cut = layout.createLine().isValid();
  layout.endLayout();
  const QFontMetricsF metrics(painter.font());
  // Each line is drawn by itself at a fixed step, not by the layout, whose own line spacing would
  // differ from lineHeight. With a step of 18.2 the third line starts 36.4 below the top of the
  // box.
  for (size_t i = 0; i < lines.size(); ++i) {
    const double y = box.top() + lineHeight * static_cast<double>(i);
    QString part = text.mid(lines[i].textStart(), lines[i].textLength());
    // The ellipsis is appended before eliding because the cut line usually fits the width by
    // itself, and elidedText would then return it unmarked. If the line no longer fits with the
    // extra character, it is shortened until it does.
    if (i + 1 == lines.size() && cut)
      part = metrics.elidedText(part + QStringLiteral("…"), Qt::ElideRight, box.width());
    painter.drawText(QRectF(box.left(), y, box.width(), lineHeight), Qt::AlignVCenter, part);
  }
}

void paintPanel(QPainter& painter, const QRectF& box, double radius) {
  QPainterPath panel;
  // A pen 1 wide is centred on its path, so the inset of half a pixel keeps the whole border
  // inside the box.
  panel.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  painter.fillPath(panel, kPanel);
  painter.save();
  // The clip keeps the corner picture within the rounded corner. It is undone before the border is
  // drawn, because it would cut away the outer half of that line.
  painter.setClipPath(panel);
  paintAsset(painter, aigc("conf_popup_bg.png"),
             QRectF(box.right() - 90, box.bottom() - 60, 90, 60));
  painter.restore();
  painter.setPen(QPen(kBorder, 1));
  painter.drawPath(panel);
}

}  // namespace

// ---- the detail page ---------------------------------------------------------

ConfAigcPopupView::ConfAigcPopupView(ConfAigcPopParam param, QWidget* parent)
    : QWidget(parent), param_(std::move(param)), item_(itemFrom(param_.jsonContent)) {
  setObjectName(QStringLiteral("ConfAigcPopupView"));
  setMouseTracking(true);
  const bool screenshot = param_.type == "screenShot";
  // 73 serves twice: as the height of a page without an item, and as the value heightForText falls
  // back to when the text height is beyond three lines.
  const double height = item_ ? ConfAigcPopup::heightForText(ConfAigcPopup::_calcTextHeight(*item_),
                                                             screenshot, 73)
                              : 73;
  resize(static_cast<int>(ConfAigcPopup::kWidth), static_cast<int>(height));
  if (screenshot) {
    // When the record is not a screenshot the cast gives null and the address stays empty. No
    // picture is then created, and thumbnailSign answers with the placeholder.
    const auto* shot = dynamic_cast<const QeBMConfAIGCScreenshot*>(item_.get());
    const QString url = shot ? text(shot->fileUrl) : QString();
    const ImageSourceRef source = ZelkPersonAvatar::sourceOf(url) == ZelkPersonAvatar::Source::file
                                      ? ImageSourceRef::file(url)
                                      : ImageSourceRef::network(url);
    if (!url.isEmpty()) {
      auto* picture = new FirstFrameImage(source, 92, 57, BoxFit::cover, true, this);
      // The failure arrives after the page was painted, so a repaint is needed for thumbnailSign
      // to change from the loading sign to the placeholder.
      picture->onFailed = [this] { update(); };
      thumbnail_ = picture;
    }
  }
  // A key point's speaker shows with their photo.
  const QString path = _getPath();
  // Paths under "images/" are painted by paintHeader. Any other path, including the empty one of a
  // type without an icon, goes to the avatar widget, and paintHeader then leaves the icon's place
  // alone.
  if (!path.startsWith("images/")) {
    photo_ = new ZelkPersonAvatar(path, 14, 14, this);
    photo_->setGeometry(iconRect().toRect());
  }
}

QRectF ConfAigcPopupView::iconRect() const {
  // Centres the 14-high icon in the 18-high header: 12 + (18 - 14) / 2 gives a top of 14. The
  // avatar widget and the painted icon share this rectangle.
  return QRectF(kMargin, kMargin + (kHeaderHeight - 14) / 2, 14, 14);
}

QString ConfAigcPopupView::thumbnailSign() const {
  // The cast is valid because the constructor stores nothing but a FirstFrameImage in thumbnail_.
  // A null pointer stays null and counts as a picture that failed.
  const auto* picture = static_cast<const FirstFrameImage*>(thumbnail_);
  if (!picture || picture->failed()) return aigc("conf_clip_placeholder.png");
  if (picture->shownFrame().isNull()) return aigc("conf_aigc_screen_shot_loading.svg");
  return {};
}

QString ConfAigcPopupView::_getPath() const {
  // A point is handled before the map because its icon depends on the record: the speaker's photo
  // if there is one, otherwise the default head.
  if (param_.type == "point") {
    const auto* point = dynamic_cast<const QeBMConfAIGCPoint*>(item_.get());
    const QString head = point ? text(point->headUrl) : QString();
    return head.isEmpty() ? QString(ZelkPersonAvatar::kDefaultHead) : head;
  }
  auto it = iconByType().find(param_.type);
  return it == iconByType().end() ? QString() : QString(it->second);
}

QString ConfAigcPopupView::_getType() const {
  if (param_.type == "point") {
    const auto* point = dynamic_cast<const QeBMConfAIGCPoint*>(item_.get());
    return point ? text(point->uname) : QString();
  }
  if (param_.type == "todo") return "@" + QString::fromStdString(S().voip_me());
  return QString::fromStdString(labelByType(param_.type));
}

QString ConfAigcPopupView::getTime() const {
  return item_ ? QString::fromStdString(item_->getShowTime(param_.confBeginTime)) : QString();
}

QString ConfAigcPopupView::_getPointTag() const {
  if (param_.type != "point") return {};
  const auto* point = dynamic_cast<const QeBMConfAIGCPoint*>(item_.get());
  // A point whose isBoss is missing, or a record of another class, gets the follow label.
  return QString::fromStdString(point && point->isBoss.value_or(false) ? S().conf_boss_point()
                                                                      : S().conf_follow_point());
}

QString ConfAigcPopupView::getContent() const {
  // The topic is recognised by the page's type, the kinds below by the class of the record.
  // Without an item each cast gives null and the last line returns an empty text. The dash does
  // not depend on the summary: "Budget" without one reads "Budget-".
  if (param_.type == "topic") {
    const auto* topic = dynamic_cast<const QeBMConfAIGCTopic*>(item_.get());
    const QString summary = topic && topic->summary ? text(topic->summary->content) : QString();
    return (item_ ? text(item_->content) : QString()) + "-" + summary;
  }
  if (const auto* shot = dynamic_cast<const QeBMConfAIGCScreenshot*>(item_.get()))
    return text(shot->content) + "-" + text(shot->summary);
  if (const auto* join = dynamic_cast<const QeBMConfAIGCJoinMidWay*>(item_.get()))
    return ConfAigcPopup::getJoinMidWaySummaryContent(*join);
  if (const auto* qa = dynamic_cast<const QeBMConfAIGCQa*>(item_.get()))
    return text(qa->question) + "-" + text(qa->answerer);
  return item_ ? text(item_->content) : QString();
}

QRectF ConfAigcPopupView::detailRect() const {
  return QRectF(width() - kMargin - kDetailWidth, kMargin, kDetailWidth, kHeaderHeight);
}

void ConfAigcPopupView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintPanel(painter, QRectF(rect()), 8);
  paintHeader(painter);
  paintBody(painter);
}

void ConfAigcPopupView::paintHeader(QPainter& painter) {
  const QRectF icon = iconRect();
  // With photo_ set, the child widget covers this place and draws the icon itself. The save and
  // restore keep the round clip from cutting off the header text that follows.
  if (!photo_) {
    painter.save();
    QPainterPath round;
    round.addEllipse(icon);
    painter.setClipPath(round);
    paintAsset(painter, _getPath(), icon);
    painter.restore();
  }

  const QRectF link = detailRect();
  double x = icon.right() + 3;
  painter.setFont(pixelFont(font(), 13, QFont::Light));
  painter.setPen(Qt::white);
  const QString header = getTime() + " " + _getType();
  const QString tag = _getPointTag();
  QFont tagFont = pixelFont(font(), 10, QFont::Normal);
  const double tagWidth = tag.isEmpty() ? 0 : QFontMetricsF(tagFont).horizontalAdvance(tag) + 8;
  // What the link, the tag and the gaps leave for the time and label. On a page 247 wide the link
  // starts at 185 and x is 29, which leaves 152; a tag whose text is 30 wide takes 38 + 4 more,
  // leaving 110. The lower bound of 0 stops a long tag from making the width negative.
  const double room = std::max(0.0, link.left() - 4 - x - (tagWidth > 0 ? tagWidth + 4 : 0));
  const QString shown = painter.fontMetrics().elidedText(header, Qt::ElideRight, int(room));
  const double headerWidth = painter.fontMetrics().horizontalAdvance(shown);
  painter.drawText(QRectF(x, kMargin, headerWidth + 1, kHeaderHeight), Qt::AlignVCenter, shown);
  x += headerWidth + 4;
  if (!tag.isEmpty()) {
    const QRectF box(x, kMargin + 2, tagWidth, kHeaderHeight - 4);
    QPainterPath pill;
    pill.addRoundedRect(box, 2, 2);
    painter.fillPath(pill, QColor(0x33, 0x77, 0xFF, 0x66));
    painter.setFont(tagFont);
    painter.drawText(box, Qt::AlignCenter, tag);
  }
  painter.setFont(pixelFont(font(), 12, QFont::Normal));
  // Alpha 153 and 204 are 0.6 and 0.8 of 255, the same values the arrow gets below as opacity, so
  // text and arrow dim together on hover.
  painter.setPen(QColor(255, 255, 255, detailHovered_ ? 153 : 204));
  painter.drawText(QRectF(link.left(), link.top(), link.width() - 12, link.height()),
                   Qt::AlignVCenter | Qt::AlignRight, QString::fromStdString(S().conf_aigc_detail()));
  painter.setOpacity(detailHovered_ ? 0.6 : 0.8);
  paintAsset(painter, aigc("conf_more_detail_arrow.png"),
             QRectF(link.right() - 12, link.top() + (link.height() - 12) / 2, 12, 12));
  // paintBody goes on with the same painter and would otherwise draw the body dimmed.
  painter.setOpacity(1);
}

QRectF ConfAigcPopupView::bodyTextRect() const {
  const double top = kMargin + kHeaderHeight + kRowGap;
  const bool screenshot = param_.type == "screenShot";
  // Beside a thumbnail the text starts at 12 + 92 + 5 = 109 and is 126 wide on a page of 247;
  // without one it starts at 12 and is 223 wide.
  const double left = screenshot ? kMargin + kThumbWidth + kThumbGap : kMargin;
  const double width = this->width() - kMargin - left;
  const double height =
      kBodyLineHeight * lineCount(getContent(), pixelFont(font(), 13, QFont::Light), width,
                                  ConfAigcPopup::kTextMaxLines);
  // Next to a thumbnail the text is centred on its height: three lines take 54.6 of 57 and start
  // 1.2 below the thumbnail's top, a single line starts 19.4 below it.
  return QRectF(left, screenshot ? top + (kThumbHeight - height) / 2 : top, width, height);
}

void ConfAigcPopupView::paintBody(QPainter& painter) {
  const double top = kMargin + kHeaderHeight + kRowGap;
  if (param_.type == "screenShot") {
    const QRectF thumb(kMargin, top, kThumbWidth, kThumbHeight);
    QPainterPath frame;
    frame.addRoundedRect(thumb, 4, 4);
    painter.fillPath(frame, QColor(0x1F, 0x22, 0x2C));
    // The picture is a child widget and gets its place here, at the first paint. Later paints pass
    // the same rectangle, which changes nothing.
    if (thumbnail_) thumbnail_->setGeometry(thumb.toRect());
    const QString sign = thumbnailSign();
    if (!sign.isEmpty())
      paintAsset(painter, sign, QRectF(thumb.center() - QPointF(14, 14), QSizeF(28, 28)));
    painter.setPen(QPen(QColor(255, 255, 255, 40), 0.5));
    painter.drawPath(frame);
  }
  // The font has to be set before paintLines, which measures with the painter's font, and has to
  // match the one bodyTextRect counts lines with. Otherwise the reserved height and the painted
  // lines differ.
  painter.setFont(pixelFont(font(), 13, QFont::Light));
  painter.setPen(QColor(255, 255, 255, 230));
  paintLines(painter, getContent(), bodyTextRect(), ConfAigcPopup::kTextMaxLines,
             kBodyLineHeight);
}

void ConfAigcPopupView::mouseMoveEvent(QMouseEvent* event) {
  // With a button held the window keeps the pointer's moves here after it
  // left the page, and tells of the leave only at the release: it has left
  // all the same.
  const bool inside = rect().contains(event->position().toPoint());
  if (!inside && pointerInside_) pointerLeft();
  if (inside && !pointerInside_) pointerEntered();
  detailTap_.move(event->globalPosition());
  const bool over = detailRect().contains(event->position());
  // Only a change of the hover state goes on to the cursor and the repaint, not every move over
  // the page.
  if (over == detailHovered_) return;
  detailHovered_ = over;
  setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void ConfAigcPopupView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && detailRect().contains(event->position()))
    detailTap_.press(event->globalPosition());
}

void ConfAigcPopupView::mouseReleaseEvent(QMouseEvent* event) {
  // Only presses on the link reach detailTap_, so a release that ends a press elsewhere on the
  // page is not a tap on it.
  if (event->button() != Qt::LeftButton) return;
  if (detailTap_.release(event->globalPosition()) != TapSlop::Release::tap) return;
  engine::detach(
      DesktopChannelManager::instance().callFloatPageParentMethod(ConfAigcPopup::kDetailMethod, ""));
}

void ConfAigcPopupView::enterEvent(QEnterEvent*) {
  if (!pointerInside_) pointerEntered();
}

void ConfAigcPopupView::leaveEvent(QEvent*) {
  // A move event may already have reported this leave while a button was held. The flag keeps the
  // page from being closed a second time.
  if (pointerInside_) pointerLeft();
}

// The page is this engine's own float page while the pointer is on it, so
// that leaving it closes it.
void ConfAigcPopupView::pointerEntered() {
  pointerInside_ = true;
  DesktopChannelManager::instance().lastShownFloatPage = ConfAigcPopup::kPage;
}

// Closes at once, without the 200 ms wait that follows leaving the bar's item. The close takes
// effect because pointerEntered had made this the engine's current float page.
void ConfAigcPopupView::pointerLeft() {
  pointerInside_ = false;
  if (detailHovered_) {
    detailHovered_ = false;
    update();
  }
  ConfAigcPopup::close();
}

// ---- the More page -------------------------------------------------------------

ConfAigcPopupMoreView::ConfAigcPopupMoreView(ConfAigcPopParam param, QWidget* parent)
    : QWidget(parent), confBeginTime_(param.confBeginTime) {
  setObjectName(QStringLiteral("ConfAigcPopupMoreView"));
  // Has to run before the resize, since the page's height follows from the number of groups read.
  readGroups(param.jsonContent, groups_, groupTypes_);
  // list_ does not exist yet, but Qt holds back the resize event of a hidden widget until it is
  // shown, so resizeEvent finds the list in place.
  resize(static_cast<int>(ConfAigcMorePopup::kWidth),
         static_cast<int>(ConfAigcMorePopup::heightFor(groups_.size())));
  list_ = new QScrollArea(this);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A thin page: the list scrolls by wheel and by its own end-scroll.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setStyleSheet("background: transparent;");
  list_->viewport()->setAutoFillBackground(false);
  auto* rows = new QWidget;
  rows->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // groups_ and groupTypes_ run in parallel: readGroups adds one entry to both for each group, so
  // a single index serves the two.
  for (size_t i = 0; i < groups_.size(); ++i)
    column->addWidget(new ConfPopupMoreItem(groups_[i], groupTypes_[i], confBeginTime_));
  // Takes up the spare height, so that a few rows stay at the top instead of spreading over the
  // list.
  column->addStretch();
  list_->setWidget(rows);
  list_->setWidgetResizable(true);
  // The timer may fire after the page is gone. alive_ dies with the page, lock() then gives null,
  // and the callback returns without touching `this`.
  std::weak_ptr<bool> alive = alive_;
  engine::Scheduler::current().singleShot(kScrollDelayMs, [this, alive] {
    if (alive.lock()) scrollToEnd();
  });
}

ConfAigcPopupMoreView::~ConfAigcPopupMoreView() { *alive_ = false; }

void ConfAigcPopupMoreView::readGroups(const std::string& jsonContent, AigcGroups& groups,
                                       std::vector<QString>& types) {
  // Content that is no JSON list of lists of item maps, or an item of the
  // wrong shape, fails the page's set-up; an item of a kind the factory does
  // not know is left out.
  const Json list = bounded_json::parseOrThrow<Json>(jsonContent);
  if (!list.is_array()) throw MeetingTypeError("\"jsonContent\": expected a list of groups");
  for (const Json& entry : list) {
    if (!entry.is_array()) throw MeetingTypeError("\"jsonContent\": a group is not a list");
    std::vector<AigcContentPtr> group;
    QString type;
    for (const Json& map : entry) {
      if (!map.is_object()) throw MeetingTypeError("\"jsonContent\": an item is not a map");
      AigcContentPtr item = QeBMConfAIGCContentBase::getAigcItemByJson(map);
      if (!item) continue;
      // The last item that has a type decides the group's: "qa" followed by "topic" gives "topic".
      // The type has to be read before the item is moved into the group.
      if (item->type) type = QString::fromStdString(*item->type);
      group.push_back(std::move(item));
    }
    // A group whose items were all left out is still added, empty and with an empty type, so it
    // counts for the page's height and the number in the header.
    groups.push_back(std::move(group));
    types.push_back(type);
  }
}

void ConfAigcPopupMoreView::scrollToEnd() {
  QScrollBar* bar = list_->verticalScrollBar();
  const double from = bar->value();
  scroll_ = std::make_unique<AnimationController>(kScrollMs);
  scroll_->addListener([this, from] {
    QScrollBar* bar = list_->verticalScrollBar();
    // The curve starts fast and slows towards the end. The maximum is read again at each step, so
    // the scroll still ends at the bottom if the rows' layout changes the range on the way.
    const double t = Curves::cubic(0.0, 0.0, 0.58, 1.0, scroll_->value());
    bar->setValue(qRound(from + (bar->maximum() - from) * t));
  });
  scroll_->forward();
}

void ConfAigcPopupMoreView::resizeEvent(QResizeEvent*) {
  // The list starts below the header at 36 and ends 2 above the bottom: a page 100 high leaves it
  // 62. The lower bound of 0 covers a page shorter than 38.
  list_->setGeometry(2, 10 + 16 + 10, width() - 4, std::max(0, height() - 38));
}

void ConfAigcPopupMoreView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintPanel(painter, QRectF(rect()), 10);
  paintAsset(painter, aigc("conf_aigc_more_white.png"), QRectF(2 + 8, 10 + 0.5, 14, 15));
  painter.setFont(pixelFont(font(), 12, QFont::Medium));
  painter.setPen(Qt::white);
  const QString header = QString::fromStdString(S().conf_aigc_more()) + "·" +
                         QString::number(groups_.size());
  // The text starts at 2 + 8 + 14 + 5 = 29, right of the icon, and may use the remaining 251 of
  // the page's 280 before it is elided.
  painter.drawText(QRectF(2 + 8 + 14 + 5, 10, 280 - 29, 16), Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(header, Qt::ElideRight, 280 - 29));
}

void addAigcFloatPages(GlobalFloatingPanelRoutes& routes) {
  constexpr auto object = GlobalFloatingPanelRoutes::Arguments::object;
  // Turns a parameter error into the routes' own error type and keeps its message. Errors thrown
  // later, while a page's constructor reads jsonContent, pass through unchanged.
  auto param = [](const Json& arguments) {
    try {
      return ConfAigcPopParam::fromJson(arguments);
    } catch (const ConfAigcPopParamError& e) {
      throw FloatingPanelRouteError(e.what());
    }
  };
  // An item of the minutes as the opener sends it, JSON in a JSON text.
  constexpr char kItem[] =
      R"({\"type\":\"todo\",\"content\":\"Send the revised plan by Friday\",\"segId\":\"a_1\",)"
      R"(\"sortTime\":65000,\"deleted\":false})";
  // The builder copies `param`, because routes may call it long after this function has returned.
  // The quotes in kItem are already escaped for its place inside a JSON string; unescaped, they
  // would end jsonContent early.
  routes.add(ConfAigcPopup::kPage, object,
             [param](const Json& a) -> QWidget* { return new ConfAigcPopupView(param(a)); },
             {R"("independent": true or false, "type": the item's kind, "jsonContent": the item as)"
              R"( JSON text, "confBeginTime": the meeting's start (ms))",
              std::string(R"({"independent":true,"type":"todo","jsonContent":")") + kItem +
                  R"(","confBeginTime":0})"});
  // jsonContent is JSON inside a JSON string, so it is parsed twice: with the arguments, then in
  // readGroups. The example holds three groups of one item each.
  routes.add(
      ConfAigcMorePopup::kPage, object,
      [param](const Json& a) -> QWidget* { return new ConfAigcPopupMoreView(param(a)); },
      {R"("independent": true or false, "type": "0", "jsonContent": the folded groups, lists)"
       R"( of items, as JSON text, "confBeginTime": the meeting's start (ms))",
       std::string(R"({"independent":true,"type":"0","jsonContent":"[[)") + kItem + "],[" + kItem +
           "],[" + kItem + R"(]]","confBeginTime":0})"});
}
