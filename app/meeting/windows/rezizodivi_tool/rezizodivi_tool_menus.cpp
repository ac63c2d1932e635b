/*
 * Builds the pop-up widgets of the tool bar from a JSON argument object and hands them out through
 * one float page route. The value of "selectItemType" picks a column of property bars, a list of
 * one-shot entries or the permission switches. Entries and switches answer with a JSON message
 * that carries an integer "action", sent by sendToToolBar. The frame of a menu is worked out apart
 * from its widgets, so a change in rows, margins or dividers has to be matched in menuSize.
 */
#include "app/meeting/windows/rezizodivi_tool/rezizodivi_tool_menus.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/im/panels/global_floating_panel_routes.h"
#include "app/l10n/s.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/windows/rezizodivi_tool/rezizodivi_tool_bars.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
using Item = RezizOdiviItemType;
using View = RezizOdiviViewType;
using Action = RezizOdiviToolBarAction;
using Bar = RezizOdiviPropertyBar;

const QString kBoard = QStringLiteral("images/meeting/white_board/");
constexpr QRgb kLine = 0xFFB8BFCC;
constexpr QRgb kHover = 0xFFF0F2F6;
constexpr QRgb kText = 0xFF11141A;

bool sharer(View v) { return v == View::rezizodiviShare || v == View::screenShare; }
bool onBoard(View v) { return v == View::rezizodiviShare || v == View::rezizodiviViewer; }

// A "viewType" that is missing, of another kind or outside 0 to 4 gives none. Both sharer and
// onBoard are false for none, so such arguments lead to the shortest clear and save lists instead
// of an error.
View viewOf(const Json& arguments) {
  const auto& v = RezizOdiviToolStateChangeNotifier::valueAt(arguments, "viewType");
  return v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() < 5
             ? static_cast<View>(v.get<int64_t>())
             : View::none;
}

QCoro::Task<void> sendToToolBar(Json message) {
  auto sent = DesktopChannelManager::instance().callFloatPageParentMethod(
      RezizOdiviToolStateChangeNotifier::kStateSyncEvent, std::move(message));
  co_await std::move(sent);
}

// A white panel with corner radius 5; the text menu adds a border and shadow.
class MenuPanel : public QWidget {
 public:
  MenuPanel(bool framed, QMargins margins) : framed_(framed) {
    setObjectName(QStringLiteral("RezizOdiviMenu"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margins);
    column->setSpacing(0);
  }
  QVBoxLayout* column() { return static_cast<QVBoxLayout*>(layout()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel is taken off each side because a pen 1 wide is centred on its path. In a panel
    // 284 wide the box runs from 0.5 to 283.5, so the outline fills whole pixels and is not cut at
    // the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (framed_) paintSoftShadow(p, box, 5, QColor(0xFF9E9E9E), 10);
    p.setPen(framed_ ? QPen(QColor::fromRgba(0x99B8BFCC), 1) : Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, 5, 5);
  }

 private:
  bool framed_;
};

class BarDivider : public QWidget {
 public:
  // A width below 0 spans the parent.
  BarDivider(int width, int inset) : inset_(inset) {
    // The inset is added on both sides here and taken off again in paintEvent, so the visible line
    // keeps the given width. With width -1 and inset 12 in a menu 215 wide, the line is 191 long.
    if (width >= 0)
      setFixedSize(width + 2 * inset, 1);
    else
      setFixedHeight(1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kLine));
    p.drawRoundedRect(QRectF(inset_, 0.35, width() - 2 * inset_, 0.3), 1, 1);
  }

 private:
  int inset_;
};

// A row of 30: an optional check mark and the text; grey under the pointer.
// It is clicked by a tap: a press on it that stays near where it went down,
// wherever it is let go.
class MenuRow : public PointerRegion {
 public:
  MenuRow(QString text, std::optional<bool> checked, std::function<void()> onClick)
      : text_(std::move(text)), checked_(checked), onClick_(std::move(onClick)) {
    setObjectName(QStringLiteral("RezizOdiviMenuRow"));
    setAccessibleName(text_);
    setFixedHeight(30);
  }
  void setChecked(bool on) {
    checked_ = on;
    update();
  }

