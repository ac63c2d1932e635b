#pragma once
// The tool bar of the small meeting window. In the normal small style it
// lays a top row (recording indicator, collapse button) and a bottom bar
// (microphone, camera, full mode) over the video and is the handle that
// moves the window; minimized it is one expand button; with the side panel
// shown it is a strip with the mini-mode button. Its two image buttons
// serve the small window's other strips too.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/state/conf_front_engine_type.h"
#include "app/shell/controls/tap_slop.h"

class ConfMemberListViewModel;
class ConfToolBarStateChangeNotifier;
class ConferenceMember;

// Views laid over a button's image, made for it.
using ConfButtonLayer = std::function<QWidget*(QWidget* parent)>;

// The 24-pixel button: a gap of 12, then the image.
class ConfSmallWindowToolBarButton : public QWidget {
 public:
  ConfSmallWindowToolBarButton(std::function<void(QRectF)> onTap, std::function<void()> onMouseDown,
                               QString normalImage, QString pressedImage, QString tooltip,
                               std::vector<ConfButtonLayer> layers = {}, QWidget* parent = nullptr);
  bool pressed() const { return pressed_; }
  const QString& image() const { return pressed_ ? pressedImage_ : normalImage_; }
  const QString& tooltip() const { return tooltip_; }
  int layerCount() const { return static_cast<int>(layers_.size()); }
  // New looks for the same button: a press in progress carries on.
  void setLook(QString normalImage, QString pressedImage, QString tooltip,
               std::vector<ConfButtonLayer> layers = {});
  // The press that follows the mouse-down handler: the handle around the
  // button hears of the same press.
  void setPressFollower(std::function<void()> follower) { follower_ = std::move(follower); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  TapSlop tap_;
  std::function<void(QRectF)> onTap_;
  std::function<void()> onMouseDown_;
  std::function<void()> follower_;
  QString normalImage_, pressedImage_, tooltip_;
  bool pressed_ = false;
  std::vector<QWidget*> layers_;
};

// The 20-pixel button of the small window's screen-share strip.
class ConfSmallWindowToolBarButtonV2 : public QWidget {
 public:
  ConfSmallWindowToolBarButtonV2(std::function<void(QRectF)> onTap, QString normalImage,
                                 QString hoverImage, QString pressedImage, QString tooltip,
                                 std::vector<ConfButtonLayer> layers = {},
                                 QWidget* parent = nullptr);
  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }
  const QString& image() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  TapSlop tap_;
  std::function<void(QRectF)> onTap_;
  QString normalImage_, hoverImage_, pressedImage_, tooltip_;
  bool hovered_ = false, pressed_ = false;
};

class ConfSmallWindowToolBar : public QWidget {
 public:
  static constexpr char kTag[] = "ConfSmallWindowToolBar";
  enum class Form { nothing, fullHandle, shareHandle, expandButton, maximumStrip };

  ConfSmallWindowToolBar(std::shared_ptr<ConfWindowStateChangeNotifier> window,
                         std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar,
                         std::shared_ptr<ConfMemberListViewModel> members,
                         QWidget* parent = nullptr);
  ~ConfSmallWindowToolBar() override;

  Form form() const { return form_; }
  bool buttonPressed() const { return buttonPressed_; }
  // The parts shown now, or null.
  ConfSmallWindowToolBarButton* micButton() const { return mic_; }
  ConfSmallWindowToolBarButton* cameraButton() const { return camera_; }
  ConfSmallWindowToolBarButton* fullButton() const { return full_; }
  ConfSmallWindowToolBarButton* miniButton() const { return mini_; }
  QWidget* collapseButton() const { return collapse_; }
  QWidget* expandButton() const { return expand_; }
  QWidget* recordingIndicator() const { return recording_; }
  QWidget* bottomBar() const { return bottom_; }

  void _onStyleChanged(std::optional<ConfMainWndStyle> mainWindowStyle,
                       std::optional<ConfSmallWndStyle> smallWindowStyle);
  void _onButtonClick(ConfButton button);
  void _onButtonMouseDown();
  void _startDragWindow();

 protected:
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  struct Key;
  void follow();
  void build();
  void clear();
  void buildHandle(bool full);
  void buildExpand();
  void buildMaximum();
  void place();
  ConfSmallWindowToolBarButton* micButtonFor(QWidget* parent);
  ConfSmallWindowToolBarButton* cameraButtonFor(QWidget* parent);
  void lookMic();
  void lookCamera();
  void buildRecording();
  Key keyNow() const;
  void watchSpeaking();

  std::shared_ptr<ConfWindowStateChangeNotifier> window_;
  std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar_;
  std::shared_ptr<ConfMemberListViewModel> members_;
  std::unique_ptr<Key> key_;
  Form form_ = Form::nothing;
  bool buttonPressed_ = false;
  std::vector<QWidget*> parts_;
  QWidget* top_ = nullptr;
  QWidget* bottom_ = nullptr;
  QWidget* recording_ = nullptr;
  QWidget* collapse_ = nullptr;
  QWidget* expand_ = nullptr;
  ConfSmallWindowToolBarButton* mic_ = nullptr;
  ConfSmallWindowToolBarButton* camera_ = nullptr;
  ConfSmallWindowToolBarButton* full_ = nullptr;
  ConfSmallWindowToolBarButton* mini_ = nullptr;
  const ConferenceMember* watched_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
