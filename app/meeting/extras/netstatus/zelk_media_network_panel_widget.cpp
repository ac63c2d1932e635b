/*
 * Turns a quality text into a small dark pop-up and replaces the whole widget tree when a new text
 * arrives. The constructor parses the arguments, registers the listener and builds the view; later
 * each accepted "update" event overwrites data_ and builds again. The text getters read data_
 * afresh on every build, so there are no labels to keep in step. The full and the compact layout
 * share the getters, the pointer box and the text helpers, and differ in width, margins and how
 * they show the loss.
 */
#include "app/meeting/extras/netstatus/zelk_media_network_panel_widget.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "app/l10n/s.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "app/shell/controls/custom_color_button.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/image_source.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

using Json = nlohmann::ordered_json;

const QColor kBox(63, 63, 66);
const QColor kLight(233, 237, 244);
const QColor kGrey(156, 156, 158);
const QColor kBlue(76, 136, 255);
constexpr char kUp[] = "images/meeting/netstatus/voip_lost_rate_up.svg";
constexpr char kDown[] = "images/meeting/netstatus/voip_lost_rate_down.svg";

// The dark box with its small pointer on the top edge towards the opener.
class PointerBox : public QWidget {
 public:
  explicit PointerBox(int width, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ZelkMediaNetworkPanel"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(width);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The box starts 7 below the widget's top and leaves that strip to the arrow. Both layouts add
    // the same 7 to their top margin, so the numbers must change together.
    shape.addRoundedRect(QRectF(0, 7, width(), height() - 7), 8, 8);
    const double mid = width() / 2.0;
    QPainterPath arrow;
    // The arrow's base reaches half a pixel into the box, and the two shapes are united before one
    // fill, so that antialiasing leaves no seam between them. At a width of 170 the base runs from
    // 78 to 92, with the tip at 85.
    arrow.moveTo(mid - 7, 7.5);
    arrow.lineTo(mid, 0);
    arrow.lineTo(mid + 7, 7.5);
    arrow.closeSubpath();
    painter.fillPath(shape.united(arrow), kBox);
  }
};

// A one-line text with its tooltip, as high as its line.
// A one-line text with its tooltip, as high as its line (and, `natural`,
// as wide as its text).
QWidget* tipText(const std::string& text, double size, QColor color, QWidget* parent,
                 bool natural = false) {
  const TextStyle style = baseTextStyle(size, 400, color);
  const QString shown = QString::fromStdString(text);
  QWidget* view = HoverTipText{shown, std::nullopt, style}.build(parent);
  const QFontMetricsF metrics(style.font);
  view->setMinimumHeight(static_cast<int>(std::ceil(metrics.height())));
  // Rounded up, because a width cut to the whole pixel below could be too narrow for the text.
  if (natural) view->setFixedWidth(static_cast<int>(std::ceil(metrics.horizontalAdvance(shown))));
  return view;
}

// The loss row's figures: the uplink icon, 2, its value, 16.5, the downlink
// icon, 2, its value, each centred on the row. Their places fall between
// whole pixels, so the row paints them itself rather than lay out widgets.
class LossFigures : public QWidget {
 public:
  static constexpr double kIconWidth = 6.5;
  static constexpr double kIconHeight = 8.8;
  static constexpr double kIconGap = 2;
  static constexpr double kGap = 16.5;

  LossFigures(QString up, QString down, QWidget* parent)
      : QWidget(parent),
        up_(std::move(up)),
        down_(std::move(down)),
        style_(baseTextStyle(13, 400, kLight)) {
    setObjectName(QStringLiteral("ZelkMediaNetworkLossFigures"));
    const QFontMetricsF metrics(style_.font);
    setFixedHeight(static_cast<int>(std::ceil(std::max(metrics.height(), kIconHeight))));
    // The minimum covers both values in full, so a layout that honours it leaves the downlink
    // value uncut.
    setMinimumWidth(static_cast<int>(std::ceil(downTextLeft() + metrics.horizontalAdvance(down_))));
  }

