#pragma once
// The prepare window's page: the top bar with the encryption mark, the
// settings button, the centre area of the mode (name and invitees, the
// meeting to join, or the meeting code), the enter button and the device
// row.
#include <QRectF>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/services/event_bus.h"
#include "app/services/listener_list.h"
#include "app/shell/controls/howling_listener.h"
#include "app/shell/controls/tap_slop.h"

class ConfPrepareStateChangeNotifier;
class ConfPrepareChannel;
class QLineEdit;
struct CustomSlider;
class CustomSliderState;
class QLabel;

// One edit of the meeting-code field: at most 11 characters, digits only,
// a space after the 3rd and the 6th digit; the caret stays behind the same
// digit.
struct MeetingCodeEdit {
  QString text;
  int caret = 0;
};
MeetingCodeEdit formatMeetingCodeEdit(const QString& edited, int caret);

class ConfPreparePage : public QWidget, public howlingListener {
 public:
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 360;

  explicit ConfPreparePage(std::optional<std::string> meetingInfo, QWidget* parent = nullptr);
  ~ConfPreparePage() override;
  static void registerPage();

  ConfPrepareStateChangeNotifier& state() { return *state_; }
  QLineEdit* nameField() const { return nameField_; }
  QLineEdit* codeField() const { return codeField_; }
  QWidget* enterButton() const { return enter_; }
  QWidget* attendeeLine() const { return attendeeLine_; }
  // The control of a button index in the window's coordinates; none for an
  // index that names no control.
  std::optional<QRectF> buttonRect(int button) const;
  QString enterLabel() const;
  // A meeting-room device of this meeting was found: quiet the computer.
  // A detection during a run is dropped.
  void onHowlingSuppressing() override;
  QWidget* howlingToast() const { return howlingToast_; }
  bool enterEnabled() const;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static constexpr int kSliderWidth = 100;

  // "conf_button_click" for a device toggle, with its rect once laid out.
  void sendButtonClick(int button);
  void rebuild();
  void place();
  // The volume slider at `value` (0 to 100), labelled with it.
  CustomSlider sliderConfig(int value);
  void clickDevice(int button);
  void openMenu(int button);
  void enterPressed();
  void codeChanged();
  QCoro::Task<void> runHowling();
  void startHowlingOnce();
  // The one-time toast after a run: the microphone's or the speaker's.
  void howlingToastOnce(bool microphone);

  std::unique_ptr<ConfPrepareChannel> channel_;
  std::shared_ptr<ConfPrepareStateChangeNotifier> state_;
  EventBus::Subscription subscription_;
  int listenerId_ = 0;

  QWidget* encrypt_ = nullptr;
  QWidget* settings_ = nullptr;
  QLineEdit* nameField_ = nullptr;
  QLineEdit* codeField_ = nullptr;
  QWidget* invite_ = nullptr;
  QWidget* summary_ = nullptr;
  QWidget* title_ = nullptr;
  QWidget* attendeeLine_ = nullptr;
  QWidget* enter_ = nullptr;
  QWidget* devices_[7] = {};
  // Holds the slider's look.
  QWidget* sliderScope_ = nullptr;
  CustomSliderState* slider_ = nullptr;
  std::optional<int> builtMode_;
  QWidget* encryptIcon_ = nullptr;
  QWidget* howlingToast_ = nullptr;
  bool howlingRunning_ = false;
  TapSlop backgroundTap_;
  int64_t howlingCid_ = 0;
  // The howling list keeps every add (one per conference started here);
  // closing takes each of them out, so no entry outlives the page.
  int howlingEntries_ = 0;
  QString encryptImage_;
  ListenerRef<void(const std::string&)> inputDevice_;
  ListenerRef<void(const std::string&)> outputDevice_;
  ListenerRef<void(double, bool)> volume_;
};
