/*
 * Draws the AR settings page's tab bar and its rounded camera preview, both fed by one shared view
 * model. The tab bar keeps no copy of the tabs: it reads the model's list and current tab at each
 * paint and hit test, and repaints when the model notifies. A press notes the entry under it, a
 * drag past the slop forgets it, and a release hands the noted tab to the model. The preview
 * listens to the camera state instead and replaces its video widget at each change.
 */
#include "app/meeting/extras/conf_setting/ar_setting_page_frame.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <utility>

#include "app/meeting/service/zelk_meeting_video_widget.h"
#include "app/meeting/windows/settings/conf_setting_view_model.h"

namespace {

const QColor kLine(0x3F, 0x3F, 0x42);
const QColor kCurrent(0xF2, 0xF3, 0xF5);
const QColor kOther(0xDC, 0xDD, 0xE0);
const QColor kUnderline(0x4D, 0x88, 0xFF);
const QColor kPreviewBackground(0x12, 0x12, 0x14);
constexpr int kNameTop = 20;
// The names' 14-point lines are 1.1 high.
constexpr double kNameLine = 14 * 1.1;
constexpr int kSecondTabGap = 16;

// Used both to measure the names and to paint them; the two must stay on the same font, or entries
// and hit areas stop fitting the drawn text.
QFont nameFont(const QWidget& w) {
  QFont f = w.font();
  f.setPixelSize(14);
  return f;
}

// Keeps the preview inside its rounded corners and rebuilds it when the
// camera state changes.
class RoundedPreview : public QWidget {
 public:
  RoundedPreview(std::shared_ptr<ZelkArSettingViewModel> model, QWidget* parent)
      : QWidget(parent), model_(std::move(model)) {
    setFixedSize(ArSettingPageFrame::kWidth, ArSettingPageFrame::kPreviewHeight);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    rebuild();
    // This listener is not removed when the widget goes. It holds a weak token instead: alive_
    // dies with the widget, the lock then fails, and the captured `this` is not touched.
    std::weak_ptr<bool> alive = alive_;
    model_->cameraState.addListener([this, alive](const CameraState&) {
      if (alive.lock()) rebuild();
    });
  }

 protected:
  // A mask shows the pixels set to color1 and cuts the color0 ones, so the bitmap starts empty and
  // the rounded shape is filled in. It also clips the child video widget, which the background
  // painted in paintEvent() could not do.
  void resizeEvent(QResizeEvent*) override {
    // Painted, not converted from the outline's polygon: that region drops the
    // right and bottom edges and leaves the lower corners nearly square.
    QBitmap shape(size());
    shape.fill(Qt::color0);
    QPainter p(&shape);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), ArSettingPageFrame::kPreviewRadius,
                        ArSettingPageFrame::kPreviewRadius);
    p.fillPath(path, Qt::color1);
    // Painting on the bitmap has to end before the bitmap is handed over as the mask.
    p.end();
    setMask(shape);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect(), ArSettingPageFrame::kPreviewRadius,
                        ArSettingPageFrame::kPreviewRadius);
    p.fillPath(path, kPreviewBackground);
  }

 private:
  // The old preview goes first; deleting it also takes it out of the layout, so the layout holds
  // one preview at a time. On the first call preview_ is null and the delete does nothing.
  void rebuild() {
    delete preview_;
    preview_ = new ZelkMeetingVideoPreviewWidget(&model_->previewTextureId,
                                                 VideoRenderScaleMode::cropFill, this);
    layout_->addWidget(preview_);
  }
  std::shared_ptr<ZelkArSettingViewModel> model_;
  QVBoxLayout* layout_ = nullptr;
  ZelkMeetingVideoPreviewWidget* preview_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

ArSettingTabBar::ArSettingTabBar(std::shared_ptr<ZelkArSettingViewModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setFixedSize(ArSettingPageFrame::kWidth, ArSettingPageFrame::kTabBarHeight);
  setCursor(Qt::PointingHandCursor);
  // The lambda holds a bare `this`, so the destructor must take it out of the model, which may
  // outlive the bar.
  listener_ = model_->addListener([this] { update(); });
}

ArSettingTabBar::~ArSettingTabBar() { model_->removeListener(listener_); }

