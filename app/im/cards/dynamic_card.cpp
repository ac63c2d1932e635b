/*
 * Shows one card, or a column of up to two, and tells the host how large it is. DynamicCard::build
 * prepares the content in a detached coroutine, showResult or a failure box puts the outcome on
 * screen, and the measuring wrapper calls back with the size, which is reported and may start
 * another build. A shared generation number discards outcomes that a later build has overtaken.
 * Events from the bus replace parameters and rebuild. MultiDynamicCard gives its cards a size
 * callback, so that their sizes are combined there and leave as one report.
 */
#include "app/im/cards/dynamic_card.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/cards/card_events.h"
#include "app/im/cards/card_prepare.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_num_color_parser.h"
#include "app/im/cards/text_link_util.h"
#include "app/l10n/window_text.h"
#include "app/services/api2_front_impl.h"
#include "app/services/api2_host.h"
#include "app/services/api2_host_proxy.h"
#include "app/services/front_events.h"
#include "app/services/log_util.h"
#include "app/shell/controls/measure_size.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

using json = nlohmann::ordered_json;

namespace {

constexpr const char* kTag = "DynamicCard";
constexpr double kMinCardWidth = 272;
constexpr double kCard2DefaultWidth = 304;
constexpr double kBoxHeight = 300;
constexpr double kRebuildHeightDelta = 12;
constexpr double kListGap = 10;
constexpr double kBorderRadius = 11;
const QColor kBorderColor(232, 233, 235);

std::string dumped(const json& value) { return bounded_json::dump(value); }

// Size reports go through the monitored host proxy.
void sendToHost(const char* event, std::optional<std::string> params) {
  // The lambda captures nothing and takes its values as parameters: the closure is gone after this
  // statement, while parameters live on in the coroutine's frame across the wait.
  engine::detach([](std::string name, std::optional<std::string> text) -> QCoro::Task<void> {
    Front2NAMessage message{std::string("front_msg_type_custom"), std::move(name), std::move(text)};
    co_await Api2HostProxy::getInstance().toHostMessage(std::move(message));
  }(event, std::move(params)));
}

// Takes numbers and texts that spell one: 300 and "300" both give 300, while "abc" and "inf" give
// none.
std::optional<double> numberOf(const json& map, const char* key) {
  if (!map.is_object()) return std::nullopt;
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) {
    bool ok = false;
    const double value = QString::fromStdString(it->get<std::string>()).toDouble(&ok);
    if (ok && std::isfinite(value)) return value;
  }
  return std::nullopt;
}

