/*
 * Shows the network-check panel and supplies the steps its list runs. rebuild() fills header,
 * subtitle, list and footer from panelState(), which follows from _isChecking and _hasError. For
 * each item the list calls runStep(), which asks the model, stores the answer in the panel and
 * returns the row's result. The end of a run comes back through _onCheckFinished() and a retry
 * through _resetDetection(), and both lead to rebuild(). Steps, finish callback and configuration
 * load hold life_ weakly, so they can tell when the panel has gone. The stored answers also feed
 * the report.
 */
#include "app/meeting/extras/conf_netcheck/zelk_network_env_check_widget.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/extras/conf_netcheck/zelk_network_env_check_view_model.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/services/convert_utils.h"
#include "app/services/json_text.h"
#include "app/services/local_report.h"
#include "app/services/log_util.h"
#include "app/services/toast_util.h"
#include "platform/engine/future.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
using PanelState = ZelkNetworkEnvCheckWidget::PanelState;

constexpr char kTag[] = "ZelkNetworkEnvCheckWidget";
constexpr int kInset = 16;
// runStep() waits this long after an answer before it returns, so a check answered at once still
// takes half a second to show.
constexpr int64_t kAfterAnswerMs = 500;
const QColor kPanelColor(42, 42, 45);
const QColor kSubtitleColor(153, 153, 153);
const QColor kDividerColor(255, 255, 255, 26);

QString qs(const std::string& text) { return QString::fromStdString(text); }

QFont pixelFont(const QFont& base, int size, QFont::Weight weight = QFont::Normal) {
  QFont font = base;
  font.setPixelSize(size);
  font.setWeight(weight);
  return font;
}

bool englishInterface() {
  // A prefix test: rfind() from position 0 can only match at the start, so "en_US" counts as
  // English and "zh" does not.
  return MessageService::instance().currentLocale().rfind("en", 0) == 0;
}

// The state's icon and title, and the close icon at the right. Presses
// beside the close icon go on to the window, which drags.
class NetCheckHeader : public QWidget {
 public:
  NetCheckHeader(std::function<void()> onClose, QWidget* parent)
      : QWidget(parent), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("NetCheckHeader"));
    setFixedHeight(24);
  }
  void setState(QString icon, QString title) {
    icon_ = std::move(icon);
    title_ = std::move(title);
    update();
  }
  // The icon sits flush right and centred. In a header 274 wide and 24 high, as in a panel of 306,
  // this is x 262, y 6.
  QRect closeRect() const { return QRect(width() - 12, (height() - 12) / 2, 12, 12); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    paintAsset(painter, icon_, QRectF(0, 0, 24, 24));
    painter.setPen(Qt::white);
    painter.setFont(pixelFont(font(), 16, QFont::DemiBold));
    // The title starts 8 pixels after the 24-pixel icon and stops 8 before the close icon. At
    // width 274 that gives 262 - 40 = 222 pixels, from 32 to 254.
    painter.drawText(QRect(32, 0, closeRect().left() - 40, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, title_);
    paintAsset(painter, QStringLiteral("images/web_context_close.png"), closeRect());
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (closeRect().contains(event->position().toPoint())) {
      // Accepting keeps a press on the icon from reaching the window, which would take it for the
      // start of a drag.
      event->accept();
    } else {
      event->ignore();
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Closing waits for the release, so sliding off the icon before letting go cancels it.
    if (closeRect().contains(event->position().toPoint()) && onClose_)
      onClose_();
  }

 private:
  std::function<void()> onClose_;
  QString icon_;
  QString title_;
};

// A footer button: 120 by 30 with round ends.
class NetCheckButton : public QAbstractButton {
 public:
  NetCheckButton(const QString& name, const QString& label, QColor color, QWidget* parent)
      : QAbstractButton(parent), color_(color) {
    setObjectName(name);
    setText(label);
    setFixedSize(120, 30);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? color_.darker(115) : color_);
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.setPen(Qt::white);
    painter.setFont(pixelFont(font(), 12));
    painter.drawText(rect(), Qt::AlignCenter, text());
  }

 private:
  QColor color_;
};

