#pragma once
// The annotation menu ("conf_annotate_menu") under the annotation arrow of
// a shared screen: for the sharer the other attendees' three annotation
// permissions and image recognition, for a viewer recognition alone. A
// choice goes to the main meeting engine and closes the menu.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <nlohmann/json.hpp>

#include "app/meeting/bars/device_menu_window.h"

class AnnotateMenuWindow : public FloatMenuPage {
 public:
  static constexpr const char* kLogTag = "AnnotateMenuWindow";
  // Whether image recognition is on; absent counts as on.
  static constexpr const char* kRecognizeKey = "EnabledSmartRecognizeGraph";

  static QWidget* instance(const nlohmann::ordered_json& args);
  explicit AnnotateMenuWindow(const nlohmann::ordered_json& args, QWidget* parent = nullptr);

  const FloatMenuAnchor& anchor() const { return anchor_; }
  bool isSharer() const { return isSharer_; }
  bool allowRecognize() const { return allowRecognize_; }
  const std::optional<ConfMenuData>& menuData() const { return menuData_; }
  // The widest label at 13 (all four for the sharer, recognition's alone for
  // a viewer), 62 more.
  double menuWidth() const;

  void onItemTap(const ConfMenuItem& item);

 private:
  static QCoro::Task<> buildMenu(QPointer<AnnotateMenuWindow> page);
  void showMenu(ConfMenuData data);

  FloatMenuAnchor anchor_;
  bool allowAdd_ = true;
  bool allowModify_ = false;
  bool allowDisplay_ = true;
  bool allowRecognize_ = true;
  bool isSharer_ = true;
  std::optional<ConfMenuData> menuData_;
};
