#pragma once
// The title bar's two small float menus: the display-mode menu
// ("conf_title_gallery_menu") with a check on the current mode, and the
// more menu ("conf_title_bar_more") with the two modes and feedback. Each
// answers its opener with the chosen row's index and closes.
#include <nlohmann/json.hpp>

#include "app/meeting/bars/float_menu_page.h"

enum class ConfGalleryMenuItemType { speaker = 0, gallery = 1 };
enum class ConfTitleMoreItemType { speaker = 0, gallary = 1, feedback = 2 };

class ConfGalleryMenuWindow : public FloatMenuPage {
 public:
  static constexpr int kWidth = 140;
  explicit ConfGalleryMenuWindow(nlohmann::ordered_json params, QWidget* parent = nullptr);
  bool isSpeakerMode() const { return speakerMode_; }
  void _onPressed(ConfGalleryMenuItemType item);

 private:
  bool speakerMode_ = false;
};

class ConfTitleMoreWindow : public FloatMenuPage {
 public:
  static constexpr int kWidth = 120;
  explicit ConfTitleMoreWindow(nlohmann::ordered_json params, QWidget* parent = nullptr);
  // The rows shown, in order.
  std::vector<ConfTitleMoreItemType> items() const;
  void _onPressed(ConfTitleMoreItemType item);

 private:
  QWidget* _buildSpeakerItem(QWidget* parent);
  QWidget* _buildGallaryItem(QWidget* parent);
  QWidget* _buildFeedbackItem(QWidget* parent);
  bool showModeSwitch_ = false;
  bool speakerMode_ = false;
  bool showFeedback_ = false;
};
