#pragma once
// A one-button confirm tip laid over a page at its top centre, such as the
// meeting-room device pages' "the host started recording". One per engine;
// a new tip replaces the one on screen.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class ZelkDesktopConfirmTip {
 public:
  static constexpr int kWidth = 360;
  static constexpr int kTop = 20;
  static constexpr int kRadius = 6;
  static constexpr int kPaddingX = 20;
  static constexpr int kPaddingY = 16;
  static constexpr int kButtonGap = 12;
  static constexpr int kButtonWidth = 80;
  static constexpr int kButtonHeight = 28;

  // Keeps `context`, the page the tip goes over, and gives the engine's tip.
  static ZelkDesktopConfirmTip& of(QWidget* context);

  // `message` is rich text; its links do what the caller connects to the
  // label's linkActivated.
  void show(std::optional<QString> message);
  // Nothing happens while no tip is shown.
  void hide();

  // The tip on screen, or null.
  QWidget* entry() const { return entry_; }
  QString rightButtonText() const { return rightButtonText_; }

 private:
  QPointer<QWidget> context_;
  QPointer<QWidget> entry_;
  std::optional<QString> message_;
  QString rightButtonText_ = QStringLiteral("我知道了");
};