// The button is also the connection's context, so the action is dropped together with the button.
// The action may rebuild the footer while the click is still being handled, which is why
// rebuildFooter() must not delete the button at once.
void onClick(QAbstractButton* button, std::function<void()> action) {
  QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
    action();
  });
}

CheckResult resultOf(NetworkCheckItem item, bool ok) {
  return CheckResult{item, ok ? CheckStatus::ok : CheckStatus::error};
}

// One item's step. The panel may go while it waits: the answer is then kept
// by no one.
QCoro::Task<CheckResult> runStep(std::weak_ptr<ZelkNetworkEnvCheckWidget*> panel,
                                 std::shared_ptr<ZelkNetworkEnvCheckViewModel> model,
                                 NetworkCheckItem item, std::function<void(bool)> store) {
  // Stays false if the question throws, so a check without an answer counts as failed.
  bool ok = false;
  try {
    switch (item) {
      case NetworkCheckItem::permission:
        ok = co_await model->requestNetworkPermission();
        break;
      case NetworkCheckItem::connectivity:
        ok = co_await model->getNetworkStatus();
        break;
      case NetworkCheckItem::quality:
        try {
          // The bound ends this wait only. The model's question stays open until a quality is
          // pushed or the model is disposed.
          ok = co_await engine::withTimeout(engine::toFuture(model->getNetworkQuality()),
                                            ZelkNetworkEnvCheckWidget::kQualityTimeoutMs);
        } catch (...) {
          // Both the timeout and a disposed model end up here. They are logged and fail the row,
          // but do not reach the engine's error report as a host failure does.
          LogUtil::info(kTag, "网络质量获取超时: " + engine::describeError(std::current_exception()));
          ok = false;
        }
        break;
      case NetworkCheckItem::server:
        ok = co_await model->getServerConnectionStatus();
        break;
      case NetworkCheckItem::mediaServer:
        ok = co_await model->getMediaServerConnectionStatus();
        break;
    }
  } catch (...) {
    // The host could not answer: the engine's report gets it, the item fails
    // and the check goes on, or the panel would stay checking for good.
    engine::reportUncaught(std::current_exception());
    ok = false;
  }
  // Tested after the waiting, since the panel can go during it. Failed answers are stored too, and
  // before the pause, so the panel's field is up to date when the row shows.
  if (panel.lock()) store(ok);
  // The quality adds no pause here: a timeout returns at 5000 ms, whereas the other items return
  // 500 ms after their answer.
  if (item != NetworkCheckItem::quality) co_await engine::delay(kAfterAnswerMs);
  co_return resultOf(item, ok);
}

}  // namespace

// life_ holds the panel's own address and is owned by the panel. Weak copies stop locking once the
// panel is destroyed, so it must exist before the list and its steps are made.
ZelkNetworkEnvCheckWidget::ZelkNetworkEnvCheckWidget(
    std::shared_ptr<ZelkNetworkEnvCheckViewModel> viewModel, bool isSimpleMode, int width,
    int height, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      viewModel_(std::move(viewModel)),
      isSimpleMode_(isSimpleMode),
      onClose_(std::move(onClose)),
      life_(std::make_shared<ZelkNetworkEnvCheckWidget*>(this)) {
  setObjectName(QStringLiteral("ZelkNetworkEnvCheckWidget"));
  setFixedSize(width, height);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kInset, kInset, kInset, kInset);
  layout->setSpacing(0);
  header_ = new NetCheckHeader([this] {
    if (onClose_) onClose_();
  }, this);
  layout->addWidget(header_);
  layout->addSpacing(10);
  subtitle_ = new QLabel(this);
  subtitle_->setObjectName(QStringLiteral("NetCheckSubtitle"));
  subtitle_->setWordWrap(true);
  subtitle_->setFont(pixelFont(font(), 12));
  QPalette palette = subtitle_->palette();
  palette.setColor(QPalette::WindowText, kSubtitleColor);
  subtitle_->setPalette(palette);
  layout->addWidget(subtitle_);
  layout->addSpacing(12);
  auto* divider = new QWidget(this);
  divider->setFixedHeight(1);
  divider->setAutoFillBackground(true);
  QPalette line = divider->palette();
  line.setColor(QPalette::Window, kDividerColor);
  divider->setPalette(line);
  layout->addWidget(divider);
  layout->addSpacing(6);
  // The list must exist before rebuild() runs, which then finds it and merely passes the restart
  // flag on.
  _buildCheckList();
  list_->setFixedHeight(list_->sizeHint().height());
  layout->addWidget(list_);
  layout->addStretch(1);
  footer_ = new QWidget(this);
  footer_->setObjectName(QStringLiteral("NetCheckFooter"));
  footerLayout_ = new QHBoxLayout(footer_);
  footerLayout_->setContentsMargins(0, 0, 0, 0);
  // The failed state's two buttons need 120 + 12 + 120 = 252 pixels, which fits the 262 left
  // inside a panel 294 wide.
  footerLayout_->setSpacing(12);
  layout->addWidget(footer_);
  // Writes to header, subtitle, list and footer, so it has to come after all four are created.
  rebuild();
  // Started last, when the subtitle label exists. The built-in text shows until the configuration
  // arrives.
  engine::detach(loadConfig());
}

