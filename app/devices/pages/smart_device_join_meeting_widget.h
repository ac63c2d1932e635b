#pragma once
// The dark dialog in which the user types the number of the meeting the
// linked room device is to join. It hands the number to the quick-join model
// and follows the window's create and join results while it is open.
#include <QWidget>
#include <functional>
#include <memory>

#include "app/devices/link/global.h"
#include "app/devices/models/base_view_model.h"

class QLabel;
class QLineEdit;

namespace device_link {

class QuickInfoConfModel;

class SmartDeviceJoinMeetingWidget : public QWidget, public CreateConfListener {
 public:
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 344;
  // Nine digits and the two display blanks.
  static constexpr int kCompleteLength = 11;
  static constexpr char kEncryptedIcon[] = "images/smart_device/encrypt.svg";
  static constexpr char kNormalIcon[] = "images/ai_meeting_room/img_encrypt_normal.svg";

  // `close` closes the dialog's route. The model is shared: a later build of
  // the window makes a new one while this dialog is still open.
  SmartDeviceJoinMeetingWidget(std::shared_ptr<QuickInfoConfModel> model,
                               std::function<void()> close, QWidget* parent = nullptr);
  ~SmartDeviceJoinMeetingWidget() override;

  void processJoinMeeting();

  void onCreateConfSuccess() override;
  void onCreateConfFailed(const std::string& message) override;
  void onCreateConfTimeout(int64_t startConfType) override;

  QLineEdit* numberBox() const { return box_; }
  QLabel* messageLine() const { return message_; }
  QWidget* joinButton() const { return button_; }
  QWidget* closeButton() const { return exit_; }
  bool isComplete() const { return isComplete_; }
  // The picture the encryption icon shows.
  const char* encryptIcon() const { return encryptIcon_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void onTextChanged(const QString& text);
  void refresh();
  void buildTopBar();
  void buildButton();

  std::shared_ptr<QuickInfoConfModel> model_;
  std::function<void()> close_;
  BaseViewModel::ListenerId listener_ = 0;
  QWidget* exit_ = nullptr;
  QWidget* encryptView_ = nullptr;
  const char* encryptIcon_ = nullptr;
  QLineEdit* box_ = nullptr;
  QLabel* message_ = nullptr;
  QWidget* button_ = nullptr;
  bool isComplete_ = false;
};

}  // namespace device_link
