/*
 * Hosts the live subtitle box, either inside the meeting's content area (main engine) or filling a
 * window of its own. The view model holds the style and the hover flag; its listener calls
 * refresh(), which rebuilds the title row and page when either changed and then lays out the box.
 * Pointer events on the box arrive through eventFilter() and become hover changes, drags within
 * the page or a drag of the host window. New subtitles restart a silence timer that falls back to
 * the no-speaker style. In the main engine the record bar's visibility also hides and resets the
 * box.
 */
#include "app/meeting/ai/conf_subtitle/conf_subtitle_main_page.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/l10n/s.h"
#include "app/meeting/ai/conf_subtitle/conf_subtitle_pages.h"
#include "app/meeting/ai/conf_subtitle/conf_subtitle_view_model.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kFold[] = "images/meeting/subtitle/subtitle_fold.svg";
constexpr char kExpand[] = "images/meeting/subtitle/subtitle_expand.svg";
constexpr char kClose[] = "images/meeting/subtitle/subtitle_close.svg";
constexpr double kRadius = 8;

// The box: rounded, translucent black, with the accent border while hovered.
class SubtitleBox : public QWidget {
 public:
  SubtitleBox(std::shared_ptr<ConfSubtitleViewModel> model, QWidget* parent)
      : QWidget(parent), model_(std::move(model)) {
    setObjectName(QStringLiteral("ConfSubtitleBox"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Style and hover are read from the model at paint time, so refresh() needs only an update()
    // to recolour the box.
    const bool quiet = model_->subtitleStyle() == ConfSubtitleStyle::noSpeak;
    QColor background(0, 0, 0);
    background.setAlphaF(quiet ? 0.25 : 0.55);
    QColor border = QColor::fromRgba(0xFF6673FF);
    border.setAlphaF(model_->showHover() ? 0.66 : 0);
    const double w = ConfSubtitleViewModel::kBorderWidth;
    // A pen is centred on its outline, so the rectangle is inset by half the border; otherwise the
    // outer half would be clipped at the widget's edge.
    const QRectF outer = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    p.setPen(QPen(border, w));
    p.setBrush(background);
    p.drawRoundedRect(outer, kRadius, kRadius);
  }

 private:
  std::shared_ptr<ConfSubtitleViewModel> model_;
};

class NoSpeakerView : public QWidget {
 public:
  explicit NoSpeakerView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ConfSubtitleNoSpeaker"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Presses pass through to the box, whose event filter uses them to start a window drag.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QString text = QString::fromStdString(S().conf_subtitle_nospeak());

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QFont font = baseTextStyle(14).font;
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, text);
  }
};

class TitleRow : public QWidget {
 public:
  explicit TitleRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ConfSubtitleTitleRow"));
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(QColor(255, 255, 255, 38), 1));
    // At height - 0.5 the one-pixel line fills exactly the bottom pixel row instead of straddling
    // two.
    p.drawLine(QPointF(8, height() - 0.5), QPointF(width() - 8, height() - 0.5));
  }
};

}  // namespace

ConfSubtitleMainPage::ConfSubtitleMainPage(std::shared_ptr<ConfWindowStateChangeNotifier> window,
                                           QWidget* parent)
    : QWidget(parent), window_(std::move(window)) {
  setObjectName(QStringLiteral("ConfSubtitleMainPage"));
  setAttribute(Qt::WA_TranslucentBackground);
  _viewModel = ConfSubtitleViewModel::create();
  mainEngine_ = _viewModel->isMainEngine();
  std::weak_ptr<bool> alive = alive_;
  // Subtitles that arrive while the box is hidden must not restart the timer that
  // followRecordBar() stopped.
  _viewModel->onSubtitleChanged = [this, alive] {
    if (alive.lock() && !_hidden) _startTimer();
  };
  box_ = new SubtitleBox(_viewModel, this);
  box_->installEventFilter(this);
  _viewModel->addListener([this, alive] {
    if (alive.lock()) refresh();
  });
  if (window_) {
    window_->addListener([this, alive] {
      if (alive.lock()) followRecordBar();
    });
  }
  // Runs once the model and the box exist, since both this call and refresh() use them. The
  // explicit refresh() covers the case where followRecordBar() returns early.
  followRecordBar();
  refresh();
}

ConfSubtitleMainPage::~ConfSubtitleMainPage() {
  *alive_ = false;
  // The scheduler would otherwise keep the repeating timer going after the page is gone.
  _stopTimer();
  // The box also holds the model and is freed later, by the QWidget destructor, so the model can
  // outlive this body and must not keep a callback into the page.
  if (_viewModel) _viewModel->onSubtitleChanged = nullptr;
}

