/*
 * Shows who is speaking, and rebuilds its contents only when what it shows may have changed. Both
 * notifiers call the same listener, which runs refresh(); that compares the speaker text and the
 * joined count with the stored copies and calls rebuild() on a difference. rebuild() throws the
 * old box away and lays out a new one, or leaves a floating bar at zero size.
 */
#include "app/meeting/bars/conf_speaking_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

#include "app/l10n/s.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/pointer_region.h"

namespace {

// Weight 200 of the design is the font's extra-light face.
QFont lightFont(int size) {
  QFont font;
  font.setPixelSize(size);
  font.setWeight(QFont::ExtraLight);
  return font;
}

}  // namespace

ConfSpeakingBar::ConfSpeakingBar(bool embedded, std::shared_ptr<ConfMemberListViewModel> members,
                                 std::shared_ptr<ConfMainContentStateChangeNotifier> content,
                                 QWidget* parent)
    : QWidget(parent), embedded_(embedded), members_(std::move(members)), content_(std::move(content)) {
  // The listener stays registered with the notifiers, which are shared and may outlive the bar, so
  // it holds only weak references and does nothing once the bar is gone.
  auto listener = [alive = std::weak_ptr<bool>(alive_), self = QPointer(this)] {
    if (alive.lock() && self) self->refresh();
  };
  if (members_) members_->addListener(listener);
  if (content_) content_->addListener(listener);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  refresh();
}

void ConfSpeakingBar::refresh() {
  const std::string desc = members_ ? members_->speakingDesc : std::string();
  const int64_t joined = content_ ? content_->joinedMemberCount : 0;
  // built_ lets the first call through whatever the values are. After that, notifications about
  // other changes end here and the widgets stay as they are.
  if (built_ && desc == desc_ && joined == joined_) return;
  desc_ = desc;
  joined_ = joined;
  built_ = true;
  rebuild();
}

void ConfSpeakingBar::rebuild() {
  // The label and the names are children of the box and die with it, so their pointers are cleared
  // too.
  delete box_;
  box_ = nullptr;
  label_ = nullptr;
  names_ = nullptr;
  // With two people joined a floating bar stays empty even while one speaks; with three it
  // appears. An embedded bar skips this test and keeps its box even without names.
  if (!embedded_ && (desc_.empty() || joined_ <= 2)) {
    setFixedSize(0, 0);
    return;
  }
  const int height = embedded_ ? 32 : 26;
  const int textSize = embedded_ ? 13 : 12;
  setFixedSize(kWidth, height);
  box_ = new QWidget(this);
  box_->setObjectName("speakingBox");
  box_->setAttribute(Qt::WA_StyledBackground);
  box_->setStyleSheet(embedded_ ? "#speakingBox { background: transparent; border-radius: 4px; }"
                                : "#speakingBox { background: #222224; border-radius: 4px; }");
  box_->setFixedSize(kWidth, height);
  auto* row = new QHBoxLayout(box_);
  row->setContentsMargins(embedded_ ? 0 : 8, 0, 5, 0);
  row->setSpacing(0);
  label_ = new QLabel(QString::fromStdString(S().conf_speaking_bar_tips()), box_);
  label_->setFont(lightFont(textSize));
  label_->setStyleSheet("color: #47CC74; background: transparent;");
  row->addWidget(label_);
  TextStyle style = baseTextStyle(textSize, 200, QColor(0xE2, 0xE2, 0xE2));
  // The names take the same font as the label, in place of the one baseTextStyle chose.
  style.font = lightFont(textSize);
  const QString names = QString::fromStdString(desc_);
  names_ = HoverTipText{names, names, style}.build(box_);
  // Named once it names somebody, so that a script can wait for the speaker.
  if (!desc_.empty()) names_->setObjectName(QStringLiteral("speakingNames"));
  row->addWidget(names_, 1);
  layout()->addWidget(box_);
  // A widget created under a parent that is already visible starts hidden, as happens when a
  // notification triggers the rebuild.
  box_->show();
}
