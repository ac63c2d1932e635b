/*
 * Draws a keypad panel with a number display above it and an arrow below, and turns taps into
 * digits in a DialPageViewModel. The key widgets write to the model, whose listener calls
 * onChanged; that repaints the parts that differ from the state last shown. Display and keys read
 * the model when they paint, so it is the single source of both digits and highlight. Clearing the
 * highlight is delayed and may come due after the page is gone, which the page's alive_ token
 * detects.
 */
#include "app/meeting/windows/dial/conf_desktop_dial_page.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <nlohmann/json.hpp>

#include "app/im/panels/global_floating_panel_routes.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/controls/tap_slop.h"
#include "platform/engine/scheduler.h"

namespace {

constexpr QRgb kText = 0xFF11141A;
constexpr QRgb kLine = 0xFFE6E8EB;
constexpr QRgb kPressed = 0xFFF0F1F3;
constexpr int kColumns = 3;

}  // namespace

// Nested in the page so that it can reach the page's view model and alive_ token. The pressed
// state is one value in the model, so at most one key is highlighted.
class ConfDesktopDialPage::KeyView : public QWidget {
 public:
  KeyView(ConfDesktopDialPage& page, int index, QWidget* parent)
      : QWidget(parent), page_(page), index_(index), key_(kKeys.at(static_cast<size_t>(index))) {
    setObjectName(QStringLiteral("DialKey") + QString::fromLatin1(key_));
    // onChanged finds the keys to repaint by this name, so it must stay equal to the text passed
    // to changeTapDownKey.
    setAccessibleName(QString::fromLatin1(key_));
    setCursor(Qt::PointingHandCursor);
  }
  bool pressed() const { return page_.viewModel_->tapDownKey == key_; }

 protected:
  // Pressing only highlights the key; its digit is added on release, and only if the gesture still
  // counts as a tap.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    tap_.press(e->globalPosition());
    page_.viewModel_->changeTapDownKey(key_);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // Moved too far from where it went down: the tap is cancelled now.
    if (tap_.move(e->globalPosition())) releaseLater();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    // A none result ends here, with no digit and no timer. A tap adds the key, and any other
    // result just clears the highlight.
    const TapSlop::Release release = tap_.release(e->globalPosition());
    if (release == TapSlop::Release::none) return;
    if (release == TapSlop::Release::tap) page_.viewModel_->addKeyNum(key_);
    releaseLater();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (pressed()) p.fillRect(rect(), QColor::fromRgba(kPressed));
    p.setPen(QPen(QColor::fromRgba(kLine), 1));
    // Each key draws its top line, and its left line unless it is in the first column, so
    // neighbours never double a border and the panel's sides stay open. Index 4, in column 1,
    // draws both. The last row adds the bottom line: with twelve keys, indexes 9 to 11. The 0.5
    // offsets centre the one-pixel pen on a pixel row or column.
    const int column = index_ % kColumns;
    const bool lastRow = index_ >= static_cast<int>(kKeys.size()) - kColumns;
    if (column > 0) p.drawLine(QPointF(0.5, 0), QPointF(0.5, height()));
    p.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
    if (lastRow) p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    const TextStyle style = baseTextStyle(26, 300, QColor::fromRgba(kText));
    p.setFont(style.font);
    p.setPen(style.color);
    // The star sits high in its glyph box.
    const double shift = std::string_view(key_) == "*" ? 8 : 0;
    p.drawText(QRectF(rect()).translated(0, shift), Qt::AlignCenter, QString::fromLatin1(key_));
  }

 private:
  // The delay keeps the highlight visible after a very short tap. The callback captures the page
  // and a weak token but not this key, and touches the page only while the token lives.
  void releaseLater() {
    std::weak_ptr<bool> alive = page_.alive_;
    ConfDesktopDialPage* page = &page_;
    engine::Scheduler::current().singleShot(kReleaseMs, [alive, page] {
      if (!alive.expired()) page->viewModel_->changeTapDownKey(std::nullopt);
    });
  }

  ConfDesktopDialPage& page_;
  int index_;
  const char* key_;
  TapSlop tap_;
};