void ConfSubtitleMainPage::registerPage() {
  DesktopSovikRouter::setPageBuilder("ConfSubtitleMainPage", [](const nlohmann::ordered_json&) {
    return std::unique_ptr<QWidget>(new ConfSubtitleMainPage());
  });
}

void ConfSubtitleMainPage::followRecordBar() {
  // Only the main engine follows the record bar; in its own window the box is not hidden from
  // here.
  if (!mainEngine_ || !window_) return;
  const bool hide = !window_->showRecordBar();
  if (hide == _hidden) return;
  _hidden = hide;
  if (_hidden) {
    _resetUI();
    _viewModel->resetData();
    _stopTimer();
  }
  // Forgetting the built style makes the next visible refresh() rebuild both title row and page.
  // When hiding, refresh() returns early, so that rebuild waits until the box is shown again.
  builtStyle_.reset();
  refresh();
}

void ConfSubtitleMainPage::refresh() {
  box_->setVisible(!_hidden);
  if (_hidden) {
    // An empty region would remove the mask altogether, so one pixel is kept to let the pointer
    // reach what lies below.
    setMask(QRegion(0, 0, 1, 1));
    return;
  }
  const bool hover = _viewModel->showHover();
  if (builtStyle_ != _viewModel->subtitleStyle() || builtHover_ != hover) _buildSubtitleContainer();
  layoutBox();
  box_->update();
}

void ConfSubtitleMainPage::_buildSubtitleContainer() {
  // In its own window the host frame has to follow the box's new size. The call is detached, so
  // the rebuild goes on without waiting for it.
  if (!mainEngine_) engine::detach(_viewModel->_changeWinFrameWhenChangeStyle());
  const ConfSubtitleStyle style = _viewModel->subtitleStyle();
  // Only a new style makes a new page: over a hover change the page keeps
  // its place in the history and its loading.
  const bool newPage = !content_ || builtStyle_ != style;
  builtStyle_ = style;
  builtHover_ = _viewModel->showHover();
  // The rebuild may run inside the pointer's own event (entering the box,
  // a tap on the title row's button), whose views must outlive it.
  const auto retire = [](QWidget*& old) {
    if (!old) return;
    old->hide();
    // The old view lives on until the event loop deletes it. Without its name, a lookup by object
    // name finds only the replacement.
    old->setObjectName(QString());
    old->deleteLater();
    old = nullptr;
  };
  retire(title_);
  if (newPage) retire(content_);
  const double border = ConfSubtitleViewModel::kBorderWidth;
  if (style == ConfSubtitleStyle::noSpeak) {
    // The title row has been retired above and this style never gets one, so an unchanged page
    // needs nothing more.
    if (!newPage) return;
    content_ = new NoSpeakerView(box_);
    content_->setGeometry(0, 0, static_cast<int>(ConfSubtitleHeader::kCompactWidth),
                          static_cast<int>(ConfSubtitleHeader::kCompactHeight));
    content_->show();
    return;
  }
  // Content starts below the border, and below the title row as well while hovered. The kept page
  // is moved by the same sum on each hover change.
  int top = static_cast<int>(border);
  if (builtHover_) {
    title_ = new TitleRow(box_);
    title_->setGeometry(0, top, static_cast<int>(ConfSubtitleHeader::kWideWidth), kTitleHeight);
    std::weak_ptr<bool> alive = alive_;
    HoverTipImage expand;
    // The icon shows what a tap will do: fold from the multiple style, expand from the single one.
    expand.normalImage =
        QString::fromLatin1(style == ConfSubtitleStyle::multiple ? kFold : kExpand);
    expand.width = expand.height = 14;
    expand.onTap = [this, alive](QRectF) {
      if (alive.lock()) expandOrFold();
    };
    auto* expandButton = expand.createState(title_);
    expandButton->setObjectName(QStringLiteral("ConfSubtitleExpand"));
    expandButton->setFixedSize(14, 14);
    HoverTipImage closeButton;
    closeButton.normalImage = QString::fromLatin1(kClose);
    closeButton.width = closeButton.height = 14;
    closeButton.onTap = [this, alive](QRectF) {
      if (alive.lock()) close();
    };
    auto* closeState = closeButton.createState(title_);
    closeState->setObjectName(QStringLiteral("ConfSubtitleClose"));
    closeState->setFixedSize(14, 14);
    // Laid out from the right with a margin of 12 and a gap of 12: in a row of width W the close
    // button starts at W - 26 and the expand button at W - 52.
    const int right = title_->width() - 12;
    closeState->move(right - 14, (kTitleHeight - 14) / 2);
    expandButton->move(right - 14 - 12 - 14, (kTitleHeight - 14) / 2);
    title_->show();
    top += kTitleHeight;
  }
  if (newPage && style == ConfSubtitleStyle::single)
    content_ = new ConfSubtitleSinglePage(_viewModel, box_);
  else if (newPage)
    content_ = new ConfSubtitleMultiPage(_viewModel, box_);
  content_->move(static_cast<int>(border), top);
  content_->show();
}

