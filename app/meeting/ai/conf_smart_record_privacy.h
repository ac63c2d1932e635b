#pragma once
// The notice every participant sees when smart recording starts: why it
// runs, that staying counts as agreement, the privacy policy and "I know".
// The tool-bar state decides whether it shows; the notice places itself,
// 100 below the window's top and centred in the width left of an open right
// panel.
#include <QWidget>
#include <memory>
#include <string>

class ConfToolBarStateChangeNotifier;
class ConfWindowStateChangeNotifier;
class QLabel;

class ConfSmartRecordPrivacy : public QWidget {
 public:
  static constexpr char kTag[] = "ConfSmartRecordPrivacy ";
  static constexpr char kStateTag[] = "_ConfSmartRecordPrivacyState";
  static constexpr int kWidth = 410;
  static constexpr int kHeight = 86;
  static constexpr int kTop = 100;
  static constexpr int kRightPanelWidth = 332;
  // The policy page when VELACORD_PRIVACY_POLICY_URL is not set.
  static constexpr char kDefaultPolicyUrl[] = "https://www.velacord.com/privacy";

  // Given the whole page; only the panel takes the pointer.
  ConfSmartRecordPrivacy(std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar,
                         std::shared_ptr<ConfWindowStateChangeNotifier> window,
                         QWidget* parent = nullptr);
  ~ConfSmartRecordPrivacy() override;

  // The panel; hidden while there is nothing to show.
  QWidget* panel() const { return panel_; }
  QLabel* reasonLabel() const { return reason_; }
  QLabel* policyLabel() const { return policy_; }
  QWidget* button() const { return button_; }
  const std::string& policyUrl() const { return policyUrl_; }
  // Where the panel stands in a page of `size`.
  static QRect panelFrame(QSize size, bool rightPanel);

  void openPolicy();
  void onButtonClick();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh(bool force);
  void place();

  std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar_;
  std::shared_ptr<ConfWindowStateChangeNotifier> window_;
  std::string policyUrl_;
  QWidget* panel_ = nullptr;
  QLabel* reason_ = nullptr;
  QLabel* policy_ = nullptr;
  QWidget* button_ = nullptr;
  bool builtRightPanel_ = false;
  const void* builtState_ = nullptr;
  bool builtHrSpace_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
