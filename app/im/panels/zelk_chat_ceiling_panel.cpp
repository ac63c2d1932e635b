/*
 * Shows a strip of cards, one for each link, that scrolls by arrows or by dragging and folds away
 * behind a button. The constructor reads the route's data, builds the model and ties its changed()
 * signal to rebuild, which brings the cards up to date, sizes the fold buttons and places the
 * parts. Movement of the strip goes through its scroll bar, whose signal runs _checkListViewWidth
 * to decide which arrows are due. Hover flags are set by the strip and the arrows and take effect
 * in a posted layout. If the model cannot be built, the panel stays folded and without cards.
 */
#include "app/im/panels/zelk_chat_ceiling_panel.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>
#include <cstdlib>
#include <set>

#include "app/im/cards/dynamic_card.h"
#include "app/im/panels/zelk_chat_ceiling_panel_view_module.h"
#include "app/l10n/s.h"
#include "app/services/log_util.h"
#include "app/shell/controls/image_source.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
using State = ZelkChatCeilingPanelItemState;

constexpr char kTag[] = "CeilingPanel";
// The development deployment's key (16 bytes); deployments set their own.
constexpr char kDevelopmentAesKey[] = "dmHlREJefbZpJUS0GMlhfS";
const QColor kBlue(0x2A, 0x78, 0xFC);
const QColor kGrey(0x86, 0x90, 0x9C);

// Scroll offsets are real numbers: "288.0", "1.3888888888888888".
std::string realText(double value) { return bounded_json::dump(Json(value)); }

// Missing keys and values that are no text give the fallback, but an empty text is returned as it
// is. That is why the constructor tests panel_limit and aes_key for emptiness once more.
std::string textOf(const Json& data, const char* key, const std::string& fallback) {
  auto it = data.find(key);
  return it != data.end() && it->is_string() ? it->get<std::string>() : fallback;
}

constexpr int kArrowSize = 10;

// One of the panel's pictures, which the app's shared package holds.
QImage packageImage(const QString& asset, const QSize& size) {
  return renderImageFile(resolveImagePath(asset, QStringLiteral("domain_module")), size);
}

// The strip's row of card boxes, each over a light shadow.
class CardRow : public QWidget {
 protected:
  // The row paints the shadows because a box cannot paint outside its own rectangle. Three faint
  // layers, 3, 2 and 1 pixels wide, overlap, so the shadow is darkest next to the box. Each sits
  // one pixel low: the widest reaches 2 above the box and 4 below.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const QWidget* box : findChildren<QWidget*>(QStringLiteral("CeilingCardBox"),
                                                     Qt::FindDirectChildrenOnly)) {
      for (int spread = kShadowSpread; spread > 0; --spread) {
        QPainterPath shadow;
        const QRectF around =
            QRectF(box->geometry()).adjusted(-spread, -spread + 1, spread, spread + 1);
        shadow.addRoundedRect(around, 4 + spread, 4 + spread);
        painter.fillPath(shadow, QColor(0, 0, 0, 8));
      }
    }
  }

 private:
  static constexpr int kShadowSpread = 3;
};

}  // namespace

// The fold button: a pill with "panel" and a down arrow while folded, a
// 44 x 18 box with an up arrow while unfolded; blue while hovered. Each
// state has a button of its own, so the pointer enters and leaves each.
class ZelkChatCeilingPanel::FoldButton : public QWidget {
 public:
  FoldButton(ZelkChatCeilingPanel& page, bool folded)
      : QWidget(&page), page_(page), folded_(folded) {
    setObjectName(QStringLiteral("CeilingFoldButton"));
    setCursor(Qt::PointingHandCursor);
  }
  // The font has to match the one in paintEvent, or the measured width no longer fits the drawn
  // text. A label 30 pixels wide gives a button of 64: 10 before the text, 4 after it, and 20 for
  // the arrow with its right margin.
  void refresh() {
    const bool folded = folded_;
    if (folded) {
      QFont font;
      font.setPixelSize(12);
      const int text = QFontMetrics(font).horizontalAdvance(label());
      setFixedSize(text + 10 + 4 + 20, 20);
    } else {
      setFixedSize(44, 18);
    }
    update();
  }
  QString label() const {
    // Where no S is found for this widget, a default one supplies the text.
    return QString::fromStdString(S::maybeOf(this).value_or(S()).ceiling_panel_unfold_text());
  }
  bool hovering = false;