bool ArSettingTabBar::isEnglish() const { return ConfSettingViewModel::isEnglishWindow(); }

// Adds up the widths of the entries before `position`. An entry is as wide as its name or its
// underline, whichever is wider: in English a first name 100 wide still takes 128, and the second
// tab starts at 128 + 16 = 144. A position outside the list gives an empty rectangle.
QRect ArSettingTabBar::entryRect(int position) const {
  const QFontMetrics metrics(nameFont(*this));
  int left = 0;
  for (int i = 0; i < static_cast<int>(model_->tabItems.size()); ++i) {
    const auto& tab = model_->tabItems[static_cast<size_t>(i)];
    if (tab.index == 1) left += kSecondTabGap;
    const int underline = tab.index == 0 ? (isEnglish() ? 128 : 56) : (isEnglish() ? 46 : 28);
    const int w =
        std::max(metrics.horizontalAdvance(QString::fromStdString(tab.tabName)), underline);
    if (i == position) return QRect(left, 0, w, height());
    left += w;
  }
  return {};
}

// The widths repeat the minimums of entryRect(), so the underline cannot run past its entry;
// change them together. The top is 20 + 15.4 + 6 = 41.4, cut to 41, so rows 41 and 42 are filled
// and row 43 is left to the bottom line. With no current tab in the list the result is empty and
// nothing is drawn.
QRect ArSettingTabBar::underlineRect() const {
  for (int i = 0; i < static_cast<int>(model_->tabItems.size()); ++i) {
    const auto& tab = model_->tabItems[static_cast<size_t>(i)];
    if (tab.index != model_->currentTab.index) continue;
    const int w = tab.index == 0 ? (isEnglish() ? 128 : 56) : (isEnglish() ? 46 : 28);
    // 6 under the name's line, just above the bar's bottom line.
    return QRect(entryRect(i).left(), static_cast<int>(kNameTop + kNameLine + 6), w, 2);
  }
  return {};
}

void ArSettingTabBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(nameFont(*this));
  for (int i = 0; i < static_cast<int>(model_->tabItems.size()); ++i) {
    const auto& tab = model_->tabItems[static_cast<size_t>(i)];
    const bool current = tab.index == model_->currentTab.index;
    const QRect entry = entryRect(i);
    p.setPen(current ? kCurrent : kOther);
    p.drawText(QRectF(entry.left(), kNameTop, entry.width(), kNameLine),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
               QString::fromStdString(tab.tabName));
  }
  p.fillRect(underlineRect(), kUnderline);
  p.fillRect(0, height() - 1, width(), 1, kLine);
}

// A tap is a left press that stays near; it selects the entry it went down
// on, wherever the release lands.
void ArSettingTabBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Cleared before the tap is judged, so a release that is no tap leaves no entry behind for the
  // next one.
  const int entry = std::exchange(pressedEntry_, -1);
  if (tap_.release(event->globalPosition()) != TapSlop::Release::tap) return;
  // The index dates from the press, and the model's list may have changed since, so it is checked
  // against the present size.
  if (entry >= 0 && entry < static_cast<int>(model_->tabItems.size()))
    model_->changeSelectTab(model_->tabItems[static_cast<size_t>(entry)]);
}

void ArSettingTabBar::mouseMoveEvent(QMouseEvent* event) {
  if (tap_.move(event->globalPosition())) pressedEntry_ = -1;
}

QWidget* ArSettingPageFrame::_buildSettingTabBar(std::shared_ptr<ZelkArSettingViewModel> model,
                                                 QWidget* parent) {
  return new ArSettingTabBar(std::move(model), parent);
}

QWidget* ArSettingPageFrame::_buildVideoRender(std::shared_ptr<ZelkArSettingViewModel> model,
                                               QWidget* parent) {
  return new RoundedPreview(std::move(model), parent);
}

void ArSettingTabBar::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  // A press in the gap before the second tab or right of the last one matches no entry and leaves
  // -1, so its release selects nothing.
  pressedEntry_ = -1;
  const QPoint at = event->position().toPoint();
  for (int i = 0; i < static_cast<int>(model_->tabItems.size()); ++i)
    if (entryRect(i).contains(at)) pressedEntry_ = i;
  tap_.press(event->globalPosition());
}