void ConfSubtitleMainPage::layoutBox() {
  const double boxWidth = _viewModel->_getSubtitleWidth();
  const double boxHeight = _viewModel->_getSubtitleHeight();
  if (!mainEngine_) {
    // The box starts at the window's origin; position, mask and hit area matter only in the main
    // engine.
    box_->setGeometry(0, 0, static_cast<int>(boxWidth), static_cast<int>(boxHeight));
    return;
  }
  const double x = _getPositionX(width(), boxWidth);
  const double y = _getPositionY(height(), boxHeight);
  // y is measured from the bottom of the content area, while Qt counts from the top. With a height
  // of 600, y = 20 and a box of 100, the top is 600 - 20 - 100 = 480.
  const QRect at(static_cast<int>(std::lround(x)),
                 static_cast<int>(std::lround(height() - y - boxHeight)),
                 static_cast<int>(boxWidth), static_cast<int>(boxHeight));
  box_->setGeometry(at);
  // Only the box takes the pointer; the rest of the content area lies below.
  setMask(QRegion(at));
  _syncNaSubtitleLoacation();
}

// Until the first drag the box is centred. After that its centre is kept as a share of the width,
// so it holds its relative place when the window or the box changes size. If it would stick out it
// is pushed back and the share is updated: content 1000, box 400 and share 0.9 give x = 700, which
// is cut to 600, and the share becomes 0.8.
double ConfSubtitleMainPage::_getPositionX(double contentWidth, double boxWidth) {
  double x = 0;
  if (!_moved) {
    x = (contentWidth - boxWidth) / 2;
  } else {
    x = _centerRatio * contentWidth - boxWidth / 2;
    if (x < 0) {
      x = 0;
      if (contentWidth > 0) _centerRatio = (x + boxWidth / 2) / contentWidth;
    } else if (x + boxWidth > contentWidth) {
      x = contentWidth - boxWidth;
      if (contentWidth > 0) _centerRatio = (x + boxWidth / 2) / contentWidth;
    }
  }
  _positionX = x;
  return x;
}

double ConfSubtitleMainPage::_getPositionY(double contentHeight, double boxHeight) {
  double y = _moved ? _positionY : kBottomGap;
  // Unlike x, the vertical place is a fixed distance from the bottom. A box that grows past the
  // top is lowered, and the lowered value is stored, so it doesn't climb back by itself.
  if (_moved && y + boxHeight > contentHeight) y = contentHeight - boxHeight;
  _positionY = y;
  return y;
}

void ConfSubtitleMainPage::_syncNaSubtitleLoacation() {
  // Sends the layout just computed, with y still counted from the bottom. It must follow the two
  // position calls in layoutBox(), which set these fields.
  DesktopChannelManager::instance().floatWidgetHitTest(
      kHitTestTag, true,
      Json{{"x", _positionX},
           {"y", _positionY},
           {"w", _viewModel->_getSubtitleWidth()},
           {"h", _viewModel->_getSubtitleHeight()}});
}

void ConfSubtitleMainPage::panUpdate(double dx, double dy) {
  if (!mainEngine_) return;
  const double boxWidth = _viewModel->_getSubtitleWidth();
  const double boxHeight = _viewModel->_getSubtitleHeight();
  // From here on the position functions use the stored place instead of the centred default.
  _moved = true;
  _dragging = true;
  // The inner max keeps the upper bound from going below zero when the box is wider than the page;
  // std::clamp requires its bounds in order.
  _positionX = std::clamp(_positionX + dx, 0.0, std::max(0.0, width() - boxWidth));
  // dy grows downwards and _positionY upwards, hence the minus sign.
  _positionY = std::clamp(_positionY - dy, 0.0, std::max(0.0, height() - boxHeight));
  // Without this, layoutBox() would compute x from the old share and undo the move. For x = 300, a
  // box of 400 and a width of 1000 it is 0.5.
  _centerRatio = width() > 0 ? (_positionX + boxWidth / 2) / width() : 0;
  layoutBox();
}