  // The arrow: down while folded, up while unfolded; blue while hovered.
  QString image() const {
    const bool folded = folded_;
    return QStringLiteral("images/ceiling_panel_arraw_%1_%2.png")
        .arg(folded ? "down" : "up", hovering ? "blue" : "gray");
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool folded = folded_;
    const QColor colour = hovering ? kBlue : kGrey;
    painter.setPen(QPen(QColor(0xDE, 0xE0, 0xE3), 1));
    painter.setBrush(Qt::white);
    // Half a pixel inwards, so that the one-pixel outline covers whole pixels and is not cut off
    // at the edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    // Centres the 10-pixel arrow in the 44 x 18 box: (44 - 10) / 2 is 17 and (18 - 10) / 2 is 4.
    // The folded pill replaces this rectangle below.
    QRectF arrow(17, 4, kArrowSize, kArrowSize);
    if (folded) {
      QFont font;
      font.setPixelSize(12);
      painter.setFont(font);
      painter.setPen(colour);
      painter.drawText(QRect(10, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft,
                       label());
      arrow = QRectF(width() - 20, 5, kArrowSize, kArrowSize);
    }
    // The picture is requested at twice the size it is drawn at, which keeps it sharp on dense
    // screens.
    painter.drawImage(arrow, packageImage(image(), QSize(kArrowSize, kArrowSize) * 2));
  }
  void enterEvent(QEnterEvent*) override { hovering = true, update(); }
  void leaveEvent(QEvent*) override { hovering = false, update(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // Cleared before the model is told: folding brings the other button in, and this one should
    // not still be blue when it is next shown.
    hovering = false;
    if (page_.model_) page_.model_->foldPanel();
  }

 private:
  ZelkChatCeilingPanel& page_;
  const bool folded_;
};

// An arrow over one end of the strip; it keeps the strip hovered.
class ZelkChatCeilingPanel::Arrow : public QWidget {
 public:
  Arrow(ZelkChatCeilingPanel& page, ZelkChatCeilingListViewBtnState which)
      : QWidget(&page), page_(page), which_(which) {
    setObjectName(which == ZelkChatCeilingListViewBtnState::left
                      ? QStringLiteral("CeilingLeftArrow")
                      : QStringLiteral("CeilingRightArrow"));
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
  }
  bool hovering = false;
  QString image() const {
    const bool left = which_ == ZelkChatCeilingListViewBtnState::left;
    return QStringLiteral("images/ceiling_panel_arraw_%1%2.png")
        .arg(left ? "left" : "right", hovering ? "_hover" : "");
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), packageImage(image(), size() * 2));
  }
  // Moving from the strip onto an arrow makes the strip clear the hover flag. Setting it again
  // here, before the posted layout runs, keeps the arrow from vanishing under the pointer.
  void enterEvent(QEnterEvent*) override {
    page_.listViewIsHovering_ = true;
    hovering = true;
    update();
    page_.layoutSoon();
  }
  void leaveEvent(QEvent*) override {
    hovering = false;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // Between two cards the index is already rounded up: at 1.4 steps it is 2, so left goes to
    // card 1 and right to card 3. An index of -1 or one past the end is allowed, as scrollTarget
    // limits the offset.
    const int index = curIndex(page_.stripArea_->horizontalScrollBar()->value());
    page_.scrollToIndex(which_ == ZelkChatCeilingListViewBtnState::left ? index - 1 : index + 1);
  }

 private:
  ZelkChatCeilingPanel& page_;
  ZelkChatCeilingListViewBtnState which_;
};

