#pragma once
// The icon of the status being edited, with its edit badge, and the emoji
// picker: the recommended and the default emoji in two titled sections of
// ten columns.
#include <QScrollArea>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "app/workstatus/work_status_emoji_item.h"
#include "app/workstatus/ws_look.h"

class WorkStatusIconEdit : public WSPressable {
 public:
  // The 60 by 60 square; the badge hangs 10 beyond it to the lower right.
  static constexpr int kSquare = 60;
  static constexpr int kBadgeOverhang = 10;
  WorkStatusIconEdit(bool editable, bool pickerOpen, QWidget* parent = nullptr);
  void setIcon(const std::string& iconId);
  void setPickerOpen(bool open);
  // The picture of the badge now.
  QString badgeImage() const;
  bool pickerOpen() const { return pickerOpen_; }
  QSize sizeHint() const override { return {kSquare + kBadgeOverhang, kSquare + kBadgeOverhang}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool editable_;
  bool pickerOpen_;
  std::string iconId_;
};

// One cell of the picker.
class WSEmojiWidget : public WSPressable {
 public:
  static constexpr int kSize = 34;
  WSEmojiWidget(WorkStatusEmojiItem emoji, bool selected,
                std::function<void(const WorkStatusEmojiItem&)> onSelect,
                QWidget* parent = nullptr);
  const WorkStatusEmojiItem& emoji() const { return emoji_; }
  bool selected() const { return selected_; }
  QColor background() const;
  // The emoji's name with a "/" in front (unless it has one).
  QString tooltip() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  WorkStatusEmojiItem emoji_;
  bool selected_;
};

class WorkStatusEmotionWidget : public QScrollArea {
 public:
  static constexpr int kColumns = 10;
  // The sections are copies of the catalogue's lists as they are now.
  WorkStatusEmotionWidget(std::function<void(const WorkStatusEmojiItem&)> onSelect,
                          std::string selectedId, QWidget* parent = nullptr);
  const std::vector<WorkStatusEmojiSection>& sections() const { return sections_; }
  std::vector<WSEmojiWidget*> cells() const;

 private:
  std::vector<WorkStatusEmojiSection> sections_;
};
