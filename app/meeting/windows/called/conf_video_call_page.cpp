#include "app/meeting/windows/called/conf_video_call_page.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/meeting/service/zelk_common_member_head_widget.h"
#include "app/meeting/windows/called/called_view_model.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/desktop_channel_manager.h"

namespace {

// Gaps of the table: between rows / between columns.
CallGridShape grid(int columns, double avatar, QSizeF area, double rowGap, double columnGap,
                   size_t shown) {
  return CallGridShape{columns, avatar, area, rowGap, columnGap, shown};
}

QLabel* nameLabel(const MemberPtr& member, int width, QWidget* parent) {
  auto* label = new QLabel(parent);
  QFont font = label->font();
  font.setPixelSize(12);
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  label->setAlignment(Qt::AlignHCenter);
  label->setFixedWidth(width);
  const QString name = member ? QString::fromStdString(member->_getShowName()) : QString();
  label->setText(QFontMetrics(font).elidedText(name, Qt::ElideRight, width));
  label->setToolTip(QString());
  return label;
}

}  // namespace

CallGridShape callGridShape(size_t n) {
  if (n <= 3) return grid(0, 30, {}, 0, 0, n);
  if (n == 4) return grid(2, 30, {100, 100}, 20, 20, n);
  if (n <= 6) return grid(3, 30, {150, 100}, 28, 20, n);
  if (n <= 9) return grid(3, 30, {154, 154}, 15, 15, n);
  if (n <= 12) return grid(4, 30, {156, 120}, 10, 7, n);
  return grid(4, 24, {156, 146}, 4, 7, std::min<size_t>(n, 16));
}

CalledPersonAvatar::CalledPersonAvatar(MemberPtr member, double width, double height,
                                       std::function<void(const MemberPtr&)> onMenu,
                                       QWidget* parent)
    : QWidget(parent), member_(std::move(member)), onMenu_(std::move(onMenu)) {
  setFixedSize(static_cast<int>(width), static_cast<int>(height));
  auto* head = new ZelkCommonMemberHeadWidget(member_, width, height, false, this);
  head->build();
  head->setGeometry(0, 0, width, height);
  head->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CalledPersonAvatar::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  // In window coordinates, as every tooltip the host is asked for.
  DesktopChannelManager::instance().showToolTip(member_ ? member_->_getShowName() : "",
                                                getWidgetRect(this));
}

void CalledPersonAvatar::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  DesktopChannelManager::instance().hideToolTip();
}

void CalledPersonAvatar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton && onMenu_) {
    onMenu_(member_);
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

ConfVideoCallPage::ConfVideoCallPage(std::shared_ptr<Conference> conference,
                                     std::weak_ptr<CalledViewModel> model, QWidget* parent)
    : QWidget(parent), conference_(std::move(conference)), model_(std::move(model)) {
  setObjectName(QStringLiteral("ConfVideoCallPage"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const MemberPtr& inviter = conference_->inviter;
  if (conference_->allMembersMap.size() == 2) {
    single_ = true;
    layout->addStretch();
    layout->addWidget(personColumn(inviter, 60, this), 0, Qt::AlignVCenter);
    layout->addStretch();
    return;
  }
  std::vector<MemberPtr> members;
  for (const auto& [uid, m] : conference_->allMembersMap) {
    if (!inviter || uid != inviter->uid) members.push_back(m);
  }
  layout->addWidget(personColumn(inviter, 42, this), 0, Qt::AlignVCenter);
  layout->addWidget(arrangement(members, this), 1);
}

CalledPersonAvatar* ConfVideoCallPage::avatar(const MemberPtr& member, double size,
                                              QWidget* parent) {
  std::weak_ptr<CalledViewModel> weak = model_;
  auto* view = new CalledPersonAvatar(
      member, size, size,
      [weak](const MemberPtr& m) {
        if (auto model = weak.lock()) model->showMenuForMember(m);
      },
      parent);
  avatars_.push_back(view);
  return view;
}

QWidget* ConfVideoCallPage::personColumn(const MemberPtr& member, double width, QWidget* parent) {
  auto* column = new QWidget(parent);
  column->setFixedWidth(static_cast<int>(width));
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(avatar(member, 42, column), 0, Qt::AlignHCenter);
  layout->addWidget(nameLabel(member, static_cast<int>(width), column), 0, Qt::AlignHCenter);
  return column;
}

QWidget* ConfVideoCallPage::arrangement(const std::vector<MemberPtr>& members, QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* outer = new QHBoxLayout(holder);
  outer->setContentsMargins(0, 0, 0, 0);
  if (members.empty()) return holder;
  if (members.size() == 1) {
    // One other member: the inviter's single view again.
    outer->addStretch();
    outer->addWidget(personColumn(conference_->inviter, 60, holder), 0, Qt::AlignVCenter);
    outer->addStretch();
    return holder;
  }
  const CallGridShape shape = callGridShape(members.size());
  if (shape.columns == 0) {
    outer->addStretch();
    for (const auto& m : members) {
      outer->addWidget(avatar(m, shape.avatar, holder), 0, Qt::AlignVCenter);
      outer->addStretch();
    }
    return holder;
  }
  auto* area = new QWidget(holder);
  area->setFixedSize(shape.area.toSize());
  const double cell = (shape.area.width() - (shape.columns - 1) * shape.columnGap) / shape.columns;
  for (size_t i = 0; i < shape.shown; ++i) {
    const int row = static_cast<int>(i) / shape.columns;
    const int col = static_cast<int>(i) % shape.columns;
    const double x = col * (cell + shape.columnGap) + (cell - shape.avatar) / 2;
    const double y = row * (cell + shape.rowGap) + (cell - shape.avatar) / 2;
    auto* view = avatar(members[i], shape.avatar, area);
    view->move(qRound(x), qRound(y));
  }
  outer->addStretch();
  outer->addWidget(area, 0, Qt::AlignVCenter);
  outer->addStretch();
  return holder;
}