// The strip's scroll area: hover, and drags that snap to a card. A drag
// mostly starts on a card, whose view takes the press, so the strip follows
// the presses of everything inside it from the application's events; once
// the pointer has moved, the drag is the strip's and no tap of the card.
class ZelkChatCeilingPanel::Strip : public QScrollArea {
 public:
  explicit Strip(ZelkChatCeilingPanel& page) : QScrollArea(&page), page_(page) {
    setObjectName(QStringLiteral("CeilingCardStrip"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row keeps the size that rebuildCards gives it, and the scroll range follows from that
    // size.
    setWidgetResizable(false);
    // The row of cards takes the width it needs, in the strip's middle.
    setAlignment(Qt::AlignCenter);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("background: transparent;"));
    // An application filter is shown events before their receivers get them, whichever widget they
    // are for, so eventFilter has to pick out the strip's own first.
    qApp->installEventFilter(this);
  }
  ~Strip() override { qApp->removeEventFilter(this); }

 protected:
  void enterEvent(QEnterEvent*) override {
    page_.listViewIsHovering_ = true;
    page_.layoutSoon();
  }
  void leaveEvent(QEvent*) override {
    // The pointer may be moving onto an arrow, whose entry keeps the strip
    // hovered: the arrows are placed once both have been told.
    page_.listViewIsHovering_ = false;
    page_.layoutSoon();
  }
  // Follows one press through last_, pressed_ and dragged_. The press itself is passed on, so a
  // plain click still reaches the card. Once a drag has begun, its moves and its release return
  // true and are kept from the card.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    auto* widget = qobject_cast<QWidget*>(watched);
    if ((type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
         type != QEvent::MouseButtonRelease) ||
        !widget || (widget != viewport() && !viewport()->isAncestorOf(widget)))
      // The scroll area watches its row's size here.
      return QScrollArea::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // An event a child ignores comes again for each parent, at the same
    // place: only its first showing counts.
    const QPointF at = mouse->globalPosition();
    if (type == QEvent::MouseButtonPress) {
      if (mouse->button() == Qt::LeftButton) {
        last_ = at;
        pressed_ = true;
        dragged_ = false;
      }
      return false;
    }
    if (type == QEvent::MouseMove) {
      // A repeat of the same move for a parent widget gets the same answer as its first showing,
      // so a drag stays hidden from the parents too and does not scroll twice.
      if (!pressed_ || at == last_) return dragged_;
      // The button went up without its release being seen here, so the drag is dropped and the
      // strip does not snap.
      if (!(mouse->buttons() & Qt::LeftButton)) {
        pressed_ = dragged_ = false;
        return false;
      }
      // The distance counts from the previous move, not from the press, so it has to be taken
      // before last_ is overwritten.
      const double dx = at.x() - last_.x();
      last_ = at;
      // A press that moves along the strip is a drag; only a drag snaps.
      if (!dragged_ && dx == 0) return false;
      dragged_ = true;
      // Every update sets the direction, one without a horizontal move too.
      page_.forward_ = !(dx > 0);
      // Subtracting makes the cards follow the pointer: 5 pixels to the right lower the offset by
      // 5. The bar keeps the value within its range.
      horizontalScrollBar()->setValue(horizontalScrollBar()->value() - static_cast<int>(dx));
      return true;
    }
    // A release after a plain click falls through with false, so the card gets it. Only a release
    // that ends a drag snaps the strip and is swallowed.
    if (mouse->button() != Qt::LeftButton || !pressed_) return false;
    pressed_ = false;
    if (!dragged_) return false;
    dragged_ = false;
    const double x = horizontalScrollBar()->value() / static_cast<double>(kStep);
    const int index = snapIndex(horizontalScrollBar()->value(), page_.forward_);
    LogUtil::info(kTag, "scrollToCard " + realText(x) + " index：" + std::to_string(index));
    page_.scrollToIndex(index);
    return true;
  }

 private:
  ZelkChatCeilingPanel& page_;
  QPointF last_;
  bool pressed_ = false;
  bool dragged_ = false;
};

std::string ZelkChatCeilingPanel::defaultAesKey() {
  const char* set = std::getenv("VELACORD_CHAT_CEILING_AES_KEY");
  // A variable that is set but empty counts as not set.
  return set && *set ? std::string(set) : std::string(kDevelopmentAesKey);
}

// Keeps the order of first appearance and skips entries that are no text: a, b, a gives a, b.
// rebuildCards finds a card's box by its link, so two items with the same link would compete for
// one box.
std::vector<std::string> ZelkChatCeilingPanel::linksOf(const Json& data) {
  std::vector<std::string> links;
  std::set<std::string> seen;
  auto it = data.find("url_list");
  if (it == data.end() || !it->is_array()) return links;
  for (const auto& link : *it) {
    if (!link.is_string()) continue;
    if (seen.insert(link.get<std::string>()).second) links.push_back(link.get<std::string>());
  }
  return links;
}

