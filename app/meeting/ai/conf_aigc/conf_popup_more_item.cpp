#include "app/meeting/ai/conf_aigc/conf_popup_more_item.h"

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <QPainter>
#include <QUuid>
#include <map>

#include "app/meeting/ai/conf_aigc/held_pointer_hover.h"
#include "app/meeting/ai/conf_aigc/zelk_person_avatar.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr double kIcon = 16;
constexpr double kStep = 11;

QString aigc(const char* name) { return QString("images/meeting/aigc/") + name; }

QString singleIconOf(const QString& type) {
  if (type == "lum_share" || type == "screen_share") return aigc("conf_aigc_share_color.svg");
  if (type == "flag") return aigc("conf_aigc_flag_color.svg");
  if (type == "upvote") return aigc("conf_aigc_at_color.svg");
  if (type == "screenShot") return aigc("conf_aigc_clip_image_color.svg");
  if (type == "midwaySummary") return aigc("conf_aigcbar_heart.png");
  return {};
}

std::string typeOf(const AigcContentPtr& item) { return item ? item->type.value_or("") : ""; }

QString headOf(const QeBMConfAIGCContentBase& item) {
  const auto* point = dynamic_cast<const QeBMConfAIGCPoint*>(&item);
  return point ? QString::fromStdString(point->headUrl.value_or("")) : QString();
}

// The group's people in the order of their first point, each with their
// last point.
std::vector<AigcContentPtr> peopleOf(const std::vector<AigcContentPtr>& items) {
  std::vector<std::string> order;
  std::map<std::string, AigcContentPtr> byUid;
  for (const auto& item : items) {
    const auto* point = dynamic_cast<const QeBMConfAIGCPoint*>(item.get());
    if (!point || typeOf(item) != "point") continue;
    const std::string uid = point->uid ? std::to_string(*point->uid) : "null";
    if (!byUid.count(uid)) order.push_back(uid);
    byUid[uid] = item;
  }
  std::vector<AigcContentPtr> people;
  for (const auto& uid : order) people.push_back(byUid[uid]);
  return people;
}

// A picture of the strip (a kind's icon, the at sign, the people count).
class StripPicture : public QWidget {
 public:
  StripPicture(MoreItemIcon icon, QWidget* parent) : QWidget(parent), icon_(std::move(icon)) {
    setObjectName(QStringLiteral("ConfPopupMoreItemPicture"));
    setFixedSize(static_cast<int>(kIcon), static_cast<int>(kIcon));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    paintAsset(painter, icon_.path, box);
    if (icon_.kind != MoreItemIcon::Kind::count) return;
    QFont countFont = font();
    countFont.setPixelSize(12);
    painter.setFont(countFont);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, QString::number(icon_.count));
  }

 private:
  MoreItemIcon icon_;
};

}  // namespace

ConfPopupMoreItem::ConfPopupMoreItem(std::vector<AigcContentPtr> items, QString type,
                                     int64_t confBeginTime, QWidget* parent)
    : QWidget(parent),
      items_(std::move(items)),
      type_(std::move(type)),
      confBeginTime_(confBeginTime),
      strip_(buildIcons(items_, type_)),
      display_(displayItem(items_, type_)) {
  setFixedHeight(kHeight);
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  qApp->installEventFilter(this);
  // In strip order, each over the one before where they overlap.
  for (const MoreItemIcon& icon : strip_.icons) {
    QWidget* view = icon.kind == MoreItemIcon::Kind::avatar
                        ? static_cast<QWidget*>(new ZelkPersonAvatar(icon.path, kIcon, kIcon, this))
                        : new StripPicture(icon, this);
    icons_.emplace_back(view, icon.x);
  }
}

MoreItemStrip ConfPopupMoreItem::buildIcons(const std::vector<AigcContentPtr>& items,
                                            const QString& type) {
  MoreItemStrip strip;
  if (type == "topic" || type == "todo" || type == "point") {
    const std::vector<AigcContentPtr> people = peopleOf(items);
    if (static_cast<int>(people.size()) < kManyPeople) {
      std::vector<AigcContentPtr> shown = people;
      for (const auto& item : items) {
        if (typeOf(item) == "todo") {
          shown.push_back(item);
          break;
        }
      }
      for (size_t i = 0; i < shown.size(); ++i) {
        strip.width += i == 0 ? kIcon : kStep;
        const bool todo = typeOf(shown[i]) == "todo";
        strip.icons.push_back({todo ? MoreItemIcon::Kind::picture : MoreItemIcon::Kind::avatar,
                               kStep * static_cast<double>(i),
                               todo ? aigc("conf_aigc_at_color.png") : headOf(*shown[i]), 0});
      }
    } else {
      strip.width = 38;
      strip.icons.push_back({MoreItemIcon::Kind::avatar, 0, headOf(*people[0]), 0});
      strip.icons.push_back({MoreItemIcon::Kind::avatar, kStep, headOf(*people[1]), 0});
      strip.icons.push_back({MoreItemIcon::Kind::count, 2 * kStep,
                             aigc("conf_more_head_circle.png"), static_cast<int>(people.size())});
    }
    return strip;
  }
  const QString single = singleIconOf(type);
  if (!single.isEmpty()) {
    strip.width = kIcon;
    strip.icons.push_back({MoreItemIcon::Kind::picture, 0, single, 0});
  }
  return strip;
}

