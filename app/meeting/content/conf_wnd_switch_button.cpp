/*
 * Draws three image buttons for the small window's size and passes a click on to the window and
 * the tool bar. kChoices ties a button's index to its image name, style and reported source, so
 * painting and choosing work from the same rows. No selection is stored here: a released press
 * calls choose, and the window's notice repaints the buttons, which ask imageOf for their picture
 * again.
 */
#include "app/meeting/content/conf_wnd_switch_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/services/local_report.h"
#include "platform/engine/uncaught_errors.h"

namespace {

struct Choice {
  const char* name;
  ConfSmallWndStyle style;
  const char* source;
};
// The row order is the left-to-right order of the buttons, and buttons_ is indexed the same way; a
// new row also needs the array and the loop bounds of 3 changed.
constexpr Choice kChoices[] = {{"small", ConfSmallWndStyle::minimize, "1"},
                               {"middle", ConfSmallWndStyle::normal, "2"},
                               {"list", ConfSmallWndStyle::maximum, "3"}};

// The look is d while pressed, s for the current size and n otherwise: "middle" with s gives
// images/meeting/member_window_switch/middle_s.svg.
QString imagePath(const char* name, char look) {
  return QStringLiteral("images/meeting/member_window_switch/%1_%2.svg").arg(name).arg(look);
}

// One image button: its pressed image while pressed.
class SwitchItem : public QWidget {
 public:
  SwitchItem(ConfWndSwitchButton* bar, int index) : QWidget(bar), bar_(bar), index_(index) {
    setFixedSize(ConfWndSwitchButton::kButton, ConfWndSwitchButton::kButton);
  }
  bool pressed = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintAsset(p, bar_->imageOf(index_), QRectF(rect()));
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    pressed = true;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    pressed = false;
    update();
    // A press dragged off the button and released there chooses nothing, though the pressed look
    // is dropped either way.
    if (rect().contains(event->position().toPoint())) bar_->choose(kChoices[index_].style);
  }

 private:
  ConfWndSwitchButton* bar_;
  int index_;
};

}  // namespace

ConfWndSwitchButton::ConfWndSwitchButton(std::shared_ptr<ConfWindowStateChangeNotifier> window,
                                         std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar,
                                         QWidget* parent)
    : QWidget(parent), window_(std::move(window)), toolBar_(std::move(toolBar)) {
  setObjectName(QStringLiteral("ConfWndSwitchButton"));
  setFixedHeight(kHeight);
  for (int i = 0; i < 3; ++i) {
    buttons_[i] = new SwitchItem(this, i);
    // The buttons land at x = 12, 36 and 60, each 2 below the top; the minimum width below comes
    // to 76.
    buttons_[i]->move(kLeft + i * (kButton + kGap), (kHeight - kButton) / 2);
  }
  setMinimumWidth(kLeft + 3 * kButton + 2 * kGap);
  if (window_)
    window_->addListener([alive = std::weak_ptr<bool>(alive_), view = QPointer<QWidget>(this)] {
      if (alive.expired() || !view) return;
      for (QObject* child : view->children())
        if (auto* item = qobject_cast<QWidget*>(child)) item->update();
    });
}

ConfWndSwitchButton::~ConfWndSwitchButton() = default;

QString ConfWndSwitchButton::imageOf(int index) const {
  const Choice& choice = kChoices[index];
  // The cast holds because the constructor puts nothing but SwitchItem into buttons_. The pressed
  // look wins over the selected one.
  if (static_cast<const SwitchItem*>(buttons_[index])->pressed) return imagePath(choice.name, 'd');
  const bool current = window_ && window_->smallStyle() == choice.style;
  return imagePath(choice.name, current ? 's' : 'n');
}

// Without a window, or for a style that has no row, nothing happens and nothing is reported. For
// the list, the tool bar's member button is set selected and the source is "3"; the other two
// sizes clear that selection.
void ConfWndSwitchButton::choose(ConfSmallWndStyle style) {
  const Choice* choice = nullptr;
  for (const auto& c : kChoices)
    if (c.style == style) choice = &c;
  if (!choice || !window_) return;
  if (toolBar_) toolBar_->setSelectMember(style == ConfSmallWndStyle::maximum);
  // The change runs detached, so the report below does not wait for its outcome.
  engine::detach(window_->changeSmallWndStyle(style));
  Conference* conference = ConfEngineBase::_getCurrentConf();
  // The plain local report: the record itself, not wrapped in a command.
  LocalReport::uploadLocalReport(ReportData{
      "20003.11.15",
      {{"id", std::to_string(conference ? conference->cid : 0)}, {"source", choice->source}},
      "click"});
}

// The bar has no picture of its own; the buttons paint themselves.
void ConfWndSwitchButton::paintEvent(QPaintEvent*) {}
