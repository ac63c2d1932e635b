#pragma once
// The chat ceiling panel's page ("QeChatCeilingPanel"): the strip of cards
// above a group conversation, with arrows to step through it, drag
// snapping, and the fold button that folds the strip away or brings it back.
// The query data names the chat, the links, the card limit, the key of the
// scene parameter and whether the panel starts folded.
#include <QWidget>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/im/panels/value_animation.h"

class QScrollArea;
class ZelkChatCeilingPanelViewModule;

enum class ZelkChatCeilingListViewBtnState { left, right };

class ZelkChatCeilingPanel : public QWidget {
 public:
  static constexpr int kCardWidth = 280;
  static constexpr int kCardHeight = 86;
  static constexpr int kCardMargin = 4;
  static constexpr int kStep = 288;
  static constexpr int kStripHeight = 94;
  static constexpr int kUnfoldedContentHeight = 108;
  static constexpr int kItemWidth = 284;
  static constexpr int kFoldButtonTop = 88;
  static constexpr int kScrollMs = 250;

  explicit ZelkChatCeilingPanel(nlohmann::ordered_json data, QWidget* parent = nullptr);
  ~ZelkChatCeilingPanel() override;

  // The key of the scene parameter when the query gives none: the setting
  // VELACORD_CHAT_CEILING_AES_KEY, else the development deployment's key.
  static std::string defaultAesKey();
  // The panel's links: the query's, repeated ones dropped.
  static std::vector<std::string> linksOf(const nlohmann::ordered_json& data);

  // Null when the query could not make one (logged).
  ZelkChatCeilingPanelViewModule* model() const { return model_.get(); }
  // The shown cards' boxes, in strip order.
  std::vector<QWidget*> cardBoxes() const;
  QWidget* foldButton() const;
  QWidget* strip() const;
  bool arrowShown(ZelkChatCeilingListViewBtnState which) const;
  // The pictures the fold button and an arrow show now.
  QString foldButtonImage() const;
  QString arrowImage(ZelkChatCeilingListViewBtnState which) const;

  // Scrolling by card steps.
  static int curIndex(double offset);
  static double scrollTarget(int index, double maxOffset);
  // The card a drag ends on: forward rounds up, backward down.
  static int snapIndex(double offset, bool forward);
  void scrollToIndex(int index);
  void _checkListViewWidth();

  static void registerPage();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class FoldButton;
  class Arrow;
  class Strip;
  FoldButton* currentFoldButton() const;
  void rebuild();
  void rebuildCards();
  void layoutParts();
  // Places the parts once the events being handled are all told.
  void layoutSoon();

  nlohmann::ordered_json data_;
  std::unique_ptr<ZelkChatCeilingPanelViewModule> model_;
  QWidget* block_ = nullptr;
  QScrollArea* stripArea_ = nullptr;
  QWidget* cards_ = nullptr;
  // The button while unfolded, and the one while folded.
  FoldButton* foldButton_ = nullptr;
  FoldButton* foldedButton_ = nullptr;
  Arrow* left_ = nullptr;
  Arrow* right_ = nullptr;
  std::vector<std::string> shownUrls_;
  bool listViewIsHovering_ = false;
  bool showLeft_ = false;
  bool showRight_ = false;
  bool forward_ = false;
  bool layoutQueued_ = false;
  ValueAnimation scroll_;
};