AigcContentPtr ConfPopupMoreItem::displayItem(const std::vector<AigcContentPtr>& items,
                                              const QString& type) {
  if (type == "topic") {
    for (const auto& item : items) {
      if (typeOf(item) == "topic") return item;
    }
    auto empty = std::make_shared<QeBMConfAIGCContent>();
    empty->uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    return empty;
  }
  return items.empty() ? nullptr : items.front();
}

QString ConfPopupMoreItem::getTime() const {
  if (items_.empty() || !items_.front()) return {};
  return QString::fromStdString(items_.front()->getShowTime(confBeginTime_));
}

QString ConfPopupMoreItem::getContent() const {
  if (!display_) return {};
  const QString content = QString::fromStdString(display_->content.value_or(""));
  if (type_ == "screenShot") {
    const auto* shot = dynamic_cast<const QeBMConfAIGCScreenshot*>(display_.get());
    return content + "-" + QString::fromStdString(shot ? shot->summary.value_or("") : "");
  }
  return content;
}

void ConfPopupMoreItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (hovered_) painter.fillRect(rect(), QColor(255, 255, 255, 20));
  const double alpha = pressed_ ? 0.6 : 1.0;
  paintAsset(painter, aigc(pressed_ ? "conf_time_line.png" : "conf_time_line_d.png"),
             QRectF(8, 0, 4, kHeight));
  QFont timeFont = font();
  timeFont.setPixelSize(12);
  painter.setFont(timeFont);
  QColor timeColor(0xB8, 0xC6, 0xFF);
  timeColor.setAlphaF(alpha);
  painter.setPen(timeColor);
  const QString time = getTime();
  const double timeWidth = painter.fontMetrics().horizontalAdvance(time);
  painter.drawText(QRectF(18, 0, timeWidth + 1, kHeight), Qt::AlignVCenter, time);
  const double stripLeft = width() - 10 - strip_.width;
  const double textLeft = 18 + timeWidth + 8;
  QFont textFont = font();
  textFont.setPixelSize(13);
  painter.setFont(textFont);
  QColor textColor(Qt::white);
  textColor.setAlphaF(alpha);
  painter.setPen(textColor);
  const double textWidth = std::max(0.0, stripLeft - 8 - textLeft);
  painter.drawText(QRectF(textLeft, 0, textWidth, kHeight), Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(getContent(), Qt::ElideRight,
                                                    static_cast<int>(textWidth)));
}

// The strip's pictures are child views; they follow its place at the right.
void ConfPopupMoreItem::resizeEvent(QResizeEvent*) {
  const double stripLeft = width() - 10 - strip_.width;
  for (const auto& [view, x] : icons_)
    view->move(qRound(stripLeft + x), qRound((kHeight - kIcon) / 2));
}

void ConfPopupMoreItem::mousePressEvent(QMouseEvent*) {
  if (display_) {
    engine::detach(DesktopChannelManager::instance().callFloatPageParentMethod(
        "aicg_click_item", display_->toJson()));
  }
  pressed_ = true;
  update();
}

void ConfPopupMoreItem::mouseReleaseEvent(QMouseEvent*) {
  pressed_ = false;
  update();
}

void ConfPopupMoreItem::enterEvent(QEnterEvent*) { setHovered(true); }

void ConfPopupMoreItem::leaveEvent(QEvent*) { setHovered(false); }

bool ConfPopupMoreItem::eventFilter(QObject* watched, QEvent* event) {
  if (const std::optional<bool> over = heldMoveOver(*this, watched, event)) setHovered(*over);
  return QWidget::eventFilter(watched, event);
}

void ConfPopupMoreItem::setHovered(bool hovered) {
  if (hovered == hovered_) return;
  hovered_ = hovered;
  update();
}
