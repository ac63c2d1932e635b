#pragma once
// The views that show a card message: `DynamicCard` shows one card (loading
// box, failure box or the prepared card, with its width limit and its size
// reports to the host) and rebuilds on the card events of the window's event
// bus; `MultiDynamicCard` shows a card list of one or two cards and reports
// their combined size.
#include <QSizeF>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/im/cards/dynamic_card_logic.h"

class DCCardView;
class MeasureSize;
class QVBoxLayout;

// The view itself when `flag` is false; otherwise a frame that clips it to
// round corners and draws the card border over it. The frame owns the view.
QWidget* WrapWithBorder(bool flag, QWidget* view);

// The three per-engine numbers of the size reports (single height, single
// size, card list), each counting up from 0.
struct DCReportCounters {
  int64_t height = 0, size = 0, list = 0;
  static DCReportCounters& instance();
};

class DynamicCard : public QWidget {
 public:
  using OnSizeChanged = std::function<void(const QSizeF& size)>;
  enum class Shown { loading, empty, failed, card };

  DynamicCard(nlohmann::ordered_json params, DynamicCardMode mode = DynamicCardMode::single,
              MultiDCSequence seq = MultiDCSequence::card1, OnSizeChanged onSizeChanged = {},
              QWidget* parent = nullptr);
  ~DynamicCard() override;

  // A new preparation of the current parameters; the card on screen stays
  // until it is ready.
  void build();
  Shown shown() const { return shown_; }
  // The card's view while one is shown.
  QWidget* content() const { return content_; }
  const nlohmann::ordered_json& cardParams() const { return cardParams_; }
  DynamicCardLogic& cardLogic() { return *cardLogic_; }
  std::optional<double> cardMaxWidth() const { return cardMaxWidth_; }
  // Below 272 counts 272; a second card of a list has no limit of its own.
  void setCardMaxWidth(std::optional<double> width);
  // Width mode (sizes are reported) with a limit above 1; height mode otherwise.
  bool needProcessCardSizeForLogicMaxWidth() const { return cardMaxWidth_ && *cardMaxWidth_ > 1; }
  // How many preparations this view started.
  int buildCount() const { return buildCount_; }

  // The measured card's laid-out size.
  void onHeightChanged(double height);
  void onSizeChanged(const QSizeF& size);
  double cardHeight() const { return cardHeight_; }
  QSizeF cardSize() const { return cardSize_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // Secondary clicks on the card's view, which handles the press itself.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Subscriptions;
  void _onCardLongPress();
  void showContent(QWidget* widget, Shown state);
  void showResult(struct DCPreparedCard card);
  void sendHeight(double height);
  void sendSize(const QSizeF& size);
  void onContentUpdate(const nlohmann::ordered_json& eventParams, size_t cardCount);
  bool needUpdateByContentChanged(const nlohmann::ordered_json& next) const;

  DynamicCardMode mode_;
  MultiDCSequence seq_;
  OnSizeChanged onSizeChanged_;
  nlohmann::ordered_json cardParams_;
  DynamicCardParams dcParams_;
  double cardHeight_ = 0;
  QSizeF cardSize_{0, 0};
  std::optional<double> cardMaxWidth_;
  // Shared with a build in flight, which may end after the card is gone.
  std::shared_ptr<DynamicCardLogic> cardLogic_;
  std::unique_ptr<Subscriptions> subscriptions_;
  QVBoxLayout* layout_ = nullptr;
  QWidget* content_ = nullptr;
  // While a card is shown: the measuring wrapper (the content) and the card view in it.
  MeasureSize* measured_ = nullptr;
  DCCardView* cardView_ = nullptr;
  bool bordered_ = false;
  bool widthMode_ = false;
  Shown shown_ = Shown::empty;
  int buildCount_ = 0;
  // Keeps a late preparation from replacing a newer one; tells tasks the view is gone.
  std::shared_ptr<int> generation_;
};

class MultiDynamicCard : public QWidget {
 public:
  explicit MultiDynamicCard(nlohmann::ordered_json params, QWidget* parent = nullptr);
  ~MultiDynamicCard() override;

  int showCount() const { return showCount_; }
  const std::vector<nlohmann::ordered_json>& dcParamList() const { return dcParamList_; }
  std::optional<double> cardMaxWidth() const { return cardMaxWidth_; }
  double card2MaxWidth() const { return card2MaxWidth_; }
  QSizeF card1Size() const { return card1Size_; }
  QSizeF card2Size() const { return card2Size_; }
  DynamicCard* card(int index) const;

  void onCard1SizeChanged(const QSizeF& size);
  void onCard2SizeChanged(const QSizeF& size);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Subscriptions;
  void build();
  void changeToDCParamList();
  double getCard2MaxWidth() const;
  double adjustCard2Width() const;
  void sendSizeChanged();
  void processDCContentUpdate(const nlohmann::ordered_json& params);

  nlohmann::ordered_json cardParams_;
  std::vector<nlohmann::ordered_json> dcParamList_;
  int showCount_ = 0;
  QSizeF card1Size_{0, 0}, card2Size_{0, 0};
  std::optional<double> cardMaxWidth_;
  double card2MaxWidth_ = 304;
  std::optional<std::string> cardBgColor_;
  std::unique_ptr<Subscriptions> subscriptions_;
  QWidget* body_ = nullptr;
  std::vector<DynamicCard*> cards_;
};