void ConfSubtitleMainPage::panEnd() { _dragging = false; }

void ConfSubtitleMainPage::boxEntered() {
  // During a drag the pointer may cross the box's edge; reacting would rebuild the title row in
  // the middle of the move. The no-speaker style has no title row to reveal.
  if (_dragging || _viewModel->subtitleStyle() == ConfSubtitleStyle::noSpeak) return;
  if (mainEngine_)
    _viewModel->setShowHover(true);
  else
    engine::detach(_viewModel->mouseEnterForWin());
}

void ConfSubtitleMainPage::boxLeft() {
  if (_dragging || _viewModel->subtitleStyle() == ConfSubtitleStyle::noSpeak) return;
  if (mainEngine_) {
    _viewModel->setShowHover(false);
  } else {
    engine::detach(_viewModel->mouseExitForWin());
  }
  // Starts the silence period afresh, so the captions stay for a full kSilenceMs after the pointer
  // leaves.
  _startTimer();
}

void ConfSubtitleMainPage::expandOrFold() {
  // Ends any drag first; while the flag is set, boxEntered() and boxLeft() ignore the pointer.
  _dragging = false;
  _viewModel->expandSubtitle();
}

void ConfSubtitleMainPage::close() { _viewModel->closeDesktopSubtitle(); }

void ConfSubtitleMainPage::_resetUI() {
  _positionX = 0;
  _positionY = 0;
  _centerRatio = 0;
  // Once this is false the stored position and share are no longer read, and the next layout
  // centres the box at kBottomGap.
  _moved = false;
  _dragging = false;
  _viewModel->setShowHover(false);
}

void ConfSubtitleMainPage::_startTimer() {
  // Only the single style times out. The check precedes _stopTimer(), so a call in another style
  // leaves a running timer as it is.
  if (_viewModel->subtitleStyle() != ConfSubtitleStyle::single) return;
  _stopTimer();
  std::weak_ptr<bool> alive = alive_;
  // Repeating rather than one-shot: a tick that falls while the box is hovered changes nothing,
  // and the next one tries again.
  _timer = engine::Scheduler::current().repeating(kSilenceMs, [this, alive] {
    if (!alive.lock()) return;
    // The style is checked again because the user may have expanded the box since the timer
    // started.
    if (_viewModel->subtitleStyle() != ConfSubtitleStyle::multiple && !_viewModel->showHover())
      _viewModel->setSubtitleStyle(ConfSubtitleStyle::noSpeak);
  });
}

void ConfSubtitleMainPage::_stopTimer() {
  if (_timer) engine::Scheduler::current().cancel(_timer);
  // Zero means that no timer is running, which makes repeated calls harmless.
  _timer = 0;
}

void ConfSubtitleMainPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Skipped while hidden, since layoutBox() would replace the one-pixel mask with the box's full
  // area.
  if (!_hidden) layoutBox();
}

// In its own window the box is moved by its title row and by the
// no-speaker view; the captions keep their presses for reading and copying.
bool ConfSubtitleMainPage::startsWindowDrag(QPointF inBox) const {
  if (_viewModel->subtitleStyle() == ConfSubtitleStyle::noSpeak) return true;
  // The title row exists only while hovered, so otherwise no press on the captions starts a drag.
  return title_ && title_->geometry().contains(inBox.toPoint());
}

bool ConfSubtitleMainPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched != box_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Enter:
      boxEntered();
      break;
    case QEvent::Leave:
      boxLeft();
      break;
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      pressed_ = true;
      // Global coordinates are used because the box moves under the pointer during a drag, which
      // would shift positions local to it.
      pressAt_ = mouse->globalPosition();
      if (!mainEngine_ && startsWindowDrag(mouse->position())) {
        // The host moves the window with the pointer.
        _dragging = true;
        DesktopChannelManager::instance().startDragWindow();
      }
      break;
    }
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // Moves count only after a left press, and only in the main engine; in its own window the
      // host does the moving.
      if (!pressed_ || !mainEngine_) break;
      const QPointF now = mouse->globalPosition();
      panUpdate(now.x() - pressAt_.x(), now.y() - pressAt_.y());
      // Each move is applied as a step from the last one, so the reference point has to advance
      // with it.
      pressAt_ = now;
      break;
    }
    case QEvent::MouseButtonRelease:
      pressed_ = false;
      // Clears the drag flag in both modes, so hover handling resumes after a window drag too.
      panEnd();
      break;
    default:
      break;
  }
  // The box's events are observed, not consumed: they go on to the box after the handling above.
  return QWidget::eventFilter(watched, event);
}