// Members are destroyed before the QWidget base deletes the children, so life_ has already expired
// when the list goes and a late callback finds no panel.
ZelkNetworkEnvCheckWidget::~ZelkNetworkEnvCheckWidget() = default;

ZelkNetworkEnvCheckWidget::PanelState ZelkNetworkEnvCheckWidget::panelState() const {
  // Checked first, because _hasError says nothing about a run that has not ended.
  if (_isChecking) return PanelState::checking;
  return _hasError ? PanelState::failed : PanelState::passed;
}

std::vector<NetworkCheckItem> ZelkNetworkEnvCheckWidget::_checkItems() const {
  return itemsOfMode(isSimpleMode_);
}

std::vector<NetworkCheckItemList::CheckFunction> ZelkNetworkEnvCheckWidget::_checkFunctions() {
  std::vector<NetworkCheckItemList::CheckFunction> steps;
  // Built from the same item list as the rows, so the step at an index belongs to the row at that
  // index.
  for (NetworkCheckItem item : _checkItems()) steps.push_back(_getCheckFunction(item));
  return steps;
}

// Returns a reference, so the steps write and the report reads through one mapping. The media
// server leaves the switch and is handled by the last line, which gives every path a return.
bool& ZelkNetworkEnvCheckWidget::resultField(NetworkCheckItem item) {
  switch (item) {
    case NetworkCheckItem::permission:
      return _permissionOk;
    case NetworkCheckItem::connectivity:
      return _connectivityOk;
    case NetworkCheckItem::quality:
      return _qualityOk;
    case NetworkCheckItem::server:
      return _serverOk;
    case NetworkCheckItem::mediaServer:
      break;
  }
  return _mediaServerOk;
}

NetworkCheckItemList::CheckFunction ZelkNetworkEnvCheckWidget::_getCheckFunction(
    NetworkCheckItem item) {
  // The panel is held weakly and the model strongly: a step under way can finish its question
  // without keeping the panel alive.
  std::weak_ptr<ZelkNetworkEnvCheckWidget*> panel = life_;
  std::shared_ptr<ZelkNetworkEnvCheckViewModel> model = viewModel_;
  // Only called while the panel lives (runStep checks it first).
  std::function<void(bool)> store = [panel, item](bool ok) {
    if (const auto held = panel.lock()) (*held)->resultField(item) = ok;
  };
  return [panel, model, item, store] { return runStep(panel, model, item, store); };
}

void ZelkNetworkEnvCheckWidget::_buildCheckList() {
  // The list starts again when this flag changes. Rounds 0, 1, 2 give true, false, true, so a
  // retry always flips it, while the rebuild at the end of a run passes the same value and
  // restarts nothing.
  const bool restartFlag = _checkRound % 2 == 0;
  if (list_) {
    list_->setRestartFlag(restartFlag);
    return;
  }
  std::weak_ptr<ZelkNetworkEnvCheckWidget*> panel = life_;
  // Items, steps and finish callback are handed over once and serve the later rounds as well.
  list_ = new NetworkCheckItemList(
      _checkItems(), _checkFunctions(),
      [panel](bool hasError) {
        if (const auto held = panel.lock()) (*held)->_onCheckFinished(hasError);
      },
      restartFlag, this);
}

