/*
 * Builds a row of up to three function tiles from the function-list model and reports taps on
 * them. A notification from either model ends in _buildFunctionArea, which discards the whole row
 * and makes a new one, so no tile is ever updated in place. For each entry tileLook turns the
 * function id and its enabled flag into names, tint and icon path, and a FuncTile paints them in
 * the boxes tileTexts computes. A tap travels back from the tile through _handleMainFuncTap, which
 * drops disabled entries, to the callback the owner passed in.
 */
#include "app/devices/pages/smart_device_entrance_fun_aera.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include "app/devices/models/smart_device_conn_view_model.h"
#include "app/devices/pages/smart_device_page_utils.h"
#include "app/l10n/s.h"
#include "app/shell/controls/image_loader.h"

namespace device_link {
namespace {
constexpr char kUnknown[] = "UNKNOWN";
const QColor kText(0x1F, 0x23, 0x29);
const QColor kHint(0x8F, 0x95, 0x9E);
const QColor kDisabledTint(0xF7, 0xF8, 0xFA);
constexpr int kIconWidth = 72;
constexpr int kIconHeight = 48;
constexpr int kEdge = 20;
using Area = SmartDeviceEntranceFunAera;

constexpr int kMaxLines = 2;

// `text` broken at word boundaries into lines of at most `width`; a text that
// needs more lines has its last one cut with an ellipsis.
QStringList wrapped(const QString& text, const QFont& font, int width) {
  const QFontMetrics metrics(font);
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The line has no extent until its width is set; textLength below depends on it.
    line.setLineWidth(width);
    if (lines.size() == kMaxLines - 1) {
      lines << metrics.elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

QFont pixelFont(const QFont& base, int size) {
  QFont font = base;
  font.setPixelSize(size);
  return font;
}

// One tile: painted texts and tint, the icon a child; a tap reports the half
// its press went down on (a one-function tile is all upper half), wherever
// it is let go.
class FuncTile : public QWidget {
 public:
  // The look is taken by value, so the tile does not depend on the owner's looks_ vector, which
  // grows while the row is being built.
  FuncTile(Area::TileLook look, bool twoFunc, std::function<void(bool lower)> onTap,
           QWidget* parent)
      : QWidget(parent), look_(std::move(look)), twoFunc_(twoFunc), onTap_(std::move(onTap)) {
    setFixedSize(Area::kTileWidth, Area::kTileHeight);
    setCursor(look_.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!look_.icon.isEmpty()) {
      QWidget* icon = ImageLoader::fromPath(look_.icon, kIconWidth, kIconHeight).build(this);
      // The icon sits in the top right corner: 216 - 20 - 72 puts its left edge at 124.
      icon->setGeometry(width() - kEdge - kIconWidth, kEdge, kIconWidth, kIconHeight);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(look_.tint);
    p.drawRoundedRect(rect(), 6, 6);
    // Texts are laid out on each paint from the current font, so nothing has to be refreshed when
    // the font changes.
    for (const Area::TileText& text : Area::tileTexts(look_, twoFunc_, font())) {
      QColor colour = text.hint ? kHint : kText;
      // A disabled tile fades its names; the hint keeps its grey.
      if (!look_.enabled && !text.hint) colour.setAlphaF(0.6);
      p.setPen(colour);
      p.setFont(pixelFont(font(), text.pixelSize));
      // tileTexts sizes the box with the same font at the same pixel size, so the lines stacked at
      // this height fill it exactly.
      const int lineHeight = p.fontMetrics().height();
      for (int i = 0; i < text.lines.size(); ++i)
        p.drawText(QRect(text.box.left(), text.box.top() + i * lineHeight, text.box.width(),
                         lineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, text.lines[i]);
    }
    if (twoFunc_) {
      p.setPen(QPen(QColor(0x1F, 0x23, 0x29, 0x1A), 0.5));
      p.drawLine(QPointF(0, Area::kSplit), QPointF(width(), Area::kSplit));
    }
  }
  void mousePressEvent(QMouseEvent* event) override {
    // A press that the tap helper declines goes on to QWidget's default handling.
    if (!tap_.press(event)) return QWidget::mousePressEvent(event);
    event->accept();
    // The half is fixed here because the release may happen elsewhere. A press at y 100 still
    // counts as upper, and a one-function tile always yields false.
    pressedLower_ = twoFunc_ && event->position().y() > Area::kSplit;
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    tap_.move(event);
    QWidget::mouseMoveEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Releases of other buttons must not end a tap started with the left one.
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    if (tap_.release(event) && onTap_) onTap_(pressedLower_);
  }

 private:
  Area::TileLook look_;
  bool twoFunc_;
  std::function<void(bool)> onTap_;
  PrimaryTap tap_;
  bool pressedLower_ = false;
};

QString text(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

// Both models are held by reference and must outlive this widget. The row is built once directly,
// so the tiles exist before any model has notified.
SmartDeviceEntranceFunAera::SmartDeviceEntranceFunAera(FuncListModel& funcList,
                                                       SmartDeviceConnViewModel& conn,
                                                       FuncTap onFuncTap, QWidget* parent)
    : QWidget(parent), funcList_(funcList), conn_(conn), onFuncTap_(std::move(onFuncTap)) {
  setObjectName(QStringLiteral("SmartDeviceEntranceFunAera"));
  // Room for three tiles: 3 * 216 + 2 * 12 = 672 wide. Fewer tiles are centred in this same width.
  setFixedSize(3 * kTileWidth + 2 * kTileGap, kTileHeight);
  funcListener_ = funcList_.addListener([this] { _buildFunctionArea(); });
  connListener_ = conn_.addListener([this] { _buildFunctionArea(); });
  _buildFunctionArea();
}

// The listeners capture this, so they have to be gone before the widget is.
SmartDeviceEntranceFunAera::~SmartDeviceEntranceFunAera() {
  funcList_.removeListener(funcListener_);
  conn_.removeListener(connListener_);
}

QString SmartDeviceEntranceFunAera::getFuncName(int64_t id) {
  switch (id) {
    case 1: return text(S().aimeeting_create_video_meeting());
    case 2: return text(S().aimeeting_join_video_meeting());
    case 3: return text(S().aimeeting_wireless_screen());
    case 4: return text(S().aimeeting_create_encrypt_video_meeting());
  }
  return QString::fromLatin1(kUnknown);
}

// Ids 1 and 4 have no hint here and fall through to the unknown text; a two-function tile does not
// draw its hint.
QString SmartDeviceEntranceFunAera::getFuncTipsName(int64_t id) {
  switch (id) {
    case 2: return text(S().aimeeting_join_video_meeting_tips());
    case 3: return text(S().aimeeting_wireless_screen_tips());
  }
  return QString::fromLatin1(kUnknown);
}

// Computes text boxes without painting. The text width is 216 - 2 * 20 = 176. QRect's bottom is
// the last row inside the box, hence each extra -1: the upper name ends at row 83, which leaves 16
// rows above the hairline at 100.
std::vector<SmartDeviceEntranceFunAera::TileText> SmartDeviceEntranceFunAera::tileTexts(
    const TileLook& look, bool twoFunc, const QFont& base) {
  const int width = kTileWidth - 2 * kEdge;
  const auto text = [&](const QString& value, int size, bool hint) {
    TileText t;
    t.pixelSize = size;
    t.hint = hint;
    t.lines = wrapped(value, pixelFont(base, size), width);
    const int lineHeight = QFontMetrics(pixelFont(base, size)).height();
    t.box = QRect(kEdge, 0, width, lineHeight * static_cast<int>(t.lines.size()));
    return t;
  };
  if (twoFunc) {
    TileText upper = text(look.name, 16, false);
    upper.box.moveBottom(kSplit - 16 - 1);
    TileText lower = text(look.secondName, 16, false);
    lower.box.moveTop(kSplit + 14);
    return {upper, lower};
  }
  TileText hint = text(look.hint, 13, true);
  hint.box.moveBottom(kTileHeight - 24 - 1);
  TileText name = text(look.name, 16, false);
  // A hint of one line leaves the name 49 above the bottom; a longer one lifts it.
  const int lineHeight = QFontMetrics(pixelFont(base, 13)).height();
  // With 18 pixel hint lines, a one-line hint puts the name's bottom at 110 and a two-line hint at
  // 92, so the gap between name and hint stays the same.
  name.box.moveBottom(kTileHeight - 49 - 1 - (hint.box.height() - lineHeight));
  return {name, hint};
}

SmartDeviceEntranceFunAera::TileLook SmartDeviceEntranceFunAera::tileLook(
    const QeTvFuncEntity& entry, bool twoFunc) {
  TileLook look;
  look.name = getFuncName(entry.id);
  look.hint = getFuncTipsName(entry.id);
  look.enabled = entry.enable;
  const char* picture = nullptr;
  QColor tint = kDisabledTint;
  switch (entry.id) {
    case 1:
    case 4: picture = "start_meeting"; tint = QColor(0xF1, 0xF6, 0xFF); break;
    case 2: picture = "add_meeting"; tint = QColor(0xF4, 0xF2, 0xFF); break;
    case 3: picture = "screen"; tint = QColor(0xED, 0xFA, 0xFA); break;
  }
  // Being disabled overrides the tint chosen by id, and an unknown id has the disabled tint either
  // way.
  look.tint = entry.enable ? tint : kDisabledTint;
  // Id 2 gives images/smart_device/add_meeting_hl.png when enabled and add_meeting_n.png when not.
  // An unknown id leaves the path empty, and the tile then makes no icon.
  if (picture)
    look.icon = QStringLiteral("images/smart_device/%1_%2.png")
                    .arg(QLatin1String(picture), entry.enable ? "hl" : "n");
  if (twoFunc)
    look.secondName = entry.assistQeTvFuncEntity ? getFuncName(entry.assistQeTvFuncEntity->id)
                                                 : QString::fromLatin1(kUnknown);
  return look;
}

// Taps on both halves pass through here with their own entry, so the lower half obeys the second
// function's flag, not the tile's.
void SmartDeviceEntranceFunAera::_handleMainFuncTap(const QeTvFuncEntity& entry) {
  if (entry.enable && onFuncTap_) onFuncTap_(entry);
}

void SmartDeviceEntranceFunAera::_buildFunctionArea() {
  // Replaced later: the change may come from a click on one of its tiles.
  if (row_) {
    // deleteLater leaves the old row alive until the event loop runs again; hidden, it does not
    // show along with the new one.
    row_->hide();
    row_->deleteLater();
  }
  // Both vectors are refilled in step, so look(i) describes tiles()[i].
  tiles_.clear();
  looks_.clear();
  row_ = new QWidget(this);
  row_->setGeometry(rect());
  // Only the entries that exist: a device may report fewer than three groups.
  const auto& list = funcList_.funcListInUIState->funcList;
  const size_t count = std::min<size_t>(3, list.size());
  // Two tiles take 2 * 228 - 12 = 444, so the first starts at (672 - 444) / 2 = 114. With no
  // entries the loop does not run and the row stays empty.
  const int rowWidth = static_cast<int>(count) * (kTileWidth + kTileGap) - kTileGap;
  int left = (width() - rowWidth) / 2;
  for (size_t i = 0; i < count; ++i) {
    // A copy, because the tap handler keeps it after this function returns and the model's list
    // may have changed by then.
    const QeTvFuncEntity entry = list[i];
    // The start tile carries the encrypted meeting in its lower half.
    const bool twoFunc = i == 0 && (entry.id == 1 || entry.id == 4);
    looks_.push_back(tileLook(entry, twoFunc));
    auto* tile = new FuncTile(looks_.back(), twoFunc,
                              [this, entry](bool lower) {
                                if (!lower) return _handleMainFuncTap(entry);
                                if (entry.assistQeTvFuncEntity)
                                  _handleMainFuncTap(*entry.assistQeTvFuncEntity);
                              },
                              row_);
    tile->setObjectName(QStringLiteral("SmartDeviceFuncTile%1").arg(i));
    tile->move(left, 0);
    left += kTileWidth + kTileGap;
    tiles_.push_back(tile);
  }
  // A child added to a parent that is already visible stays hidden until it is shown.
  row_->show();
}

}  // namespace device_link
