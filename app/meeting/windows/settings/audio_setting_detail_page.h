#pragma once
// The settings window's audio tab: speaker and microphone with their device
// field, test button, live level and system volume, and the choice between
// the two noise-reduction modes.
#include <QPointer>
#include <QWidget>
#include <memory>

#include "platform/engine/scheduler.h"

class ConfSettingViewModel;
class SettingText;
class SettingSlider;

// A test button: at least 96 × 36, the label in white on one line, the
// tooltip shown by the host while hovered.
class SettingTestButton : public QWidget {
 public:
  SettingTestButton(std::function<void()> onTap, QWidget* parent);
  void setTexts(const QString& label, const QString& tip);
  const QString& label() const { return label_; }
  const QString& tip() const { return tip_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::function<void()> onTap_;
  QString label_;
  QString tip_;
};

// A 354 × 4 bar filled to a level of 0 to 1.
class SettingLevelBar : public QWidget {
 public:
  explicit SettingLevelBar(QWidget* parent);
  void setLevel(double level);
  double level() const { return level_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double level_ = 0;
};

class AudioSettingDetailPage : public QWidget {
 public:
  static constexpr int64_t kRecordingMs = 5000;
  static constexpr int64_t kSpeakerTestMs = 11000;

  explicit AudioSettingDetailPage(std::shared_ptr<ConfSettingViewModel> viewModel,
                                  QWidget* parent = nullptr);
  ~AudioSettingDetailPage() override;

  // The two test buttons' actions, as a press runs them.
  void _onInputTestBtnClick();
  void _onOutputTestBtnClick();
  void onNoiseModeButton(bool advanced);
  // The end of a drag on the microphone slider.
  void onMicrophoneDragEnd();

  SettingText* speakerField() const { return speakerText_; }
  SettingText* microphoneField() const { return microphoneText_; }
  SettingTestButton* speakerButton() const { return speakerButton_; }
  SettingTestButton* microphoneButton() const { return microphoneButton_; }
  SettingLevelBar* speakerBar() const { return speakerBar_; }
  SettingLevelBar* microphoneBar() const { return microphoneBar_; }
  SettingSlider* speakerSlider() const { return speakerSlider_; }
  SettingSlider* microphoneSlider() const { return microphoneSlider_; }
  QWidget* noiseSection() const { return noise_; }
  // The noise-mode button image that shows now: advanced or basic.
  QString noiseButtonImage(bool advanced, bool hover = false) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void refreshSliders();
  void openMenu(QRectF anchor, bool speaker);
  void cancelMicrophoneTimer();
  void cancelSpeakerTimer();

  std::shared_ptr<ConfSettingViewModel> viewModel;
  QPointer<QWidget> menuContext;
  SettingText* speakerText_ = nullptr;
  SettingText* microphoneText_ = nullptr;
  SettingTestButton* speakerButton_ = nullptr;
  SettingTestButton* microphoneButton_ = nullptr;
  SettingLevelBar* speakerBar_ = nullptr;
  SettingLevelBar* microphoneBar_ = nullptr;
  SettingSlider* speakerSlider_ = nullptr;
  SettingSlider* microphoneSlider_ = nullptr;
  QWidget* noise_ = nullptr;
  QWidget* advancedButton_ = nullptr;
  QWidget* basicButton_ = nullptr;
  uint64_t listener_ = 0;
  // One pending timer per test run; a new run, a stage change and the
  // page's end cancel it.
  engine::TimerId microphoneTimer_ = 0;
  engine::TimerId speakerTimer_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  double shownSpeakerVolume_ = -1;
  double shownMicrophoneVolume_ = -1;
  int shownAutoMic_ = -1;
};