// Data that is no object becomes an empty one, so the fallbacks below apply to every value.
ZelkChatCeilingPanel::ZelkChatCeilingPanel(Json data, QWidget* parent)
    : QWidget(parent), data_(data.is_object() ? std::move(data) : Json::object()) {
  setObjectName(QStringLiteral("ZelkChatCeilingPanel"));
  setAttribute(Qt::WA_TranslucentBackground);
  stripArea_ = new Strip(*this);
  cards_ = new CardRow();
  cards_->setObjectName(QStringLiteral("CeilingCards"));
  cards_->setAttribute(Qt::WA_TranslucentBackground);
  stripArea_->setWidget(cards_);
  foldButton_ = new FoldButton(*this, false);
  foldedButton_ = new FoldButton(*this, true);
  left_ = new Arrow(*this, ZelkChatCeilingListViewBtnState::left);
  right_ = new Arrow(*this, ZelkChatCeilingListViewBtnState::right);
  // Drags and animated scrolls alike move the bar, so this one connection keeps the arrows up to
  // date for both.
  connect(stripArea_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { _checkListViewWidth(); });

  const std::string chatId = textOf(data_, "chat_id", "defaultChatId");
  const std::string chatType = textOf(data_, "chat_type", "defaultChatType");
  std::string limitText = textOf(data_, "panel_limit", "10");
  if (limitText.empty()) limitText = "10";
  std::string key = textOf(data_, "aes_key", "");
  if (key.empty()) key = defaultAesKey();
  const std::vector<std::string> links = linksOf(data_);
  const std::string fold = textOf(data_, "fold", "0");
  std::string linkText;
  for (const auto& l : links) linkText += (linkText.empty() ? "" : ", ") + l;
  try {
    size_t used = 0;
    const int limit = std::stoi(limitText, &used, 10);
    // stoi stops at the first character that is no digit, so "10x" reads as 10 with 2 of 3
    // characters used and is refused here. Text without a number, or one too large, makes stoi
    // throw; both end in the handler below.
    if (used != limitText.size()) throw std::invalid_argument("panel_limit");
    LogUtil::info(kTag, "CeilingPanel: chatId: " + chatId + " chatType: " + chatType +
                            " panelLimit: " + std::to_string(limit) + " urlList: [" + linkText +
                            "] folded: " + fold + " ");
    model_ = std::make_unique<ZelkChatCeilingPanelViewModule>(
        fold == "1", chatId, chatType, key, limit, kUnfoldedContentHeight, kItemWidth, links);
    connect(model_.get(), &ZelkChatCeilingPanelViewModule::changed, this, [this] { rebuild(); });
  } catch (...) {
    // The page stays, without a model; the engine's report gets why.
    engine::reportUncaught(std::current_exception());
  }
  // The signal is connected only after the model is built, so the first build is done by hand.
  // Without a model this still places the folded button.
  rebuild();
  // The strip is not visible yet inside the constructor, and the check would return at once. The
  // guarded pointer covers a panel deleted before the posted call runs.
  engine::post([self = QPointer<ZelkChatCeilingPanel>(this)] {
    if (self) self->_checkListViewWidth();
  });
}

ZelkChatCeilingPanel::~ZelkChatCeilingPanel() = default;

