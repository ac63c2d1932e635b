#pragma once
// The microphone button of the small window's strip while the user shares
// the screen: its looks follow the microphone state, its fault and whether
// the user speaks; a click reports it and works the microphone.
#include <QWidget>
#include <memory>

class ConfSmallWindowToolBarButtonV2;
class ConfToolBarStateChangeNotifier;

class ConfSmallShareMicButton : public QWidget {
 public:
  explicit ConfSmallShareMicButton(std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar,
                                   QWidget* parent = nullptr);
  ~ConfSmallShareMicButton() override;

  ConfSmallWindowToolBarButtonV2* button() const { return button_; }
  // The images (normal, hover, pressed) and tooltip shown now.
  QStringList images() const { return images_; }
  const QString& tooltip() const { return tooltip_; }
  bool animated() const { return animated_; }

 private:
  void follow();
  void build();

  std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar_;
  ConfSmallWindowToolBarButtonV2* button_ = nullptr;
  QStringList images_;
  QString tooltip_;
  bool animated_ = false;
  int key_ = -1;
  const void* watched_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
