#include "app/devices/pages/smart_device_entrance_fun_aera.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/devices/models/smart_device_conn_view_model.h"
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

QString elided(const QPainter& p, const QString& text, int width) {
  return p.fontMetrics().elidedText(text, Qt::ElideRight, width);
}

// One tile: painted texts and tint, the icon a child; a click reports which
// half it hit (a one-function tile is all upper half).
class FuncTile : public QWidget {
 public:
  FuncTile(Area::TileLook look, bool twoFunc, std::function<void(bool lower)> onTap,
           QWidget* parent)
      : QWidget(parent), look_(std::move(look)), twoFunc_(twoFunc), onTap_(std::move(onTap)) {
    setFixedSize(Area::kTileWidth, Area::kTileHeight);
    setCursor(look_.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!look_.icon.isEmpty()) {
      QWidget* icon = ImageLoader::fromPath(look_.icon, kIconWidth, kIconHeight).build(this);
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
    QColor text = kText;
    if (!look_.enabled) text.setAlphaF(0.6);
    QFont font = p.font();
    font.setPixelSize(16);
    p.setFont(font);
    const int textWidth = width() - 2 * kEdge;
    if (twoFunc_) {
      p.setPen(text);
      const int nameHeight = p.fontMetrics().height();
      p.drawText(QRect(kEdge, Area::kSplit - 16 - nameHeight, textWidth, nameHeight),
                 Qt::AlignLeft | Qt::AlignVCenter, elided(p, look_.name, textWidth));
      p.drawText(QRect(kEdge, Area::kSplit + 14, textWidth, nameHeight),
                 Qt::AlignLeft | Qt::AlignVCenter, elided(p, look_.secondName, textWidth));
      p.setPen(QPen(QColor(0x1F, 0x23, 0x29, 0x1A), 0.5));
      p.drawLine(QPointF(0, Area::kSplit), QPointF(width(), Area::kSplit));
      return;
    }
    p.setPen(text);
    const int nameHeight = p.fontMetrics().height();
    p.drawText(QRect(kEdge, height() - 49 - nameHeight, textWidth, nameHeight),
               Qt::AlignLeft | Qt::AlignVCenter, elided(p, look_.name, textWidth));
    font.setPixelSize(13);
    p.setFont(font);
    QColor hint = kHint;
    if (!look_.enabled) hint.setAlphaF(0.6);
    p.setPen(hint);
    const int hintHeight = p.fontMetrics().height();
    p.drawText(QRect(kEdge, height() - 24 - hintHeight, textWidth, hintHeight),
               Qt::AlignLeft | Qt::AlignVCenter,
               elided(p, look_.hint, textWidth));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!rect().contains(event->position().toPoint())) return;
    if (onTap_) onTap_(twoFunc_ && event->position().y() > Area::kSplit);
  }

 private:
  Area::TileLook look_;
  bool twoFunc_;
  std::function<void(bool)> onTap_;
};

QString text(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

SmartDeviceEntranceFunAera::SmartDeviceEntranceFunAera(FuncListModel& funcList,
                                                       SmartDeviceConnViewModel& conn,
                                                       FuncTap onFuncTap, QWidget* parent)
    : QWidget(parent), funcList_(funcList), conn_(conn), onFuncTap_(std::move(onFuncTap)) {
  setObjectName(QStringLiteral("SmartDeviceEntranceFunAera"));
  setFixedSize(3 * kTileWidth + 2 * kTileGap, kTileHeight);
  funcListener_ = funcList_.addListener([this] { _buildFunctionArea(); });
  connListener_ = conn_.addListener([this] { _buildFunctionArea(); });
  _buildFunctionArea();
}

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

QString SmartDeviceEntranceFunAera::getFuncTipsName(int64_t id) {
  switch (id) {
    case 2: return text(S().aimeeting_join_video_meeting_tips());
    case 3: return text(S().aimeeting_wireless_screen_tips());
  }
  return QString::fromLatin1(kUnknown);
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
  look.tint = entry.enable ? tint : kDisabledTint;
  if (picture)
    look.icon = QStringLiteral("images/smart_device/%1_%2.png")
                    .arg(QLatin1String(picture), entry.enable ? "hl" : "n");
  if (twoFunc)
    look.secondName = entry.assistQeTvFuncEntity ? getFuncName(entry.assistQeTvFuncEntity->id)
                                                 : QString::fromLatin1(kUnknown);
  return look;
}

void SmartDeviceEntranceFunAera::_handleMainFuncTap(const QeTvFuncEntity& entry) {
  if (entry.enable && onFuncTap_) onFuncTap_(entry);
}

void SmartDeviceEntranceFunAera::_buildFunctionArea() {
  // Replaced later: the change may come from a click on one of its tiles.
  if (row_) {
    row_->hide();
    row_->deleteLater();
  }
  tiles_.clear();
  looks_.clear();
  row_ = new QWidget(this);
  row_->setGeometry(rect());
  // Only the entries that exist: a device may report fewer than three groups.
  const auto& list = funcList_.funcListInUIState->funcList;
  const size_t count = std::min<size_t>(3, list.size());
  const int rowWidth = static_cast<int>(count) * (kTileWidth + kTileGap) - kTileGap;
  int left = (width() - rowWidth) / 2;
  for (size_t i = 0; i < count; ++i) {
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
  row_->show();
}

}  // namespace device_link