std::optional<std::string> textOf(const json& map, const char* key) {
  if (!map.is_object()) return std::nullopt;
  auto it = map.find(key);
  if (it == map.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Anything missing or of the wrong kind gives 0, so a test for a single bit of the flag then
// fails.
int64_t chatFlagOf(const json& params) {
  if (!params.is_object()) return 0;
  auto chat = params.find("chat_info");
  if (chat == params.end() || !chat->is_object()) return 0;
  auto flag = chat->find("flag");
  return flag != chat->end() && flag->is_number_integer() ? flag->get<int64_t>() : 0;
}

int64_t businessTypeOf(const json& params) {
  if (!params.is_object()) return 0;
  auto type = params.find("business_type");
  return type != params.end() && type->is_number_integer() ? type->get<int64_t>() : 0;
}

void paintCardBackground(QWidget* widget, const std::optional<std::string>& color) {
  if (!color) return;
  QPainter p(widget);
  p.fillRect(widget->rect(), QColor::fromRgba(IDCAbilityNumColorParser::parseColorStatic(*color)));
}

// The loading box: a circular indicator on white that turns while it is shown.
class LoadingBox : public QWidget {
 public:
  LoadingBox() {
    setFixedHeight(static_cast<int>(kBoxHeight));
    setObjectName(QStringLiteral("DynamicCardLoading"));
  }
  // The timer belongs to the scheduler and not to the widget, so it has to be cancelled here as
  // well.
  ~LoadingBox() override { stopTurning(); }

 protected:
  void showEvent(QShowEvent*) override { startTurning(); }
  void hideEvent(QHideEvent*) override { stopTurning(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    QPen pen(QColor(0x33, 0x77, 0xFF), 3);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF ring(width() / 2.0 - 14, height() / 2.0 - 14, 28, 28);
    // Qt counts angles counterclockwise in sixteenths of a degree, so a falling start angle turns
    // the arc clockwise. After 333 ms, 333 * 360 / 1333 is 89 in whole numbers, and the start has
    // moved from 90 degrees to 1. The negative span draws three quarters of the circle.
    const int64_t turned = (engine::now() - startedAt_) % kTurnMs;
    const int start = 90 - static_cast<int>(turned * 360 / kTurnMs);
    p.drawArc(ring, start * 16, -270 * 16);
  }

 private:
  static constexpr int64_t kTurnMs = 1333;
  static constexpr int64_t kFrameMs = 16;
  void startTurning() {
    // A second show event must not start another timer: timer_ would be overwritten and the first
    // could no longer be cancelled.
    if (timer_) return;
    scheduler_ = &engine::Scheduler::current();
    startedAt_ = scheduler_->now();
    QPointer<LoadingBox> self(this);
    timer_ = scheduler_->repeating(kFrameMs, [self] {
      if (self) self->update();
    });
  }
  void stopTurning() {
    // A scheduler swapped since (a test's clock gone) no longer holds the timer.
    if (timer_ && scheduler_ == &engine::Scheduler::current()) scheduler_->cancel(timer_);
    // Zero stands for no timer, which lets the next show event start one.
    timer_ = 0;
  }
  engine::Scheduler* scheduler_ = nullptr;
  engine::TimerId timer_ = 0;
  int64_t startedAt_ = 0;
};

// As high as the loading box, so that a failed first preparation does not make the card jump.
class FailureBox : public QWidget {
 public:
  FailureBox() {
    setFixedHeight(static_cast<int>(kBoxHeight));
    setObjectName(QStringLiteral("DynamicCardFailure"));
  }
  static QString text() { return QString::fromStdString(WindowTexts().card_load_failed()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    QFont font = p.font();
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(QColor(0x1C, 0x1D, 0x1F));
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

// Draws the border over its child, which it clips to the same corners.
class BorderFrame : public QWidget {
 public:
  explicit BorderFrame(QWidget* child) : child_(child) {
    setObjectName(QStringLiteral("DynamicCardBorder"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    overlay_ = new Overlay(this);
    // The overlay covers the whole child, so without this it would take the clicks meant for the
    // card.
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // Both height questions go to the child unchanged, as the frame's layout has no margins to add.
  bool hasHeightForWidth() const override { return child_->hasHeightForWidth(); }
  int heightForWidth(int width) const override { return child_->heightForWidth(width); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kBorderRadius, kBorderRadius);
    // A mask has hard pixel edges; the antialiased border drawn above it covers the steps at the
    // corners. It has to be made anew for each size.
    child_->setMask(QRegion(path.toFillPolygon().toPolygon()));
    // The overlay is not in the layout, so nothing else gives it the frame's size.
    overlay_->setGeometry(rect());
    overlay_->raise();
  }

 private:
  class Overlay : public QWidget {
   public:
    using QWidget::QWidget;

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      // 1 wide at the top and sides, 1.5 at the bottom.
      const QRectF r(0.5, 0.5, width() - 1.0, height() - 1.25);
      QPainterPath path;
      path.addRoundedRect(r, kBorderRadius, kBorderRadius);
      p.setPen(QPen(kBorderColor, 1));
      p.drawPath(path);
      p.setPen(QPen(kBorderColor, 1.5));
      // The pen is 1.5 wide and centred 0.75 above the lower edge, so the line fills exactly the
      // last 1.5 units. It runs between the corners, where the path above has already drawn the
      // arcs.
      p.drawLine(QPointF(kBorderRadius, height() - 0.75),
                 QPointF(width() - kBorderRadius, height() - 0.75));
    }
  };
  QWidget* child_;
  Overlay* overlay_;
};

}  // namespace

// Callers must place the returned widget and not the view: with the flag set, the view has become
// a child of the frame.
QWidget* WrapWithBorder(bool flag, QWidget* view) {
  if (!flag) return view;
  return new BorderFrame(view);
}

// One set of counters serves all cards, so sequence numbers run on across cards and rebuilds
// instead of starting again for each.
DCReportCounters& DCReportCounters::instance() {
  static DCReportCounters counters;
  return counters;
}

struct DynamicCard::Subscriptions {
  std::vector<EventBus::Subscription> all;
};

DynamicCard::DynamicCard(json params, DynamicCardMode mode, MultiDCSequence seq,
                         OnSizeChanged onSizeChanged, QWidget* parent)
    : QWidget(parent),
      mode_(mode),
      seq_(seq),
      onSizeChanged_(std::move(onSizeChanged)),
      cardParams_(std::move(params)),
      cardLogic_(std::make_shared<DynamicCardLogic>()),
      subscriptions_(std::make_unique<Subscriptions>()),
      generation_(std::make_shared<int>(0)) {
  setObjectName(QStringLiteral("DynamicCard"));
  try {
    dcParams_ = DynamicCardParams::fromMap(cardParams_);
  } catch (const std::exception& e) {
    // The preparation reports the same fault and the failure box shows it.
    LogUtil::error(kTag, std::string("card parameters: ") + e.what());
  }
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  // The card keeps its own height in a shorter window, as its size report
  // must be the card's: a host that fits the window to the card learns
  // when the card grows.
  layout_->setSizeConstraint(QLayout::SetMinimumSize);
  layout_->addStretch(1);
  // Set before the first build, because the preparation reads the limit from cardLogic_.
  setCardMaxWidth(numberOf(cardParams_, "card_max_width"));

  EventBus& bus = Api2FrontImpl::getEventBus();
  auto& subs = subscriptions_->all;
  subs.push_back(bus.on<IdentifyWordsByUrlEvent>([this](const IdentifyWordsByUrlEvent& e) {
    if (TextLinkUtil::storeRecognised(e)) build();
  }));
  subs.push_back(
      bus.on<DCTempContentUpdateEvent>([this](const DCTempContentUpdateEvent&) { build(); }));
  subs.push_back(
      bus.on<DynamicCardContentUpdateEvent>([this](const DynamicCardContentUpdateEvent& e) {
        onContentUpdate(e.params, e.getCardShowCount());
      }));
  subs.push_back(bus.on<DCPopWindowCloseEvent>([this](const DCPopWindowCloseEvent&) {
    DynamicEngineLogic::getInstance().removeAllOverlayEntries();
    build();
  }));
  subs.push_back(bus.on<DCCardMaxWidthEvent>([this](const DCCardMaxWidthEvent& e) {
    // The second card of a list has no limit of its own, as setCardMaxWidth clears it; the list
    // handles its width.
    if (seq_ == MultiDCSequence::card2) return;
    const std::optional<double> before = cardMaxWidth_;
    if (before && *before == e.width) return;
    setCardMaxWidth(e.width);
    build();
  }));
  // Uses no member of this card: it empties the engine cache that all cards share.
  subs.push_back(bus.on<DCCardDestroyEvent>(
      [](const DCCardDestroyEvent&) { DynamicEngineLogic::getInstance().removeAllEngineCache(); }));
  subs.push_back(bus.on<DCBrowserOpenCloseEvent>([](const DCBrowserOpenCloseEvent& e) {
    DynamicEngineLogic::getInstance().onDCBrowserOpenCloseEvent(e.event.value_or(""), e.serial);
  }));
  // In a list the cards stay silent here, and MultiDynamicCard sends the message once for all of
  // them.
  if (mode_ == DynamicCardMode::single) sendToHost("page_ready", std::nullopt);
  build();
}

// Generations count up from 0, so -1 matches no preparation still under way, and its outcome is
// dropped.
DynamicCard::~DynamicCard() {
  *generation_ = -1;
  // The bus handlers hold a bare this, so their subscriptions go before the members that they use.
  subscriptions_.reset();
  // A running preparation can keep the logic alive beyond the card, so the logic must not go on
  // pointing to this widget.
  if (cardLogic_->buildContext == this) cardLogic_->buildContext = nullptr;
}

// The limit is kept in the card for layout and in the logic for the preparation, and both must
// agree. A width of 200 becomes 272, 400 stays, and no width means no limit.
void DynamicCard::setCardMaxWidth(std::optional<double> width) {
  if (seq_ == MultiDCSequence::card2) {
    width.reset();
  } else if (width && *width < kMinCardWidth) {
    width = kMinCardWidth;
  }
  cardMaxWidth_ = width;
  cardLogic_->cardMaxWidth = width;
}

void DynamicCard::build() {
  ++buildCount_;
  // From here on, the outcome of each earlier build is out of date.
  const int generation = ++*generation_;
  // A shown card or failure stays until the new preparation ends.
  if (!content_ || (shown_ != Shown::card && shown_ != Shown::failed)) {
    // A quiet card gets an empty widget in place of the loading box. The flag is tested as a bit:
    // 12 contains 8 and is quiet, 4 is not.
    const bool quiet = cardLogic_->hasBusinessType || (chatFlagOf(cardParams_) & 8) != 0;
    if (!quiet) {
      showContent(WrapWithBorder(cardLogic_->needBorder != 0, new LoadingBox), Shown::loading);
    } else if (!content_) {
      showContent(new QWidget, Shown::empty);
    }
  }
  // The coroutine can outlive the card, so it gets a QPointer and a weak reference to the
  // generation. The parameters are copied, because an update may replace them meanwhile, and the
  // logic is held strongly, because the preparation works on it by reference.
  engine::detach([](QPointer<DynamicCard> self, std::weak_ptr<int> alive, int generation,
                    json params, std::shared_ptr<DynamicCardLogic> logic) -> QCoro::Task<void> {
    std::optional<DCPreparedCard> card;
    std::string failure;
    try {
      card = co_await prepare(std::move(params), *logic);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    auto token = alive.lock();
    // If build runs twice in a row, the first coroutine holds 1 and finds 2 here, so its outcome
    // is dropped even when it arrives last.
    if (!token || !self || *token != generation) co_return;
    if (card) {
      self->showResult(std::move(*card));
    } else {
      LogUtil::error(kTag, "card failed: " + failure);
      // The failure box also replaces a card that had stayed on screen during the preparation.
      self->showContent(WrapWithBorder(logic->needBorder != 0, new FailureBox), Shown::failed);
    }
  }(QPointer<DynamicCard>(this), generation_, generation, cardParams_, cardLogic_));
}

// Puts the widget in place of the current content. Loading and failure boxes come here without a
// measuring wrapper, so they cause no size report; a card comes wrapped from showResult.
void DynamicCard::showContent(QWidget* widget, Shown state) {
  if (content_) {
    layout_->removeWidget(content_);
    // Hidden at once: it must not show until the loop deletes it.
    content_->hide();
    content_->deleteLater();
  }
  // Both pointed into the content just given up; showResult sets them again for a new card.
  measured_ = nullptr;
  cardView_ = nullptr;
  content_ = widget;
  shown_ = state;
  QSizePolicy policy = widget->sizePolicy();
  // Keeps the content at the height it asks for, and the stretch below takes the spare room.
  policy.setVerticalPolicy(QSizePolicy::Fixed);
  widget->setSizePolicy(policy);
  // Before the stretch that keeps the card at the top.
  if (state == Shown::card && needProcessCardSizeForLogicMaxWidth()) {
    // Relies on needProcessCardSizeForLogicMaxWidth being true only while a limit is set, since
    // the limit is read without a check.
    widget->setMaximumWidth(static_cast<int>(*cardMaxWidth_));
    layout_->insertWidget(0, widget, 0, Qt::AlignLeft | Qt::AlignTop);
  } else {
    layout_->insertWidget(0, widget, 0, Qt::AlignTop);
  }
  update();
}

void DynamicCard::showResult(DCPreparedCard card) {
  cardLogic_->buildContext = this;
  const bool bordered = cardLogic_->needBorder != 0;
  const bool widthMode = needProcessCardSizeForLogicMaxWidth();
  // cardSize_ is 0 by 0 after an update has brought another message key, and in width mode the
  // wrapper is told so.
  const bool alwaysReturn = widthMode && cardSize_.isNull();
  QPointer<DynamicCard> self(this);
  // The mode is asked when the callback runs, not when it is made, because an update can set or
  // clear the limit in between. The QPointer covers a callback that comes after the card is gone.
  MeasureSize::OnChange onChange = [self](const QSize& size) {
    if (!self) return;
    if (self->needProcessCardSizeForLogicMaxWidth()) {
      self->onSizeChanged(QSizeF(size));
    } else {
      self->onHeightChanged(size.height());
    }
    DynamicEngineLogic::getInstance().onWidthChanged(size.width());
  };
  // A rebuild of the card on screen keeps its view and the measuring
  // wrapper round it, which remembers the size it reported: a new build of
  // the same size is not reported again, and so starts no rebuild of its own.
  const bool rebuild =
      shown_ == Shown::card && measured_ && measured_ == content_ && widthMode == widthMode_;
  QWidget* framed = nullptr;
  // There are three cases. A rebuild with the same border keeps the view and just gets a new root;
  // a rebuild whose border changed puts a new view into the old wrapper; anything else makes both
  // anew.
  if (!rebuild || bordered != bordered_) {
    cardView_ = new DCCardView;
    cardView_->setCursor(Qt::PointingHandCursor);
    cardView_->installEventFilter(this);
    framed = WrapWithBorder(bordered, cardView_);
  }
  bordered_ = bordered;
  // In width mode the card takes the width its views need, up to the limit,
  // whatever room its parent has.
  int cardWidth = 0;
  if (widthMode) {
    const double limit = *cardMaxWidth_;
    // Rounded up so that the last fraction of a unit is not cut off: 300.2 gives 301.
    cardWidth = static_cast<int>(
        std::ceil(card.view ? cardViewNaturalWidth(*card.view, limit) : limit));
  }
  // Held in a local because showContent clears cardView_, which is set again from it below.
  DCCardView* view = cardView_;
  view->setRoot(card.view);
  view->setAccessibleDescription(QString::fromStdString(card.semanticsText));
  if (rebuild) {
    if (framed) measured_->replaceChild(framed);
    measured_->updateRenderObject(std::move(onChange), alwaysReturn);
  } else {
    auto* measured = new MeasureSize(framed, std::move(onChange), alwaysReturn);
    showContent(measured, Shown::card);
    measured_ = measured;
    cardView_ = view;
  }
  // Leaving width mode makes rebuild false and so brings a new wrapper, which is why an earlier
  // fixed width never has to be undone.
  if (widthMode) measured_->setFixedWidth(cardWidth);
  widthMode_ = widthMode;
}

// The height is stored before it is reported and before a build starts, so a rebuild that ends at
// the same height returns at the first line and the cycle stops.
void DynamicCard::onHeightChanged(double height) {
  if ((cardHeight_ != 0 && cardHeight_ == height) || std::isinf(height)) return;
  const double old = cardHeight_;
  cardHeight_ = height;
  sendHeight(height);
  auto& logic = DynamicEngineLogic::getInstance();
  const std::string key = "text_field_height_update_" + cardLogic_->msgUniqueKey;
  // A true under this key is used up by one height change: the height is still reported, but no
  // build follows, and the key goes back to false.
  if (auto grown = logic.getKeyValue(key); grown && *grown == json(true)) {
    logic.saveKeyValue(key, false);
    return;
  }
  // From 100 to 112 nothing more happens, while 113 starts a build. A first height such as 80
  // counts as a change from 0 and starts one too.
  if (std::abs(height - old) > kRebuildHeightDelta) build();
}

void DynamicCard::sendHeight(double height) {
  if (height < 1) return;
  if (onSizeChanged_) {
    // Width 0 marks a report of the height alone; MultiDynamicCard tells the two kinds apart by
    // it. With a callback set, the host hears nothing from the card itself.
    onSizeChanged_(QSizeF(0, height));
    return;
  }
  sendToHost("dc_height_changed", dumped(json{{"msg_unique_key", dcParams_.msgUniqueKey},
                                              {"dynamic_card_view_height", height},
                                              {"dynamic_card_view_height_sequence_num",
                                               DCReportCounters::instance().height++}}));
}

// Unlike onHeightChanged, a new size in width mode is reported without starting a build.
void DynamicCard::onSizeChanged(const QSizeF& size) {
  if (size.width() < 1 || size.height() < 1 || size == cardSize_) return;
  cardSize_ = size;
  sendSize(size);
}

void DynamicCard::sendSize(const QSizeF& size) {
  if (size.width() < 1 || size.height() < 1) return;
  if (onSizeChanged_) {
    onSizeChanged_(size);
    return;
  }
  sendToHost(
      "dc_size_changed",
      dumped(
          json{{"msg_unique_key", dcParams_.msgUniqueKey},
               {"dynamic_card_view_size", json{{"width", size.width()}, {"height", size.height()}}},
               {"dynamic_card_view_size_sequence_num", DCReportCounters::instance().size++}}));
}

// Any update counts unless both the old and the new parameters are of the chatCeilingPanel type;
// then the card ids must be equal. Two cards with business data but no id compare as null and
// match, while missing business data on either side refuses the update.
bool DynamicCard::needUpdateByContentChanged(const json& next) const {
  constexpr int64_t ceiling = static_cast<int64_t>(DCBusinessType::chatCeilingPanel);
  if (businessTypeOf(next) != ceiling || businessTypeOf(cardParams_) != ceiling) return true;
  auto cardId = [](const json& params) -> std::optional<json> {
    auto data = params.find("business_data");
    if (data == params.end() || !data->is_object()) return std::nullopt;
    auto id = data->find("card_id");
    return id == data->end() ? json() : *id;
  };
  const auto a = cardId(next), b = cardId(cardParams_);
  return a && b && *a == *b;
}

void DynamicCard::onContentUpdate(const json& eventParams, size_t cardCount) {
  json next;
  if (mode_ == DynamicCardMode::single) {
    next = eventParams;
  } else if (mode_ == DynamicCardMode::multi) {
    // An update with one card has nothing for the second; the list sees its shape change and
    // rebuilds without it.
    if (cardCount == 1 && seq_ == MultiDCSequence::card2) return;
    next = DynamicCardContentUpdateEvent{eventParams}.getDynamicCardParamsByCardSeq(
        seq_ == MultiDCSequence::card1 ? "card1" : "card2");
  } else {
    LogUtil::waring(kTag, "content update in an unknown mode");
    return;
  }
  if (!next.is_object() || !needUpdateByContentChanged(next)) return;
  const std::string nextKey = textOf(next, "msg_unique_key").value_or("");
  // Compared before the build, while cardLogic_ still has the key from before this update.
  DynamicEngineLogic::getInstance().updateMode = nextKey == cardLogic_->msgUniqueKey;
  // Forgets the size of the other message, so that a new card of the very same size is still
  // reported.
  if (nextKey != dcParams_.msgUniqueKey) cardSize_ = QSizeF(0, 0);
  setCardMaxWidth(numberOf(next, "card_max_width"));
  // The key has to be in place before the reports below, which name the message by it.
  dcParams_.msgUniqueKey = nextKey;
  cardParams_ = next;
  if (needProcessCardSizeForLogicMaxWidth()) {
    // Repeats the last known size under the new parameters without waiting for the build. After a
    // change of key in width mode the size is 0 by 0, and sendSize drops it.
    sendSize(cardSize_);
  } else {
    sendHeight(cardHeight_);
  }
  build();
}

void DynamicCard::_onCardLongPress() {
  Front2NAMessage message{std::string("front_msg_type_custom"), std::string("dc_long_pressed"),
                          dumped(json{{"msg_unique_key", cardLogic_->msgUniqueKey}})};
  // The finished message is passed in by value, so the coroutine needs nothing from the card while
  // it waits for the host.
  engine::detach([](Front2NAMessage m) -> QCoro::Task<void> {
    co_await Api2Host().toHostMessage(std::move(m));
  }(std::move(message)));
}

void DynamicCard::mousePressEvent(QMouseEvent* event) {
  // A secondary click on a shown card opens the host's message menu; a
  // long press does nothing on the desktop.
  if (event->button() == Qt::RightButton && shown_ == Shown::card) {
    _onCardLongPress();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

bool DynamicCard::eventFilter(QObject* watched, QEvent* event) {
  // The card's view takes the press for its selection too: it is only watched.
  if (watched == cardView_ && shown_ == Shown::card && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    _onCardLongPress();
  }
  // The base class's answer is returned, so the view still receives the press.
  return QWidget::eventFilter(watched, event);
}

void DynamicCard::paintEvent(QPaintEvent*) {
  paintCardBackground(this, textOf(cardParams_, "card_bg_color"));
}

struct MultiDynamicCard::Subscriptions {
  std::vector<EventBus::Subscription> all;
};

// Splits the parameters into one set per card and builds a column from them. The split has to come
// before build, which reads the list; later updates go through processDCContentUpdate and rebuild
// just when the number of cards or the background changes.
MultiDynamicCard::MultiDynamicCard(json params, QWidget* parent)
    : QWidget(parent),
      cardParams_(std::move(params)),
      subscriptions_(std::make_unique<Subscriptions>()) {
  setObjectName(QStringLiteral("MultiDynamicCard"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  EventBus& bus = Api2FrontImpl::getEventBus();
  subscriptions_->all.push_back(
      bus.on<DynamicCardContentUpdateEvent>([this](const DynamicCardContentUpdateEvent& e) {
        // A first card without a background has none, as the list's own.
        const auto bg = e.getCardBGColor();
        const std::optional<std::string> eventBg =
            bg && bg->is_string() ? std::optional<std::string>(bg->get<std::string>())
                                  : std::nullopt;
        // Has to be worked out before processDCContentUpdate, which overwrites cardBgColor_ with
        // the new colour.
        const bool sameShape =
            static_cast<int>(e.getCardShowCount()) == showCount_ && eventBg == cardBgColor_;
        processDCContentUpdate(e.params);
        // The card views take the same event themselves when the list keeps its shape.
        if (!sameShape) build();
      }));
  subscriptions_->all.push_back(bus.on<DCCardMaxWidthEvent>([this](const DCCardMaxWidthEvent& e) {
    // The limit matters only for weighing the second card's width against the first, so without
    // two cards it is dropped.
    if (dcParamList_.size() != 2) {
      cardMaxWidth_.reset();
      return;
    }
    cardMaxWidth_ = e.width;
    if (card1Size_.width() > 0 && card1Size_.width() < card2MaxWidth_) {
      // Just the height of the size passed in is used; the width is worked out again with the new
      // limit.
      onCard2SizeChanged(card2Size_);
    }
  }));
  changeToDCParamList();
  sendToHost("page_ready", std::nullopt);
  build();
}

MultiDynamicCard::~MultiDynamicCard() { subscriptions_.reset(); }

// Gives null for an index out of range, and so for each index while the failure box is shown.
DynamicCard* MultiDynamicCard::card(int index) const {
  return index >= 0 && index < static_cast<int>(cards_.size()) ? cards_[index] : nullptr;
}

// These members all derive from cardParams_ and have to change together. The list comes first,
// since the other three are read from it.
void MultiDynamicCard::changeToDCParamList() {
  dcParamList_ = MultiDynamicCardUtil::changeMultiToSingleDataList(cardParams_);
  card2MaxWidth_ = getCard2MaxWidth();
  cardBgColor_ = dcParamList_.empty() ? std::nullopt : textOf(dcParamList_[0], "card_bg_color");
  cardMaxWidth_ = dcParamList_.size() == 2 ? numberOf(dcParamList_[0], "card_max_width")
                                           : std::optional<double>();
}

// Without a width the second card gets 304; one below the minimum, such as 200, is raised to 272.
double MultiDynamicCard::getCard2MaxWidth() const {
  double width = dcParamList_.size() >= 2
                     ? numberOf(dcParamList_[1], "card_max_width").value_or(kCard2DefaultWidth)
                     : kCard2DefaultWidth;
  return width < kMinCardWidth ? kMinCardWidth : width;
}

void MultiDynamicCard::build() {
  if (body_) {
    layout()->removeWidget(body_);
    body_->deleteLater();
  }
  // The old cards go with their body, so card() must not hand them out any longer.
  cards_.clear();
  body_ = new QWidget;
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Cards fill the list's width (up to their own limit) from the top.
  column->setAlignment(Qt::AlignTop);
  if (dcParamList_.size() == 1 || dcParamList_.size() == 2) {
    auto* first = new DynamicCard(dcParamList_[0], DynamicCardMode::multi, MultiDCSequence::card1,
                                  [this](const QSizeF& s) { onCard1SizeChanged(s); });
    cards_.push_back(first);
    column->addWidget(first);
    showCount_ = 1;
    if (dcParamList_.size() == 2) {
      column->addSpacing(static_cast<int>(kListGap));
      auto* second =
          new DynamicCard(dcParamList_[1], DynamicCardMode::multi, MultiDCSequence::card2,
                          [this](const QSizeF& s) { onCard2SizeChanged(s); });
      cards_.push_back(second);
      // The second card is framed here whatever its content says, whereas the first decides on a
      // border itself.
      QWidget* framed = WrapWithBorder(true, second);
      framed->setMaximumWidth(static_cast<int>(card2MaxWidth_));
      column->addWidget(framed);
      showCount_ = 2;
    }
  } else {
    // The failure box reports no size, so 300 by 300 is entered as the first card's size to let
    // the host make room for it.
    card1Size_ = QSizeF(kBoxHeight, kBoxHeight);
    sendSizeChanged();
    column->addWidget(WrapWithBorder(true, new FailureBox));
  }
  layout()->addWidget(body_);
  update();
}

void MultiDynamicCard::onCard1SizeChanged(const QSizeF& size) {
  card1Size_ = size;
  sendSizeChanged();
}

void MultiDynamicCard::onCard2SizeChanged(const QSizeF& size) {
  // The width that the second card measured is ignored; only its height is taken over.
  card2Size_ = QSizeF(adjustCard2Width(), size.height());
  sendSizeChanged();
}

// Gives the width the second card adds to the report, where 0 leaves the decision to the first
// card. With a first card 280 wide and a maximum of 304 for the second, a limit of 350 gives 304,
// a limit of 290 gives 290 and no limit gives 272. A first card of 304 or more gives 0.
double MultiDynamicCard::adjustCard2Width() const {
  if (dcParamList_.size() == 1) return 0;
  const double first = card1Size_.width();
  if (first <= 0 || first >= kCard2DefaultWidth) return 0;
  if (!cardMaxWidth_) return kMinCardWidth;
  if (card2MaxWidth_ < *cardMaxWidth_) return card2MaxWidth_;
  return std::max(*cardMaxWidth_, kMinCardWidth);
}

// The cards stand one above the other, so the wider one sets the width and the heights add up: 280
// by 100 and 304 by 50 give 304 by 160 with the gap of 10.
void MultiDynamicCard::sendSizeChanged() {
  const double width = std::max(card1Size_.width(), card2Size_.width());
  const double height =
      card1Size_.height() + card2Size_.height() + (dcParamList_.size() == 2 ? kListGap : 0);
  // The gap is left out of this test; otherwise two cards without a height yet would be reported
  // as 10 high.
  if (card1Size_.height() + card2Size_.height() < 1) return;
  const std::string key = textOf(cardParams_, "msg_unique_key").value_or("");
  auto& counter = DCReportCounters::instance().list;
  // Without any width the cards have reported heights alone, so the list does the same. Both kinds
  // of message draw on one counter.
  if (width > 0) {
    sendToHost("dc_size_changed",
               dumped(json{{"msg_unique_key", key},
                           {"dynamic_card_view_size", json{{"width", width}, {"height", height}}},
                           {"dynamic_card_view_size_sequence_num", counter++}}));
  } else {
    sendToHost("dc_height_changed",
               dumped(json{{"msg_unique_key", key},
                           {"dynamic_card_view_height", height},
                           {"dynamic_card_view_height_sequence_num", counter++}}));
  }
}

void MultiDynamicCard::processDCContentUpdate(const json& params) {
  // The sizes belong to the old contents and would distort the sum until both cards have reported
  // again.
  card1Size_ = QSizeF(0, 0);
  card2Size_ = QSizeF(0, 0);
  cardParams_ = params;
  changeToDCParamList();
}

void MultiDynamicCard::paintEvent(QPaintEvent*) { paintCardBackground(this, cardBgColor_); }
