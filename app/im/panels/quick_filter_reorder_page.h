#pragma once
// The quick-filter reorder page ("MessageFilterSortPage"): a small float
// window listing the quick filters. A click opens a filter, the header's
// icon opens the filter settings, a drag moves a filter and sends the new
// order; the window is fitted to the card after each change of its size.
#include <QWidget>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "app/im/panels/message_filter_model.h"
#include "app/im/panels/row_drag.h"

class MeasureSize;
class QuickFilterReorderPage;

class QuickFilterItem : public QWidget {
 public:
  static constexpr int kHeight = 30;

  QuickFilterItem(MessageFilterEntity entity, int index, QuickFilterReorderPage& page,
                  QWidget* parent);
  const MessageFilterEntity& entity() const { return entity_; }
  bool hovered() const { return hovered_; }
  // The caption in the window's language, and whether the red dot shows.
  QString caption() const;
  bool showsDot() const { return entity_.unreadCount > 0; }
  bool dragging() const { return drag_.dragging(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  MessageFilterEntity entity_;
  int index_;
  QuickFilterReorderPage& page_;
  bool hovered_ = false;
  RowDrag drag_{0.8};
};

class QuickFilterReorderPage : public QWidget {
 public:
  static constexpr int kCardWidth = 120;
  static constexpr int kMargin = 10;
  static constexpr int kHeaderHeight = 32;
  static constexpr const char* kLogTag = "QuickFilterReorderPage";

  explicit QuickFilterReorderPage(std::vector<MessageFilterEntity> filters,
                                  QWidget* parent = nullptr);
  ~QuickFilterReorderPage() override;

  MessageFilterModel& model() { return *model_; }
  const std::vector<QuickFilterItem*>& items() const { return items_; }
  QWidget* settingsIcon() const { return settings_; }
  QWidget* card() const { return card_; }

  // The gap (0 … rows) the row from `oldIndex` dropped with its centre at
  // `y` (in the rows' coordinates) goes into, counted before it is taken out.
  int gapAt(int oldIndex, int y) const;
  // A row dropped into a gap: the model gets the index after removal.
  void dropRow(int oldIndex, int gap);
  static void registerPage();

 private:
  void rebuild();
  void fitWindow(const QSize& size);

  std::unique_ptr<MessageFilterModel> model_;
  MeasureSize* measure_ = nullptr;
  QWidget* card_ = nullptr;
  QWidget* settings_ = nullptr;
  QWidget* rows_ = nullptr;
  std::vector<QuickFilterItem*> items_;
};

// The quick-filter card of the chat list: one dynamic card for the message
// filter data of the window's business-data view model, nothing while there
// is none.
class MsgFilterPanel : public QWidget {
 public:
  explicit MsgFilterPanel(QWidget* parent = nullptr);
  QWidget* card() const { return card_; }

 private:
  void rebuild();
  QWidget* card_ = nullptr;
  std::shared_ptr<const nlohmann::ordered_json> shown_;
};
