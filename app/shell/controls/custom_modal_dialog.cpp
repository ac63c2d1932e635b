/*
 * Builds an alert panel 240 wide: icon, title, content and one or two buttons in a column, with an
 * optional close button on top. The label widths decide how the buttons are arranged, and the same
 * decision tells the panel which action the Return key runs. Buttons and keys just run the
 * caller's callbacks; nothing here closes the panel.
 */
#include "app/shell/controls/custom_modal_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/mac_desktop_exit_button.h"
#include "app/shell/controls/pointer_region.h"

namespace {

constexpr char kAppIcon[] = "images/setting/tarvoqe_icon.png";
const QColor kDefaultBlue(0xFF318BFF);
const QColor kOtherGrey(0xFFC2C0BF);
const QColor kPanelGrey(0xFFECECEC);
// Black at alpha 217 of 255, about 85 percent.
const QColor kText85(0, 0, 0, 217);

// Measures with the same font that ModalDialogButton paints with; if the two differ, the choice of
// arrangement no longer matches what is drawn.
double labelWidth(const QString& text) {
  return QFontMetricsF(baseTextStyle(13).font).horizontalAdvance(text);
}

class ModalPanel : public QWidget {
 public:
  ModalPanel(std::function<void()> onEnter, QWidget* parent)
      : QWidget(parent), onEnter_(std::move(onEnter)) {
    // A plain QWidget takes no keyboard focus by default, and without focus keyPressEvent would
    // not be called.
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(path, kPanelGrey);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // The Enter key of the main block only, not the keypad's.
    if (event->key() == Qt::Key_Return) {
      onEnter_();
      return;
    }
    // Other keys get the default handling, which lets them travel on to the parent.
    QWidget::keyPressEvent(event);
  }
  // Takes the focus on being shown, so Return works without a click on the panel first.
  void showEvent(QShowEvent*) override { setFocus(Qt::OtherFocusReason); }

 private:
  std::function<void()> onEnter_;
};

class IconBox : public QWidget {
 public:
  explicit IconBox(QWidget* parent) : QWidget(parent) {
    setFixedSize(54, 54);
    auto* image = ImageLoader::fromPath(kAppIcon, 52, 52).build(this);
    // The 52 by 52 image leaves one pixel on all sides of the 54 by 54 box for the outline.
    image->setGeometry(1, 1, 52, 52);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xFFE0E0E0), 1));
    // A pen 1 wide is centred on its path, so the half-pixel inset puts the straight edges on
    // whole pixels inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }
};

QLabel* textLabel(const QString& text, double size, bool bold, QColor color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  TextStyle style = baseTextStyle(size, bold ? 700 : 400, color);
  label->setFont(style.font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setAlignment(Qt::AlignHCenter);
  label->setWordWrap(true);
  // The side margins leave 240 - 2 * 18 = 204 for a line of text before it wraps.
  label->setContentsMargins(18, 0, 18, 0);
  return label;
}

}  // namespace

ModalDialogButton::ModalDialogButton(QString text, bool isDefault, std::function<void()> onTap,
                                     int width, QWidget* parent)
    : PointerRegion(parent), text_(std::move(text)), isDefault_(isDefault), onTap_(std::move(onTap)) {
  setFixedSize(width, 28);
  setCursor(Qt::PointingHandCursor);
}

void ModalDialogButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 6, 6);
  painter.fillPath(path, isDefault_ ? kDefaultBlue : kOtherGrey);
  painter.setFont(baseTextStyle(13).font);
  painter.setPen(isDefault_ ? QColor(Qt::white) : kText85);
  painter.drawText(rect(), Qt::AlignCenter, text_);
}

void ModalDialogButton::tap() {
  if (onTap_) onTap_();
}

CustomModalDialog::Arrangement CustomModalDialog::arrangement() const {
  // One missing label is enough for the single-button form, whatever firstIsDefault says.
  if (firstButtonText.isEmpty() || secondButtonText.isEmpty()) return Arrangement::one;
  // The limit applies to the wider label and is exclusive: 87 still goes side by side, while 88
  // stacks both buttons at the larger width of 208.
  if (labelWidth(firstButtonText) > 87 || labelWidth(secondButtonText) > 87) {
    return Arrangement::stacked;
  }
  return Arrangement::sideBySide;
}

QWidget* CustomModalDialog::build(QWidget* parent) const {
  const Arrangement kind = arrangement();
  // The key handler lives as long as the panel, so it captures a copy of the description and not
  // this struct.
  const CustomModalDialog self = *this;
  auto onEnter = [self, kind] {
    // Picks the button that is painted as the default. With a single button that is whichever has
    // a label: an empty first text and "OK" as the second runs onSecondButton. With two,
    // firstIsDefault decides.
    bool first = kind == Arrangement::one ? !self.firstButtonText.isEmpty() : self.firstIsDefault;
    const auto& action = first ? self.onFirstButton : self.onSecondButton;
    if (action) action();
  };
  auto* panel = new ModalPanel(onEnter, parent);
  panel->setObjectName(QStringLiteral("CustomModalDialog"));
  panel->setFixedWidth(240);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addSpacing(20);
  column->addWidget(new IconBox(panel), 0, Qt::AlignHCenter);
  column->addSpacing(20);
  column->addWidget(textLabel(title, 13, true, kText85, panel));
  column->addSpacing(10);
  column->addWidget(textLabel(content, 11, false, Qt::black, panel));
  column->addSpacing(16);
  switch (kind) {
    case Arrangement::one: {
      // The first button is preferred when it has a label, matching the choice in onEnter. The
      // button is painted as the default because it is the sole one.
      const bool first = !firstButtonText.isEmpty();
      column->addWidget(new ModalDialogButton(first ? firstButtonText : secondButtonText, true,
                                              first ? onFirstButton : onSecondButton, 228, panel),
                        0, Qt::AlignHCenter);
      break;
    }
    // The second button goes on top and the first below it, the reverse of reading order side by
    // side.
    case Arrangement::stacked:
      column->addWidget(new ModalDialogButton(secondButtonText, !firstIsDefault, onSecondButton,
                                              208, panel),
                        0, Qt::AlignHCenter);
      column->addSpacing(10);
      column->addWidget(new ModalDialogButton(firstButtonText, firstIsDefault, onFirstButton, 208,
                                              panel),
                        0, Qt::AlignHCenter);
      break;
    case Arrangement::sideBySide: {
      auto* row = new QHBoxLayout;
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(0);
      // Two buttons of 116 take 232 of the 240, and the three stretches share the remaining 8 as
      // margins and gap.
      row->addStretch();
      row->addWidget(new ModalDialogButton(firstButtonText, firstIsDefault, onFirstButton, 116, panel));
      row->addStretch();
      row->addWidget(new ModalDialogButton(secondButtonText, !firstIsDefault, onSecondButton, 116, panel));
      row->addStretch();
      column->addLayout(row);
      break;
    }
  }
  column->addSpacing(16);
  if (cancelAble) {
    auto* close = MacDesktopExitButton{onClose}.build(panel);
    // The close button is not in the column, so it is placed by hand and raised above the other
    // children.
    close->move(6, 6);
    close->raise();
  }
  // The width is fixed, so this settles the height; it has to follow the filling of the column.
  panel->adjustSize();
  return panel;
}