namespace {

// Fetches its text at each paint, so update() is enough to show new digits.
class DisplayView : public QWidget {
 public:
  DisplayView(std::function<QString()> text, QWidget* parent)
      : QWidget(parent), text_(std::move(text)) {
    setObjectName(QStringLiteral("DialDisplay"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const TextStyle style = baseTextStyle(28, 400, QColor::fromRgba(kText));
    p.setFont(style.font);
    p.setPen(style.color);
    p.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter, text_());
  }

 private:
  std::function<QString()> text_;
};

}  // namespace

ConfDesktopDialPage::ConfDesktopDialPage(const nlohmann::ordered_json& arguments, QWidget* parent)
    : QWidget(parent), viewModel_(std::make_unique<DialPageViewModel>()) {
  setObjectName(QStringLiteral("ConfDesktopDialPage"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(kWidth, kPanelHeight + kArrowHeight);
  display_ = new DisplayView([this] { return displayText(); }, this);
  display_->setGeometry(0, 0, kWidth, kDisplayHeight);
  // The division drops any remainder, so the number of keys must be a multiple of kColumns for the
  // rows to fit the keypad's height.
  const int rows = static_cast<int>(kKeys.size()) / kColumns;
  for (int i = 0; i < static_cast<int>(kKeys.size()); ++i) {
    auto* key = new KeyView(*this, i, this);
    const int column = i % kColumns, row = i / kColumns;
    // Both edges come from the full width, so rounding leaves no gap or overlap between keys. A
    // width of 100 would give edges 0, 33, 66 and 100, the last column taking the spare pixel.
    // Rows work the same way.
    const int left = kWidth * column / kColumns, right = kWidth * (column + 1) / kColumns;
    const int top = kDisplayHeight + kKeypadHeight * row / rows;
    const int bottom = kDisplayHeight + kKeypadHeight * (row + 1) / rows;
    key->setGeometry(left, top, right - left, bottom - top);
    keys_[static_cast<size_t>(i)] = key;
  }
  // Added after the display and keys exist, because onChanged uses them, and before
  // updateInputNum, so that a change it reports is seen.
  listener_ = makeListener<void()>([this] { onChanged(); });
  viewModel_->addListener(listener_);
  // Stays empty when the arguments are no object, or inputKeyNum is missing or not a string.
  std::optional<std::string> given;
  if (arguments.is_object()) {
    const auto it = arguments.find("inputKeyNum");
    if (it != arguments.end() && it->is_string()) given = it->get<std::string>();
  }
  viewModel_->updateInputNum(given);
}

// Dropping the token first turns a pending highlight timer into a no-op. The listener leaves
// before the model is disposed, so disposal cannot call back into the page.
ConfDesktopDialPage::~ConfDesktopDialPage() {
  alive_.reset();
  viewModel_->removeListener(listener_);
  viewModel_->dispose();
}

QWidget* ConfDesktopDialPage::key(int index) const { return keys_.at(static_cast<size_t>(index)); }

// Keeps the end of a long number, where new digits appear. If kShownDigits were 4, "123456" would
// become "...3456", while "1234" would stay whole.
QString ConfDesktopDialPage::displayTextFor(const std::string& digits) {
  const QString text = QString::fromStdString(digits);
  if (text.size() <= kShownDigits) return text;
  return QStringLiteral("...") + text.right(kShownDigits);
}

QString ConfDesktopDialPage::displayText() const { return displayTextFor(viewModel_->inputKeyNum); }

void ConfDesktopDialPage::onChanged() {
  if (viewModel_->inputKeyNum != shownDigits_) {
    shownDigits_ = viewModel_->inputKeyNum;
    display_->update();
  }
  if (viewModel_->tapDownKey != shownPressed_) {
    // Only the keys whose highlight changes are redrawn.
    for (KeyView* key : keys_) {
      const std::string name = key->accessibleName().toStdString();
      if (name == shownPressed_ || name == viewModel_->tapDownKey) key->update();
    }
    // Updated only after the loop, which needs the old key to erase its highlight and the new one
    // to draw it.
    shownPressed_ = viewModel_->tapDownKey;
  }
}

void ConfDesktopDialPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A box with rounded corners, as the other float pages draw theirs, and its arrow at the
  // middle of the bottom edge, towards the dial button.
  QPainterPath panel;
  panel.addRoundedRect(QRectF(0, 0, kWidth, kPanelHeight), kPanelRadius, kPanelRadius);
  const double arrowLeft = (kWidth - kArrowWidth) / 2.0;
  QPainterPath arrow;
  // The arrow's base starts half a pixel inside the panel, so the two shapes overlap and unite
  // without a smoothed seam between them. Its tip reaches the widget's bottom edge.
  arrow.moveTo(arrowLeft, kPanelHeight - 0.5);
  arrow.lineTo(arrowLeft + kArrowWidth / 2.0, kPanelHeight + kArrowHeight);
  arrow.lineTo(arrowLeft + kArrowWidth, kPanelHeight - 0.5);
  arrow.closeSubpath();
  p.fillPath(panel.united(arrow), Qt::white);
}

// Each opening of the route builds a new page, which takes its starting digits from the route's
// arguments.
void addMeetingDialFloatPage(GlobalFloatingPanelRoutes& routes) {
  routes.add("conf_desktop_dial_page", GlobalFloatingPanelRoutes::Arguments::object,
             [](const nlohmann::ordered_json& arguments) -> QWidget* {
               return new ConfDesktopDialPage(arguments);
             });
}