void ZelkNetworkEnvCheckWidget::_onCheckFinished(bool hasError) {
  // Both flags are set before the rebuild, which derives icon, texts and buttons from them.
  _isChecking = false;
  _hasError = hasError;
  rebuild();
}

void ZelkNetworkEnvCheckWidget::_resetDetection() {
  _isChecking = true;
  _hasError = false;
  // Must change before rebuild(), since the new parity is what restarts the list. The stored
  // answers keep their old values until the new steps overwrite them; the upload is offered only
  // once a run has ended.
  ++_checkRound;
  rebuild();
}

void ZelkNetworkEnvCheckWidget::rebuild() {
  QString icon;
  switch (panelState()) {
    case PanelState::checking:
      icon = QStringLiteral("images/network_checking.png");
      break;
    case PanelState::failed:
      icon = QStringLiteral("images/network_check_error.png");
      break;
    case PanelState::passed:
      icon = QStringLiteral("images/network_check_success.png");
      break;
  }
  // The cast holds because the constructor puts a NetCheckHeader there.
  static_cast<NetCheckHeader*>(header_)->setState(icon, title());
  _buildSubTitle();
  _buildCheckList();
  rebuildFooter();
}

QString ZelkNetworkEnvCheckWidget::title() const {
  const S s = S::current();
  switch (panelState()) {
    case PanelState::checking:
      return qs(s.voip_net_check_page_checking_title());
    case PanelState::failed:
      return qs(s.voip_net_check_page_title_error());
    case PanelState::passed:
      break;
  }
  return qs(s.voip_net_check_page_title_success());
}

void ZelkNetworkEnvCheckWidget::rebuildFooter() {
  // A footer button may be the one being clicked: it goes once its click is over.
  while (QLayoutItem* item = footerLayout_->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      // The old button outlives this call, so it is hidden and loses its name now. Otherwise a
      // search by name could find it beside its successor.
      old->hide();
      old->setObjectName(QString());
      old->deleteLater();
    }
    delete item;
  }
  const S s = S::current();
  // A single button is grey; of the pair, the plain one is dark and the report blue.
  const auto add = [this](const char* name, const std::string& label, QColor color,
                          std::function<void()> action) {
    auto* button = new NetCheckButton(QString::fromLatin1(name), qs(label), color, footer_);
    onClick(button, std::move(action));
    footerLayout_->addWidget(button);
  };
  const QColor single(66, 66, 66);
  // Together with the stretch added at the end, this centres one button or a pair.
  footerLayout_->addStretch(1);
  switch (panelState()) {
    case PanelState::checking:
      add("NetCheckExitButton", s.voip_net_check_page_button_exit(), single, [this] {
        if (onClose_) onClose_();
      });
      break;
    case PanelState::failed:
      add("NetCheckRetryButton", s.voip_net_check_page_button_retry(), QColor(55, 56, 61),
          [this] { _resetDetection(); });
      add("NetCheckUploadButton", s.voip_net_check_page_button_upload_log(), QColor(76, 136, 255),
          [this] { engine::detach(_uploadLog()); });
      break;
    case PanelState::passed:
      // Named apart from the failed footer's, so the host's scripts tell the two ends.
      add("NetCheckPassedRetryButton", s.voip_net_check_page_button_retry(), single,
          [this] { _resetDetection(); });
      break;
  }
  footerLayout_->addStretch(1);
}

