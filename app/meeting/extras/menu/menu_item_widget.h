#pragma once
// The rows of the meeting menus: one menu entry with its check mark, the
// groups of entries, and two plain row frames for hand-built menus.
#include <QColor>
#include <QMargins>
#include <QString>
#include <QWidget>
#include <functional>

#include "app/meeting/bars/conf_menu_item.h"
#include "app/meeting/extras/menu/conf_menu_data.h"
#include "app/shell/controls/pointer_region.h"

// The menu's own route goes after a choice: the dialog of an embedded menu,
// the page of a float menu. Taken from the next turn of the loop, so that
// the row that asked stays alive until its handler has run.
void popMenuRoute(QWidget* from);

// The 14 x 14 check mark.
struct MenuCheckBox {
  bool checked = false;
  QWidget* build(QWidget* parent = nullptr) const;
  static QString imagePath(bool checked);
};

using MenuItemTap = std::function<void(const ConfMenuItem&)>;

class _MenuItemWidgetState;

// One menu entry: at least 32 high, 16 of room at both sides.
struct MenuItemWidget {
  MenuItemTap onTap;
  ConfMenuItem item;
  QColor hoverColor;
  QColor normalColor;

  _MenuItemWidgetState* createState(QWidget* parent = nullptr) const;
};

class _MenuItemWidgetState : public PointerRegion {
 public:
  static constexpr int kHeight = 32;
  _MenuItemWidgetState(MenuItemWidget widget, QWidget* parent);
  const ConfMenuItem& item() const { return widget_.item; }
  bool isHovered() const { return hovered_; }
  // What the background shows now.
  QColor backgroundColor() const;
  // Where the label sits, in the row.
  QRect labelRect() const;

 protected:
  void pointerEnter() override;
  void pointerExit() override;
  void tap() override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  MenuItemWidget widget_;
  bool hovered_ = false;
  QWidget* mark_ = nullptr;
  QWidget* label_ = nullptr;
  QWidget* dot_ = nullptr;
};

// A group of entries: its header when it has a title, its rows, and the
// divider when it asks for one.
struct GroupWidgetItem {
  ConfMenuData::GroupItem group;
  MenuItemTap onTap;
  QColor hoverColor;
  QColor normalColor;

  // A column as wide as its parent lays it out.
  QWidget* build(QWidget* parent = nullptr) const;
  // The column's height.
  int height() const;
};

class _CommonHoverMenuItemContainerState;

// A row of a hand-built menu: the content left-centred with `insets`, a
// hover background, the whole row clickable.
struct CommonHoverMenuItemContainer {
  std::function<QWidget*(QWidget*)> child;
  std::function<void()> onPress;
  QColor hoverColor;
  QMargins insets;
  // The resting background.
  QColor normalColor{0xFF48484D};

  _CommonHoverMenuItemContainerState* createState(QWidget* parent = nullptr) const;
};

class _CommonHoverMenuItemContainerState : public PointerRegion {
 public:
  _CommonHoverMenuItemContainerState(CommonHoverMenuItemContainer widget, QWidget* parent);
  bool isHovered() const { return hovered_; }
  QWidget* child() const { return child_; }
  QSize sizeHint() const override;

 protected:
  void pointerEnter() override;
  void pointerExit() override;
  void tap() override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  CommonHoverMenuItemContainer widget_;
  bool hovered_ = false;
  QWidget* child_ = nullptr;
};

// A row that only shows its text: 32 high, 16 of room at both sides.
struct CommonMenuItemWidgetContainer {
  std::function<QWidget*(QWidget*)> text;
  QWidget* build(QWidget* parent = nullptr) const;
};
