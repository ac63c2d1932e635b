#pragma once
// The status notice box near the top of the main meeting window: the
// current notice's icon and text on a dark box as wide as its content, or
// nothing.
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

class ZelkStausNoticeViewModel;

class ZelkStatusNoticePage : public QWidget {
 public:
  static constexpr int kHeight = 32;
  static constexpr int kInset = 14;
  static constexpr int kIconSize = 14;
  static constexpr int kGap = 4;

  // Makes its view model, which lives as long as the page.
  explicit ZelkStatusNoticePage(QWidget* parent = nullptr);
  ~ZelkStatusNoticePage() override;

  const std::shared_ptr<ZelkStausNoticeViewModel>& viewModel() const {
    return _zelkStausNoticeViewModel;
  }
  // The text of the current notice, or none.
  std::optional<std::string> _getNoticeText() const;
  // "images/voip_normal_notice.png" for the candidate's return, else the
  // error icon.
  std::string iconPath() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void refresh();
  std::shared_ptr<ZelkStausNoticeViewModel> _zelkStausNoticeViewModel;
};

// The configured text of an audio device value, or none.
std::optional<std::string> _getAudioDeviceErrorText(int64_t value, bool english);