// Returns nothing when the configuration, the entry for the state or the text has the wrong type
// or is missing, and the caller then uses the built-in text. An empty string is a valid text:
// {"net_chek_success": {"en": ""}} gives "" for the passed state in English.
std::optional<std::string> ZelkNetworkEnvCheckWidget::configuredSubtitle(const Json& config,
                                                                         PanelState state,
                                                                         bool english) {
  if (!config.is_object()) return std::nullopt;
  // These spellings are the configuration's keys and must match it letter for letter.
  const char* key = state == PanelState::checking ? "net_cheking"
                    : state == PanelState::failed ? "net_chek_error"
                                                  : "net_chek_success";
  const auto entry = config.find(key);
  if (entry == config.end() || !entry->is_object()) return std::nullopt;
  const auto text = entry->find(english ? "en" : "cn");
  if (text == entry->end() || !text->is_string()) return std::nullopt;
  return text->get<std::string>();
}

void ZelkNetworkEnvCheckWidget::_buildSubTitle() {
  std::optional<std::string> text;
  // The language is read at every rebuild instead of being kept.
  if (config_) text = configuredSubtitle(*config_, panelState(), englishInterface());
  if (!text) {
    const S s = S::current();
    switch (panelState()) {
      case PanelState::checking:
        text = s.voip_net_check_page_subtitle_checking();
        break;
      case PanelState::failed:
        text = s.voip_net_check_page_subtitle_error();
        break;
      case PanelState::passed:
        text = s.voip_net_check_page_subtitle_success();
        break;
    }
  }
  subtitle_->setText(qs(*text));
}

QString ZelkNetworkEnvCheckWidget::subtitle() const { return subtitle_->text(); }

QCoro::Task<void> ZelkNetworkEnvCheckWidget::loadConfig() {
  // Taken before the first wait. After it the panel may be gone, so the code below goes through
  // this handle and not through its own members.
  std::weak_ptr<ZelkNetworkEnvCheckWidget*> panel = life_;
  Json config;
  try {
    config = co_await VoipABTestConfig::meeting_net_check_config();
  } catch (const FormatError& e) {
    // A configuration that is no JSON is no map: the built-in subtitles
    // stay. A host that cannot answer is the engine's reported error.
    LogUtil::waring(kTag, std::string("meeting_network_check_config ") + e.what());
    co_return;
  }
  LogUtil::info("Module-ZelkNetworkEnvCheckWidget-meeting_network_check_config",
                "ABConfigData: " + toJsonText(config));
  // The lock keeps only the stored address alive, not the panel. It is enough here because nothing
  // is awaited between the lock and the last use.
  const auto held = panel.lock();
  if (!held) co_return;
  (*held)->config_ = std::move(config);
  (*held)->_buildSubTitle();
}

QCoro::Task<void> ZelkNetworkEnvCheckWidget::_uploadLog() {
  // The model is held locally because the panel may be destroyed during the wait below; nothing
  // after that wait touches a member of the panel.
  const std::shared_ptr<ZelkNetworkEnvCheckViewModel> model = viewModel_;
  // Works on a copy, so "error" is not added to the model's parameters and a repeated upload
  // starts from the pushed ones again.
  Json params = model->reportParams().is_object() ? model->reportParams() : Json::object();
  Json error = Json::object();
  // Uses the full item list even in simple mode. "2" therefore means failed or not checked: a
  // simple run reports it for the quality and the media server.
  for (NetworkCheckItem item : itemsOfMode(false))
    error[reportName(item)] = resultField(item) ? "1" : "2";
  params["error"] = std::move(error);
  LogUtil::info("Module-ZelkNetworkEnvCheckWidget-netCheckError-uploadLog",
                "reportParams: " + toJsonText(params));
  ReportData report;
  report.repId = "20003.9.82";
  report.repParams = std::move(params);
  report.repType = "click";
  // Sent before the host is asked about the network, so a failure of that question costs the toast
  // but not the report.
  LocalReport::uploadLocalReportWithNewFormat(report);
  // The toast tells whether the network is reachable now, which is what
  // decides whether the host can pass the report on.
  const bool online = co_await model->getNetworkStatus();
  const S s = S::current();
  ToastUtil::showToast(online ? s.voip_net_check_page_button_upload_success()
                              : s.voip_net_check_page_button_upload_failed());
}

void ZelkNetworkEnvCheckWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kPanelColor);
  // Only the rounded shape is filled; the corners outside the 8-pixel curve are left unpainted
  // here.
  painter.drawRoundedRect(QRectF(rect()), 8, 8);
}