 protected:
  void pointerEnter() override { hovered_ = true, update(); }
  void pointerExit() override { hovered_ = false, update(); }
  void tap() override {
    if (onClick_) onClick_();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hovered_) p.fillRect(rect(), QColor::fromRgba(kHover));
    double x = 12;
    if (checked_) {
      const char* icon = *checked_ ? "selected.svg" : hovered_ ? "selected_hover.svg" : "selected_normal.svg";
      paintAsset(p, kBoard + icon, QRectF(x, (height() - 14) / 2.0, 14, 14));
      x += 14 + 12;
    }
    p.setFont(baseTextStyle(13).font);
    p.setPen(QColor::fromRgba(kText));
    // The text starts at 12 without a mark and at 12 + 14 + 12 = 38 with one; the last 12 is the
    // right margin.
    p.drawText(QRectF(x, 0, width() - x - 12, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
  }

 private:
  QString text_;
  std::optional<bool> checked_;
  std::function<void()> onClick_;
  bool hovered_ = false;
};

QString q(const std::string& s) { return QString::fromStdString(s); }

// Stacks one bar per kind with a divider before each but the first, so four kinds give three
// dividers. The dividers are created without a parent; adding them to the layout makes the panel
// their owner.
std::unique_ptr<QWidget> barsMenu(const Json& arguments, std::vector<Bar::Kind> kinds, bool framed) {
  auto panel = std::make_unique<MenuPanel>(framed, QMargins(12, 8, 12, 8));
  bool first = true;
  for (Bar::Kind kind : kinds) {
    if (!first) panel->column()->addWidget(new BarDivider(Bar::kFullWidth, 0));
    // The narrow bars (fills, text sizes) start at the left like the others.
    panel->column()->addWidget(new Bar(kind, arguments, panel.get()), 0, Qt::AlignLeft);
    first = false;
  }
  return panel;
}

// Each entry sends its action, and once the host has it the menu closes.
std::unique_ptr<QWidget> entriesMenu(const std::vector<std::pair<std::string, Action>>& entries) {
  auto panel = std::make_unique<MenuPanel>(false, QMargins(0, 8, 0, 8));
  for (const auto& [text, action] : entries) {
    const Json message{{"action", static_cast<int>(action)}, {"value", 1}};
    panel->column()->addWidget(new MenuRow(q(text), std::nullopt, [message] {
      // The coroutine lambda captures nothing and takes the message as a parameter. Captures live
      // in the closure, which is gone once this statement ends, while parameters are kept in the
      // coroutine frame across both awaits.
      engine::detach([](Json m) -> QCoro::Task<> {
        co_await sendToToolBar(std::move(m));
        auto closing = DesktopChannelManager::instance().closeGlobalFloatPage();
        co_await std::move(closing);
      }(message));
    }));
  }
  panel->column()->addStretch();
  return panel;
}

}  // namespace

// Items without a menu get a default QSizeF, which is invalid with -1 by -1. The heights are fixed
// numbers that leave the rows a little slack, taken up by the stretch below them: four permission
// rows need 8 + 4 * 30 + 5 + 1 + 5 + 8 = 147 of 152.
QSizeF RezizOdiviToolBarMenu::menuSize(RezizOdiviItemType item, RezizOdiviViewType view, bool isEnglish) {
  switch (item) {
    case Item::pen:
    case Item::highlight: return {284, 110};
    case Item::text: return {284, 111};
    case Item::graph: return {284, 203};
    case Item::permission: return {isEnglish ? 325.0 : 215.0, 152};
    case Item::clear:
      // The test must match the one in rezizodiviClearEntries. A sharer's three rows need 8 + 90 +
      // 8 = 106 of 109, the single row of the others 46 of 48.
      return sharer(view) ? QSizeF(isEnglish ? 215 : 160, 109) : QSizeF(isEnglish ? 170 : 108, 48);
    case Item::save:
      return QSizeF(isEnglish ? 120 : 108, onBoard(view) ? 80 : 50);
    default: return {};
  }
}

QRectF RezizOdiviToolBarMenu::menuFrame(QSizeF size, QRectF toolBar, QPointF mouse, QRectF screen) {
  const double left = mouse.x() - size.width() / 2;
  double top = toolBar.top() - size.height();
  // With the screen's top at 0 and a bar at 400, a menu 110 high starts at 290. With the bar at
  // 100, a menu 203 high would start at -103 and goes below the bar instead. A menu that would
  // just touch the screen's top also moves.
  if (top <= screen.top()) top = toolBar.bottom();
  return QRectF(QPointF(left, top), size);
}

std::vector<std::pair<std::string, Action>> rezizodiviClearEntries(View view) {
  if (!sharer(view)) return {{S().white_board_clear_my_annotations(), Action::clearSelf}};
  return {{S().white_board_clear_all_annotations(), Action::clearAll},
          {S().white_board_clear_my_annotations(), Action::clearSelf},
          {S().white_board_clear_attendees_annotations(), Action::clearOhter}};
}

std::vector<std::pair<std::string, Action>> rezizodiviSaveEntries(View view) {
  // The same test sets the height in menuSize: two rows need 76 of 80, one row 46 of 50.
  if (!onBoard(view)) return {{S().white_board_save_this_page(), Action::saveThis}};
  return {{S().white_board_save_this_page(), Action::saveThis},
          {S().white_board_save_all_page(), Action::saveAll}};
}

RezizOdiviMenuPermission::RezizOdiviMenuPermission(const Json& arguments, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("RezizOdiviMenuPermission"));
  setAttribute(Qt::WA_TranslucentBackground);
  // Index 0 to 3 means the same switch in flags, keys, texts and the arrays of toggle, so a new or
  // moved entry has to be changed in all of them. A value that is missing or no boolean leaves its
  // switch off. The flags are filled before the rows are made because each row takes its flag's
  // value at construction.
  bool* flags[] = {&allowAdd, &allowModify, &allowDisplay, &recognize};
  const char* keys[] = {"allowAdd", "allowModify", "allowDisplay", "recognize"};
  for (int i = 0; i < 4; ++i)
    if (const Json& v = RezizOdiviToolStateChangeNotifier::valueAt(arguments, keys[i]); v.is_boolean())
      *flags[i] = v.get<bool>();
  auto* panel = new MenuPanel(false, QMargins(0, 8, 0, 8));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel);
  const std::string texts[] = {S().white_board_allow_other_attendees_annotate(),
                               S().white_board_allow_attendees_modify_all_comments(),
                               S().white_board_show_annotator_name(),
                               S().white_board_enable_image_recognition()};
  for (int i = 0; i < 4; ++i) {
    if (i == 3) {
      panel->column()->addSpacing(5);
      panel->column()->addWidget(new BarDivider(-1, 12));
      panel->column()->addSpacing(5);
    }
    auto* row = new MenuRow(q(texts[i]), *flags[i], [this, i] { toggle(i); });
    row->setProperty("entry", i);
    panel->column()->addWidget(row);
  }
  panel->column()->addStretch();
}

