/*
 * Builds the page from the route's data and keeps it in step with the view model. The constructor
 * loads the data first, creates the fixed controls, then adds a listener that rebuilds the title
 * and the tiles whenever the model has read a new list. Both rebuilds end in place(), which
 * computes the positions by hand and also runs on a resize. Refresh and close only send requests
 * through the model; a fresh list arrives later by way of the listener.
 */
#include "app/meeting/windows/member_list/conf_member_list.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

#include "app/l10n/s.h"
#include "app/meeting/windows/member_list/conf_member_item.h"
#include "app/services/toast_util.h"
#include "app/shell/controls/elided_line.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/controls/thin_scroll_bar.h"
#include "app/shell/controls/widget_utils.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "app/shell/route_data_field_error.h"

namespace {

using Json = nlohmann::ordered_json;
const QString kIcons = QStringLiteral("images/meeting/memberlist_independent/");
constexpr QRgb kBackground = 0xFF26272B;
constexpr int kScrollBarWidth = 6;
constexpr QRgb kDivider = 0xFF3A3C42;

// Falls back to the current texts when none are found for the view.
S texts(const QWidget* view) {
  if (auto s = S::maybeOf(view)) return *s;
  return S::current();
}

// One line cut with an ellipsis; the whole text as the host's tooltip.
class TipLabel : public ElidedLine {
 public:
  TipLabel(QString text, TextStyle style, QWidget* parent)
      : ElidedLine(std::move(text), std::move(style), parent) {
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void enterEvent(QEnterEvent*) override {
    // Reads the text on entry, so a title changed by rebuildTitle() shows its new wording in the
    // tooltip.
    DesktopChannelManager::instance().showToolTip(text.toStdString(),
                                                  WidgetUtils::getWidgetRect(this));
  }
  void leaveEvent(QEvent*) override { DesktopChannelManager::instance().hideToolTip(); }
};

QWidget* iconButton(const QString& name, const std::string& tip, std::function<void()> onTap,
                    QWidget* parent) {
  HoverImageButton b;
  b.normalImage = kIcons + name + ".svg";
  b.hoverImage = kIcons + name + "_h.svg";
  b.downImage = kIcons + name + "_d.svg";
  b.size = QSizeF(ConfMemberList::kButton, ConfMemberList::kButton);
  b.onTap = std::move(onTap);
  // The tip is copied into the callback, which runs after this function's arguments are gone.
  b.onHoverRect = [tip](QRectF rect) { DesktopChannelManager::instance().showToolTip(tip, rect); };
  b.onExit = [] { DesktopChannelManager::instance().hideToolTip(); };
  return b.createState(parent);
}

}  // namespace

ConfMemberList::ConfMemberList(const std::string& data, QWidget* parent)
    : QWidget(parent), viewModel_(ConfMemberViewModel::create()) {
  setObjectName(QStringLiteral("ConfMemberList"));
  const S s = texts(this);
  // Runs before the listener is added, so its notification does not reach this page; the two
  // rebuild calls at the end of the constructor do the first fill.
  viewModel_->initData(data);
  // Confirmed as the request goes out, not when the list comes back.
  refresh_ = iconButton(
      "conf_member_list_refresh", s.front_web_view_refresh(),
      [this] {
        viewModel_->pullLoad();
        ToastUtil::showToast(texts(this).meeting_room_attendee_refrushSuccess());
      },
      this);
  refresh_->setObjectName(QStringLiteral("ConfMemberListRefresh"));
  close_ = iconButton("conf_member_list_close", s.common_close(),
                      [this] { viewModel_->closeWindow(); }, this);
  close_->setObjectName(QStringLiteral("ConfMemberListClose"));
  tips_ = new TipLabel(QString::fromStdString(s.conf_member_list_tips()),
                       baseTextStyle(12, 400, QColor(0xFF85878C)), this);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The grid lies on the page's own ground.
  QPalette ground = scroll_->palette();
  ground.setColor(QPalette::Window, QColor::fromRgba(kBackground));
  scroll_->setPalette(ground);
  scroll_->viewport()->setPalette(ground);
  scroll_->viewport()->setAutoFillBackground(true);
  // Its scroll bar is a thin handle on that ground while the grid moves, as
  // the other lists of the meeting's dark windows have.
  showHandleWhileScrolling(scroll_->verticalScrollBar(), kScrollBarWidth, lightHandle());
  listenerId_ = viewModel_->addListener([this] {
    rebuildTitle();
    rebuildGrid();
  });
  rebuildTitle();
  rebuildGrid();
}

// The listener captures this, and a call in progress can hold the model beyond the page's life, so
// it has to be removed here.
ConfMemberList::~ConfMemberList() { viewModel_->removeListener(listenerId_); }

void ConfMemberList::registerPage() {
  DesktopSovikRouter::setPageBuilder("ConfMemberList", [](const Json& arguments) {
    // A missing field, or one that is not a string, becomes empty text and is refused below just
    // like an empty one.
    const std::string data = arguments.is_object() && arguments.contains("data") &&
                                     arguments["data"].is_string()
                                 ? arguments["data"].get<std::string>()
                                 : "";
    // The manager always gives the window its list in the route: a route
    // without it, or with data that is not the list's map, fails, so that
    // the window says why.
    if (data.empty()) throw routeDataMissingError();
    const Json map = DesktopSovikRouter::routeDataMap(data);
    // The returned values are not used: these calls are made for their checks, and the constructor
    // parses the text again.
    routeDataField(map, "name", "", RouteDataKind::text);
    routeDataField(map, "members", Json::array(), RouteDataKind::listOfMaps);
    return std::unique_ptr<QWidget>(new ConfMemberList(data));
  });
}

QString ConfMemberList::titleText() const {
  // The cast holds because title_ is set in rebuildTitle() alone, which creates a TipLabel.
  return title_ ? static_cast<TipLabel*>(title_)->text : QString();
}

void ConfMemberList::rebuildTitle() {
  const QString text =
      QString::fromStdString(texts(this).conf_member_list_join(viewModel_->name)) +
      QStringLiteral(" （") + QString::number(viewModel_->members.size()) + QStringLiteral("）");
  if (!title_) {
    title_ = new TipLabel(text, baseTextStyle(14, 400, Qt::white), this);
    title_->setObjectName(QStringLiteral("ConfMemberListTitle"));
  } else {
    static_cast<TipLabel*>(title_)->text = text;
    title_->update();
  }
  place();
}

void ConfMemberList::rebuildGrid() {
  // The tiles are children of the old grid and die with it, so the raw pointers to them are
  // dropped first. takeWidget() hands the grid over to the caller; on the first run it gives null,
  // which delete accepts.
  items_.clear();
  // The list is replaced whole at every sync, and so are the tiles.
  delete scroll_->takeWidget();
  grid_ = new QWidget();
  // The tiles hold the model weakly, so a callback neither keeps it alive nor calls into one that
  // is gone.
  std::weak_ptr<ConfMemberViewModel> weak = viewModel_;
  for (const MemberPtr& m : viewModel_->members) {
    auto* item = new ConfMemberItem(m, [weak](const MemberPtr& member) {
      if (auto model = weak.lock()) model->showMenuForMember(member);
    }, grid_);
    items_.push_back(item);
  }
  scroll_->setWidget(grid_);
  place();
}

void ConfMemberList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void ConfMemberList::place() {
  // title_ is created last of the fixed controls, so once it is set the buttons, the note and the
  // scroll area exist too. grid_ is still null when rebuildTitle() first gets here, hence its own
  // check at the end.
  if (!title_ || !scroll_) return;
  const int w = width() - 2 * kMargin;
  const int buttonsLeft = width() - kMargin - 2 * kButton - 8;
  // At a page width of 500 the buttons start at 424, which leaves 396, and the title takes its cap
  // of 240. In a narrow window it shrinks to 0 and never goes negative.
  title_->setGeometry(kMargin, kMargin, std::min(240, std::max(0, buttonsLeft - kMargin - 8)),
                      kButton);
  refresh_->setGeometry(buttonsLeft, kMargin, kButton, kButton);
  close_->setGeometry(buttonsLeft + kButton + 8, kMargin, kButton, kButton);
  const int tipsTop = kMargin + kButton + 12;
  tips_->setGeometry(kMargin, tipsTop, std::max(0, w), 18);
  const int gridTop = tipsTop + 18 + 14 + 1 + 14;
  scroll_->setGeometry(kMargin, gridTop, std::max(0, w),
                       std::max(0, height() - gridTop - kBottomMargin));
  // Five cells a row, each as tall as its width allows at the tile ratio.
  const int cellWidth = std::max(1, w / kColumns);
  // At a page width of 500, w is 460 and a cell is 92 wide and round(92 / 0.83) = 111 high. The
  // seventh tile (i = 6) falls in row 1, column 1 and lands at x = 92 + 16 = 108, y = 111 + 20 =
  // 131. The tiles keep their size; only the space around them changes.
  const int cellHeight = static_cast<int>(std::round(cellWidth / kTileRatio));
  for (size_t i = 0; i < items_.size(); ++i) {
    const int row = static_cast<int>(i) / kColumns;
    const int column = static_cast<int>(i) % kColumns;
    items_[i]->move(column * cellWidth + (cellWidth - ConfMemberItem::kWidth) / 2,
                    row * cellHeight + std::max(0, (cellHeight - ConfMemberItem::kHeight) / 2));
  }
  // Rounds up: 7 members need (7 + 4) / 5 = 2 rows, 5 need 1, and an empty list needs 0, which
  // leaves the grid without height.
  const int rows = (static_cast<int>(items_.size()) + kColumns - 1) / kColumns;
  if (grid_) grid_->resize(std::max(0, w), rows * cellHeight);
}

void ConfMemberList::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgba(kBackground));
  // The same steps as in place() give 88, with the grid starting at 103, 14 below the line. A
  // change to the spacing has to be made in both methods.
  const int dividerTop = kMargin + kButton + 12 + 18 + 14;
  p.fillRect(QRect(kMargin, dividerTop, width() - 2 * kMargin, 1), QColor::fromRgba(kDivider));
}