std::vector<QWidget*> ZelkChatCeilingPanel::cardBoxes() const {
  std::vector<QWidget*> boxes;
  for (auto* child :
       cards_->findChildren<QWidget*>(QStringLiteral("CeilingCardBox"), Qt::FindDirectChildrenOnly))
    boxes.push_back(child);
  // The children come in the order they were created, and a card that was rebuilt is the newest,
  // so the order on screen has to be taken from x.
  std::sort(boxes.begin(), boxes.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
  return boxes;
}

// No model counts as folded, as in layoutParts; the two have to agree, or the button reported here
// is not the one shown.
ZelkChatCeilingPanel::FoldButton* ZelkChatCeilingPanel::currentFoldButton() const {
  return !model_ || model_->folded() ? foldedButton_ : foldButton_;
}

QWidget* ZelkChatCeilingPanel::foldButton() const { return currentFoldButton(); }
QWidget* ZelkChatCeilingPanel::strip() const { return stripArea_; }

bool ZelkChatCeilingPanel::arrowShown(ZelkChatCeilingListViewBtnState which) const {
  const Arrow* arrow = which == ZelkChatCeilingListViewBtnState::left ? left_ : right_;
  // isHidden tells the arrow's own setting, even while the window around it is not on the screen;
  // isVisible would be false then.
  return !arrow->isHidden();
}

// The order matters: refresh gives the buttons their widths, and layoutParts centres them by those
// widths.
void ZelkChatCeilingPanel::rebuild() {
  rebuildCards();
  foldButton_->refresh();
  foldedButton_->refresh();
  layoutParts();
}

// Brings the boxes in line with the model's items. With an unchanged list, boxes of loaded cards
// are only moved and the rest are built or removed; with a changed one, all boxes go first.
void ZelkChatCeilingPanel::rebuildCards() {
  if (!model_) return;
  std::vector<std::string> urls;
  for (const auto& item : model_->items()) urls.push_back(item->url);
  // The comparison includes the order, so the same links in another order count as a new list.
  const bool sameList = urls == shownUrls_;
  shownUrls_ = urls;
  if (!sameList) {
    for (auto* child : cards_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      delete child;
  }
  // Advances only for items that get a box, so an item without one leaves no gap in the row.
  int x = 0;
  for (const auto& item : model_->items()) {
    QWidget* box = nullptr;
    for (auto* child : cards_->findChildren<QWidget*>(QStringLiteral("CeilingCardBox"),
                                                      Qt::FindDirectChildrenOnly))
      if (child->property("url").toString().toStdString() == item->url) box = child;
    // A built card is not rebuilt on every change of the model.
    if (box && item->state == State::loaded) {
      box->move(x + kCardMargin, (kStripHeight - kCardHeight) / 2);
      x += kStep;
      continue;
    }
    // A loaded item gets here when its box was deleted with the old list, so it has to be built
    // again.
    const bool shows = item->state == State::loading || item->state == State::loaded;
    LogUtil::info(kTag,
                  "ceilingPanelDynamicItemReload state：" + nameOf(item->state) + " url：" +
                      item->url + " cardId：" + item->cardId.value_or("null") + " jsonData : " +
                      (item->jsonData ? (item->jsonData->empty() ? "false" : "true") : "null"));
    if (!shows) {
      delete box;
      continue;
    }
    delete box;
    // Written straight into the model's item, which emits no changed() and so does not start
    // another rebuild from within this one.
    item->state = State::loaded;
    box = new QWidget(cards_);
    box->setObjectName(QStringLiteral("CeilingCardBox"));
    box->setProperty("url", QString::fromStdString(item->url));
    box->setProperty("cardId", QString::fromStdString(item->cardId.value_or("")));
    box->setFixedSize(kCardWidth, kCardHeight);
    box->setStyleSheet(QStringLiteral(
        "#CeilingCardBox { background: white; border: 1px solid #E4E6EB; border-radius: 4px; }"));
    auto* card = new DynamicCard(bounded_json::parse<Json>(item->jsonData.value_or("{}")),
                                 DynamicCardMode::single, MultiDCSequence::card1, {}, box);
    // One pixel free on each side leaves the border of the box visible.
    card->setGeometry(1, 1, kCardWidth - 2, kCardHeight - 2);
    box->move(x + kCardMargin, (kStripHeight - kCardHeight) / 2);
    // A child added to a parent that is already visible stays hidden until it is shown.
    box->show();
    x += kStep;
  }
  cards_->resize(std::max(x, 1), kStripHeight);
  // Posted so that it runs after rebuild has called layoutParts, which sets the visibility that
  // the check depends on.
  engine::post([self = QPointer<ZelkChatCeilingPanel>(this)] {
    if (self) self->_checkListViewWidth();
  });
}

// Sets place and visibility of the strip, the buttons and the arrows from the current state, so it
// can be called again at any time. Unfolded without cards, the fold button is hidden too.
void ZelkChatCeilingPanel::layoutParts() {
  const bool folded = !model_ || model_->folded();
  const bool hasCards = model_ && !model_->cardIdShowMap().empty();
  // The other state's button goes first, so that the strip and the button
  // that come are entered where the pointer is.
  (folded ? foldButton_ : foldedButton_)->setVisible(false);
  stripArea_->setVisible(!folded);
  stripArea_->setGeometry(0, (kUnfoldedContentHeight - kStripHeight) / 2 - 7, width(),
                          kStripHeight);
  if (folded) {
    foldedButton_->move((width() - foldedButton_->width()) / 2, 2);
    foldedButton_->setVisible(true);
  } else {
    foldButton_->move((width() - foldButton_->width()) / 2, kFoldButtonTop + 2);
    foldButton_->setVisible(hasCards);
  }
  const int arrowTop = stripArea_->y() + (kStripHeight - 9 - 40) / 2;
  // The arrows are 40 wide and keep 5 from the edges: in a panel of 800 they span 5 to 45 and 755
  // to 795.
  left_->move(5, arrowTop);
  right_->move(width() - 5 - 40, arrowTop);
  // An arrow needs three things: an unfolded panel, a hovered strip, and something left to scroll
  // to on its side.
  left_->setVisible(!folded && listViewIsHovering_ && showLeft_);
  right_->setVisible(!folded && listViewIsHovering_ && showRight_);
  // The arrows lie over the strip and are its siblings, so they have to be on top to be seen and
  // clicked.
  left_->raise();
  right_->raise();
}

// Joins several requests into one layout. The flag is cleared before layoutParts runs, so a hover
// change caused by that layout can queue the next one.
void ZelkChatCeilingPanel::layoutSoon() {
  if (layoutQueued_) return;
  layoutQueued_ = true;
  engine::post([self = QPointer<ZelkChatCeilingPanel>(this)] {
    if (!self) return;
    self->layoutQueued_ = false;
    self->layoutParts();
  });
}

// The parts are placed at once, but the arrows are judged again half a second later; each resize
// plans a check of its own.
void ZelkChatCeilingPanel::resizeEvent(QResizeEvent*) {
  layoutParts();
  QPointer<ZelkChatCeilingPanel> self(this);
  engine::Scheduler::current().singleShot(500, [self] {
    if (self) self->_checkListViewWidth();
  });
}

void ZelkChatCeilingPanel::_checkListViewWidth() {
  // Folded, or before its first layout, the strip has no box to measure.
  if (!stripArea_->isVisible()) {
    LogUtil::info(kTag, "ceilingPanel: _showLeftRightBtn: renderBox == null");
    return;
  }
  QScrollBar* bar = stripArea_->horizontalScrollBar();
  const int offset = bar->value(), max = bar->maximum();
  // With a maximum of 600, offset 0 shows only the right arrow, 300 both and 600 only the left. A
  // maximum of 0 means that all cards fit, and neither is due.
  if (max != 0) {
    showLeft_ = offset != 0;
    showRight_ = offset != max;
    LogUtil::info(kTag, std::string("ceilingPanel: _showLeftBtn: ") +
                            (showLeft_ ? "true" : "false") +
                            " _showRightBtn: " + (showRight_ ? "true" : "false") +
                            " currentScrollPosition: " + realText(offset) +
                            " maxScrollExtent: " + realText(max));
  } else {
    showLeft_ = showRight_ = false;
    LogUtil::info(kTag,
                  "ceilingPanel: _showLeftBtn: false _showRightBtn: false  maxScrollExtent: " +
                      realText(max));
  }
  layoutParts();
}

// The first card that starts at or after the offset: 1.4 steps give 2, exactly 2 steps stay 2.
int ZelkChatCeilingPanel::curIndex(double offset) {
  return static_cast<int>(std::ceil(offset / kStep));
}

double ZelkChatCeilingPanel::scrollTarget(int index, double maxOffset) {
  // Index -1 gives 0, and an index past the end gives maxOffset. The inner max keeps the upper
  // bound from dropping below the lower one, which std::clamp does not allow.
  return std::clamp(static_cast<double>(index) * kStep, 0.0, std::max(0.0, maxOffset));
}

// The direction of the drag decides, not the nearest card: let go at 1.4 steps, the strip goes on
// to 2 or back to 1. On a card's exact offset both give that card.
int ZelkChatCeilingPanel::snapIndex(double offset, bool forward) {
  const double x = offset / kStep;
  return static_cast<int>(forward ? std::ceil(x) : std::floor(x));
}

void ZelkChatCeilingPanel::scrollToIndex(int index) {
  QScrollBar* bar = stripArea_->horizontalScrollBar();
  // Starts from the bar's present value, so a click in the middle of a scroll carries on from
  // where the strip is. Each animated value is rounded to a whole pixel for the bar and, through
  // its signal, updates the arrows.
  scroll_.start(this, bar->value(), scrollTarget(index, bar->maximum()), kScrollMs,
                QEasingCurve::OutCubic, [bar = QPointer<QScrollBar>(bar)](double value) {
                  if (bar) bar->setValue(static_cast<int>(std::lround(value)));
                });
}

QString ZelkChatCeilingPanel::foldButtonImage() const { return currentFoldButton()->image(); }

QString ZelkChatCeilingPanel::arrowImage(ZelkChatCeilingListViewBtnState which) const {
  return (which == ZelkChatCeilingListViewBtnState::left ? left_ : right_)->image();
}

void ZelkChatCeilingPanel::registerPage() {
  DesktopSovikRouter::setPageBuilder("ZelkChatCeilingPanel", [](const Json& arguments) {
    // The page is made without a parent, so it belongs to whoever receives the pointer.
    return std::unique_ptr<QWidget>(new ZelkChatCeilingPanel(arguments));
  });
}