// Flips the member first, then updates the row and sends from that same value, so the two agree.
// If only allowAdd is on and entry 1 is tapped, the message names the allowModify action and
// carries allowAdd and allowModify as true, the other two as false.
void RezizOdiviMenuPermission::toggle(int entry) {
  bool* flags[] = {&allowAdd, &allowModify, &allowDisplay, &recognize};
  static constexpr Action kActions[] = {Action::allowAdd, Action::allowModify, Action::allowDisplay,
                                        Action::recognize};
  if (entry < 0 || entry > 3) return;
  *flags[entry] = !*flags[entry];
  for (auto* row : findChildren<MenuRow*>())
    if (row->property("entry").toInt() == entry) row->setChecked(*flags[entry]);
  engine::detach(sendToToolBar(Json{{"action", static_cast<int>(kActions[entry])},
                                    {"allowAdd", allowAdd},
                                    {"allowModify", allowModify},
                                    {"allowDisplay", allowDisplay},
                                    {"recognize", recognize}}));
}

std::unique_ptr<QWidget> RezizOdiviToolBarManager::rezizodiviMenu(const Json& arguments) {
  const auto& item = RezizOdiviToolStateChangeNotifier::valueAt(arguments, "selectItemType");
  // The range is checked before the cast, so only 0 to 12 reach the switch. Bad arguments and
  // items without a menu both give a plain empty widget, never null.
  if (!item.is_number_integer() || item.get<int64_t>() < 0 || item.get<int64_t>() > 12)
    return std::make_unique<QWidget>();
  switch (static_cast<Item>(item.get<int64_t>())) {
    case Item::pen:
    case Item::highlight: return barsMenu(arguments, {Bar::Kind::lines, Bar::Kind::colors}, false);
    case Item::graph:
      return barsMenu(arguments, {Bar::Kind::graph, Bar::Kind::fill, Bar::Kind::lines, Bar::Kind::colors},
                      false);
    case Item::text: return barsMenu(arguments, {Bar::Kind::text, Bar::Kind::colors}, true);
    case Item::clear: return entriesMenu(rezizodiviClearEntries(viewOf(arguments)));
    case Item::permission: return std::make_unique<RezizOdiviMenuPermission>(arguments);
    case Item::save: return entriesMenu(rezizodiviSaveEntries(viewOf(arguments)));
    default: return std::make_unique<QWidget>();
  }
}

void addRezizOdiviMenuFloatPage(GlobalFloatingPanelRoutes& routes) {
  routes.add(RezizOdiviToolBarMenu::kPage, GlobalFloatingPanelRoutes::Arguments::object,
             [](const Json& arguments) {
               return RezizOdiviToolBarManager::rezizodiviMenu(arguments).release();
             },
             {R"("selectItemType": the tool (3 pen, 4 highlighter, 6 shapes, 9 text, 10 clear,)"
              R"( 11 permissions, 12 save), with its "selectColor", "selectLinesType", ...)",
              R"({"selectItemType":6})"});
}
