#pragma once
// The dial pad of a running call, as a float page above the tool bar's dial
// button: the digits dialled so far over a keypad of twelve keys. Each key
// pressed goes back to the window that opened the pad.
#include <QWidget>
#include <array>
#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "app/services/listener_list.h"
#include "app/shell/controls/dial_page_view_model.h"

class GlobalFloatingPanelRoutes;

class ConfDesktopDialPage : public QWidget {
 public:
  static constexpr int kWidth = 346;
  static constexpr int kPanelHeight = 275;
  static constexpr int kArrowWidth = 14;
  static constexpr int kArrowHeight = 7;
  static constexpr double kPanelRadius = 8;
  static constexpr int kDisplayHeight = 53;
  static constexpr int kKeypadHeight = 200;
  // Longer texts show "..." and their last this many characters.
  static constexpr int kShownDigits = 16;
  // The pressed key stays highlighted this long after release.
  static constexpr int kReleaseMs = 100;
  static constexpr std::array<const char*, 12> kKeys = {"1", "2", "3", "4", "5", "6",
                                                        "7", "8", "9", "*", "0", "#"};

  // "inputKeyNum": the digits dialled so far (missing: "").
  explicit ConfDesktopDialPage(const nlohmann::ordered_json& arguments, QWidget* parent = nullptr);
  ~ConfDesktopDialPage() override;

  DialPageViewModel& viewModel() { return *viewModel_; }
  // What the display shows.
  QString displayText() const;
  static QString displayTextFor(const std::string& digits);
  // The key views, in grid order.
  QWidget* key(int index) const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  class KeyView;
  void onChanged();

  std::unique_ptr<DialPageViewModel> viewModel_;
  ListenerRef<void()> listener_;
  QWidget* display_ = nullptr;
  std::array<KeyView*, 12> keys_{};
  std::string shownDigits_;
  std::optional<std::string> shownPressed_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// "conf_desktop_dial_page" in the floating panel's routes.
void addMeetingDialFloatPage(GlobalFloatingPanelRoutes& routes);