  double upTextLeft() const { return kIconWidth + kIconGap; }
  // Positions build on each other from left to right: the uplink text starts at 6.5 + 2 = 8.5, and
  // if it is 20 wide the downlink icon starts at 8.5 + 20 + 16.5 = 45 and its text at 53.5.
  double downIconLeft() const {
    return upTextLeft() + QFontMetricsF(style_.font).horizontalAdvance(up_) + kGap;
  }
  double downTextLeft() const { return downIconLeft() + kIconWidth + kIconGap; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double iconTop = (height() - kIconHeight) / 2;
    // Drawn at four times the icon's size, then scaled into its box.
    const QSize drawn(static_cast<int>(std::ceil(kIconWidth * 4)),
                      static_cast<int>(std::ceil(kIconHeight * 4)));
    // std::pair deduces const char* from both arrays, which gives the two entries one type
    // although the paths differ in length; the braced list needs that. An icon that fails to load
    // is skipped and the figures are still drawn.
    for (const auto& [path, left] : {std::pair{kUp, 0.0}, std::pair{kDown, downIconLeft()}}) {
      const QImage icon = renderImageFile(resolveImagePath(QString::fromLatin1(path)), drawn);
      if (!icon.isNull())
        drawFitted(painter, icon, QRectF(left, iconTop, kIconWidth, kIconHeight), BoxFit::fill);
    }
    painter.setFont(style_.font);
    painter.setPen(style_.color);
    painter.drawText(QRectF(upTextLeft(), 0, downIconLeft() - upTextLeft(), height()),
                     Qt::AlignLeft | Qt::AlignVCenter, up_);
    // Only the downlink value is shortened when the row is too narrow. The uplink value has its
    // own width plus the gap to draw in, since the downlink icon's place is derived from it.
    const QString down =
        QFontMetricsF(style_.font).elidedText(down_, Qt::ElideRight, width() - downTextLeft());
    painter.drawText(QRectF(downTextLeft(), 0, width() - downTextLeft(), height()),
                     Qt::AlignLeft | Qt::AlignVCenter, down);
  }

 private:
  QString up_;
  QString down_;
  TextStyle style_;
};

QWidget* plainText(const std::string& text, double size, QColor color, QWidget* parent) {
  return new OneLineText(QString::fromStdString(text), baseTextStyle(size, 400, color), parent);
}

QWidget* icon(const char* path, double w, double h, QWidget* parent) {
  QWidget* view = ImageLoader::fromPath(path, w, h).build(parent);
  view->setFixedSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
  return view;
}

// Cuts towards zero instead of rounding: 0.057 gives "5%" and 0.009 gives "0%", so a small loss
// can read as none.
std::string percent(double fraction) {
  return std::to_string(static_cast<int64_t>(std::trunc(fraction * 100))) + "%";
}

}  // namespace

_ZelkMediaNetworkPanelWidgetState::_ZelkMediaNetworkPanelWidgetState(Json args, bool top,
                                                                     QWidget* parent)
    : QWidget(parent), args_(std::move(args)), top_(top) {
  setObjectName(top_ ? QStringLiteral("ZelkMediaTopNetworkPanelWidget")
                     : QStringLiteral("ZelkMediaNetworkPanelWidget"));
  setAttribute(Qt::WA_TranslucentBackground);
  // Runs before the listener is registered: if the arguments make it throw, the destructor does
  // not run, and a listener registered earlier would be left holding a dangling this. It must also
  // precede build, which reads data_.
  _initQualityData();
  _hookChannelEvent();
  build();
}

_ZelkMediaNetworkPanelWidgetState::~_ZelkMediaNetworkPanelWidgetState() {
  // The listener captures this, so it has to go before the object does. Unregistering takes the
  // same handler that was registered, which is why handler_ is a member.
  DesktopEventBroadcast::unRegisterNativeEvent("update", handler_);
}

std::optional<MemberNetworkQuality> _ZelkMediaNetworkPanelWidgetState::qualityFrom(
    const std::optional<std::string>& text) {
  try {
    return MemberNetworkQuality::fromString(text);
  } catch (const std::exception&) {
    // A text that cannot be parsed counts as a good network, not as an unknown one or an error.
    // Only the status is set here; the other fields keep their defaults.
    MemberNetworkQuality good;
    good.status = MemberNetworkStatus::good;
    return good;
  }
}

void _ZelkMediaNetworkPanelWidgetState::_initQualityData() {
  // No "data" is no quality; one that is no text fails the page.
  const std::optional<std::string> text = optText(args_, "data");
  MeetingLog::waring(kLogTag, MeetingContext::normal, "_initQualityData " + text.value_or("null"));
  data_ = qualityFrom(text);
}

