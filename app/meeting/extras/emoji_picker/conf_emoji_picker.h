#pragma once
// The in-meeting emoji picker, the float page "conf_emoji_selector": the
// recently used and all emoticons of the catalogue as a grid, a larger
// preview of the one under the pointer, and the chosen one sent back to
// the opener, after which the page closes.
#include <QWidget>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/services/emotions_manager.h"
#include "app/shell/controls/arrow_edge.h"
#include "app/shell/controls/pointer_region.h"

struct EmojiSection {
  std::string title;
  std::vector<EmotionItemRef> items;
};

// One emoji's picture: vector pictures for ".svg", raster ones otherwise.
class EmojiItem : public QWidget {
 public:
  EmojiItem(EmotionItemRef item, double size, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  EmotionItemRef item_;
};

// One section: its title and a nine-column grid of cells.
class SectionEmojiWidget : public QWidget {
 public:
  static constexpr int kColumns = 9;
  static constexpr int kInset = 8;

  SectionEmojiWidget(EmojiSection section, std::function<void(const EmotionItemRef&)> onSelected,
                     std::function<void(const EmotionItemRef&)> onHover, int width,
                     QWidget* parent = nullptr);
  const EmojiSection& section() const { return section_; }
  // The grid's cells, in catalogue order.
  std::vector<QWidget*> cells() const { return cells_; }

  void cellEntered(const EmotionItemRef& item);
  void cellLeft();
  void cellTapped(const EmotionItemRef& item);

 private:
  EmojiSection section_;
  std::function<void(const EmotionItemRef&)> onSelected_;
  std::function<void(const EmotionItemRef&)> onHover_;
  EmotionItemRef remembered_;
  std::vector<QWidget*> cells_;
};

class ConfEmojiPicker : public QWidget, public EmotionsManagerListener {
 public:
  static constexpr int kWidth = 346;
  static constexpr int kBodyHeight = 255;
  static constexpr int kArrowWidth = 14;
  static constexpr int kArrowHeight = 7;
  static constexpr int kRecentShown = 9;
  static constexpr double kPreviewSwitchX = 173;

  explicit ConfEmojiPicker(const nlohmann::ordered_json& params, QWidget* parent = nullptr);
  ~ConfEmojiPicker() override;

  ArrowEdge arrowEdge = ArrowEdge::bottom;
  bool independent = true;
  std::vector<EmotionType> emotionTypes{EmotionType::normal};
  const std::vector<EmojiSection>& sections() const { return sections_; }
  EmotionItemRef hoveredEmoji() const { return hoveredEmoji_; }
  double pointerX = 0;
  QColor panelColor() const;
  // Where the preview box stands now (empty while none shows).
  QRectF previewRect() const;
  std::vector<SectionEmojiWidget*> sectionViews() const { return sectionViews_; }

  void emotionResourcesLoadedComplete() override;
  void _emojiHoverChanged(const EmotionItemRef& item);
  void _emojiSelectedCallback(const EmotionItemRef& item);

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _initEmoji();
  void buildPage();

  std::vector<EmojiSection> sections_;
  std::vector<SectionEmojiWidget*> sectionViews_;
  EmotionItemRef hoveredEmoji_;
  QWidget* body_ = nullptr;
  QWidget* page_ = nullptr;
  QWidget* preview_ = nullptr;
  bool placePending_ = false;
};
