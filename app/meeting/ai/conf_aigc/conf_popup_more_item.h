#pragma once
// One row of the AI-minutes More list, in the float page: the time of the
// folded segment, its text and a strip of small icons (the people who made
// its points, or the icon of its kind). Pressing it hands the row's item
// back to the bar that opened the list.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "app/meeting/model/data/aigc_content_records.h"

// One picture of a row's strip.
struct MoreItemIcon {
  enum class Kind { avatar, picture, count };
  Kind kind = Kind::picture;
  double x = 0;
  QString path;    // the avatar's address or the picture's asset
  int count = 0;   // the number of people, for `count`
};

struct MoreItemStrip {
  double width = 0;
  std::vector<MoreItemIcon> icons;
};

class ConfPopupMoreItem : public QWidget {
 public:
  static constexpr int kHeight = 32;
  static constexpr int kManyPeople = 6;

  ConfPopupMoreItem(std::vector<AigcContentPtr> items, QString type, int64_t confBeginTime,
                    QWidget* parent = nullptr);

  // The strip of a group of a type.
  static MoreItemStrip buildIcons(const std::vector<AigcContentPtr>& items, const QString& type);
  // The item the row stands for: a topic group's first topic (an empty one
  // when it has none), any other group's first item.
  static AigcContentPtr displayItem(const std::vector<AigcContentPtr>& items, const QString& type);

  QString getTime() const;
  QString getContent() const;
  const MoreItemStrip& strip() const { return strip_; }
  const AigcContentPtr& shownItem() const { return display_; }
  bool pressed() const { return pressed_; }
  bool hovered() const { return hovered_; }
  // The strip's views in drawing order (a later one lies over an earlier).
  std::vector<QWidget*> iconViews() const {
    std::vector<QWidget*> views;
    for (const auto& [view, x] : icons_) views.push_back(view);
    return views;
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setHovered(bool hovered);
  std::vector<AigcContentPtr> items_;
  QString type_;
  int64_t confBeginTime_;
  MoreItemStrip strip_;
  AigcContentPtr display_;
  std::vector<std::pair<QWidget*, double>> icons_;  // with their x in the strip
  bool pressed_ = false;
  bool hovered_ = false;
};