void _ZelkMediaNetworkPanelWidgetState::_hookChannelEvent() {
  handler_ = makeListener<NativeEventSignature>(
      [this](const std::string& name, const std::optional<std::string>& payload) {
        return _handleEvent(name, payload);
      });
  DesktopEventBroadcast::registerNativeEvent("update", handler_);
}

channels::EncodableValue _ZelkMediaNetworkPanelWidgetState::_handleEvent(
    const std::string&, const std::optional<std::string>& payload) {
  // The payload is the JSON text of a map with a text "data"; anything else
  // fails the event and the panel keeps its figures.
  const Json map = parseObjectParams(payload);
  // Parsing and the check for "data" both come before data_ is assigned, so an event that throws
  // leaves the old quality and the old view in place.
  const std::optional<std::string> text = optText(map, "data");
  if (!text) throw HostMessageFormatError("update: \"data\" is missing");
  MeetingLog::waring(kLogTag, MeetingContext::normal, "_handleEvent " + bounded_json::dump(map));
  // A "data" text that is present but malformed does not fail the event: qualityFrom turns it into
  // a good status, and the panel is rebuilt with that.
  data_ = qualityFrom(text);
  build();
  return {};
}

std::string _ZelkMediaNetworkPanelWidgetState::_getTextWithStatus() const {
  // Folds two cases into one: no quality at all, and a quality without a status. Both read as
  // unknown, as does any status the switch does not name.
  const auto status = data_ ? data_->status : std::nullopt;
  if (!status) return S().voip_network_status_unknow();
  switch (*status) {
    case MemberNetworkStatus::good:
      return S().voip_network_status_good();
    case MemberNetworkStatus::medium:
      return S().voip_network_status_medium();
    case MemberNetworkStatus::bad:
      return S().voip_network_status_bad();
    case MemberNetworkStatus::disconnect:
      return S().voip_network_status_disconnect();
    default:
      return S().voip_network_status_unknow();
  }
}

std::string _ZelkMediaNetworkPanelWidgetState::_getDelay() const {
  // A delay is shown only beside a status that gives it meaning. A delay of 45 with a good status
  // reads "45ms"; the same 45 with disconnect reads "--", whereas the loss getters answer "100%"
  // there.
  if (!data_ || !data_->delay || !data_->status) return "--";
  if (*data_->status == MemberNetworkStatus::disconnect ||
      *data_->status == MemberNetworkStatus::unKnow)
    return "--";
  return std::to_string(*data_->delay) + "ms";
}

std::string _ZelkMediaNetworkPanelWidgetState::_getUpLostRate() const {
  // Comparing the optional status with unKnow is valid even when it is empty, since an empty
  // optional equals no value; the dereference below comes after the emptiness check. A missing
  // rate is tested first, so a disconnected member without a rate shows "--" and not "100%". A
  // rate of 0.125 with a good status shows "12%".
  if (!data_ || !data_->sendLostRate || data_->status == MemberNetworkStatus::unKnow ||
      !data_->status)
    return "--";
  if (*data_->status == MemberNetworkStatus::disconnect) return "100%";
  return percent(*data_->sendLostRate);
}

std::string _ZelkMediaNetworkPanelWidgetState::_getDownLostRate() const {
  // Follows the same order of tests as _getUpLostRate, on the received rate. A change to one
  // belongs in the other, or the two figures will disagree for the same status.
  if (!data_ || !data_->recvLostRate || data_->status == MemberNetworkStatus::unKnow ||
      !data_->status)
    return "--";
  if (*data_->status == MemberNetworkStatus::disconnect) return "100%";
  return percent(*data_->recvLostRate);
}

void _ZelkMediaNetworkPanelWidgetState::build() {
  // The old view goes at once with all its children, so pointers into it must not be kept across a
  // build. On the first call view_ is null and the delete does nothing.
  delete view_;
  view_ = top_ ? _buildTopNetStatusWidget() : _buildNetStatusWidget();
  view_->setParent(this);
  view_->adjustSize();
  view_->move(0, 0);
  // setParent leaves a widget hidden, and a child added to a panel already on screen does not
  // appear by itself, so every rebuild has to show its view. The panel then takes the view's size,
  // as the height can change with the content.
  view_->show();
  resize(view_->size());
}

QWidget* _ZelkMediaNetworkPanelWidgetState::_buildNetStatusWidget() {
  auto* box = new PointerBox(170, nullptr);
  auto* column = new QVBoxLayout(box);
  // Sides of 12 leave 146 of the box's 170, exactly the width of the check button. The 50 of each
  // label leaves 96 for the figures beside it.
  column->setContentsMargins(12, 7 + 10, 12, 11);
  column->setSpacing(8);
  column->addWidget(tipText(_getTextWithStatus(), 13, kLight, box));

  auto* latency = new QHBoxLayout;
  latency->setSpacing(0);
  QWidget* label = tipText(S().voip_network_delay(), 12, kGrey, box);
  label->setFixedWidth(50);
  latency->addWidget(label);
  latency->addWidget(plainText(_getDelay(), 12, kLight, box), 1);
  column->addLayout(latency);

  auto* loss = new QHBoxLayout;
  loss->setSpacing(0);
  QWidget* lossLabel = tipText(S().voip_network_lost_rate(), 12, kGrey, box);
  lossLabel->setFixedWidth(50);
  loss->addWidget(lossLabel);
  loss->addWidget(new LossFigures(QString::fromStdString(_getUpLostRate()),
                                  QString::fromStdString(_getDownLostRate()), box),
                  1);
  column->addLayout(loss);
  // Adds to the column's own spacing of 8, which puts the button 16 below the loss row.
  column->addSpacing(16 - 8);
  column->addWidget(_buildNetCheckButton(box), 0, Qt::AlignHCenter);
  return box;
}

QWidget* _ZelkMediaNetworkPanelWidgetState::_buildTopNetStatusWidget() {
  auto* box = new PointerBox(120, nullptr);
  auto* column = new QVBoxLayout(box);
  // Narrow sides, so that the box's 120 hold "Unknown network" in full.
  column->setContentsMargins(8, 7 + 10, 8, 10);
  column->setSpacing(8);
  QWidget* status = tipText(_getTextWithStatus(), 13, Qt::white, box);
  status->setObjectName(QStringLiteral("NetworkStatusLine"));
  column->addWidget(status);

  auto* latency = new QHBoxLayout;
  latency->setSpacing(9);
  // Fixed to its text's width, so the delay follows 9 after the label however long the translated
  // word is.
  latency->addWidget(tipText(S().voip_network_delay(), 12, Qt::white, box, true));
  latency->addWidget(plainText(_getDelay(), 12, Qt::white, box), 1);
  column->addLayout(latency);

  auto* loss = new QHBoxLayout;
  loss->setSpacing(0);
  QWidget* label = tipText(S().voip_network_lost_rate(), 12, Qt::white, box);
  // Of the box's 120, the sides take 16 and this label 48. That leaves 56 for each value line: 12
  // for the icon, 2 between, and 42 for the text.
  label->setFixedWidth(48);
  // The values take two lines, and top alignment keeps the label level with the first, the uplink.
  loss->addWidget(label, 0, Qt::AlignTop);
  auto* values = new QVBoxLayout;
  values->setSpacing(4);
  for (const auto& [path, text] :
       {std::pair{kUp, _getUpLostRate()}, std::pair{kDown, _getDownLostRate()}}) {
    auto* line = new QHBoxLayout;
    line->setSpacing(2);
    line->addWidget(icon(path, 12, 12, box));
    line->addWidget(plainText(text, 12, Qt::white, box), 1);
    values->addLayout(line);
  }
  loss->addLayout(values, 1);
  column->addLayout(loss);
  return box;
}

QWidget* _ZelkMediaNetworkPanelWidgetState::_buildNetCheckButton(QWidget* parent) {
  CustomColorButton button;
  button.width = 146;
  button.height = 28;
  button.radius = 14;
  button.normalColor = kBlue;
  button.hoverColor = kBlue.lighter(110);
  button.downColor = kBlue.darker(110);
  const QString label = QString::fromStdString(S().voip_net_check_title());
  // Holds its own copy of the label, so the builder does not depend on this function's locals.
  button.normalText = [label](QWidget* p) -> QWidget* {
    auto* text = new OneLineText(label, baseTextStyle(12, 400, Qt::white), p);
    return text;
  };
  // Captures nothing, so the handler holds no pointer to a panel whose view may be rebuilt; the
  // engine is looked up at the time of the tap.
  button.onTap = [] {
    ConfEngineStateUtil::instance().voipMain->menuActionNetworkCheck(Json{{"simpleMode", false}});
  };
  QWidget* view = button.createState(parent);
  view->setObjectName(QStringLiteral("NetCheckButton"));
  view->setFixedSize(146, 28);
  return view;
}
