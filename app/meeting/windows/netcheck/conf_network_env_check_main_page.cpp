/*
 * Feeds the network-check panel's view model from messages pushed by the parent window's engine,
 * and builds the window around that panel. The constructor files a handler under the parent's id
 * and then creates the panel on the shared model; onParentCall turns a known message into a setter
 * call on the model and logs it. Control flows back through the panel's exit callback, which asks
 * the parent to close the window instead of closing it here. Teardown has a fixed order: handler,
 * panel, model.
 */
#include "app/meeting/windows/netcheck/conf_network_env_check_main_page.h"

#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "app/meeting/extras/conf_netcheck/zelk_network_env_check_view_model.h"
#include "app/meeting/extras/conf_netcheck/zelk_network_env_check_widget.h"
#include "app/meeting/windows/conf_net_check_header.h"
#include "app/services/json_params.h"
#include "app/services/log_util.h"
#include "app/shell/controls/press_watcher.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "app/shell/multi_window_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
using channels::EncodableValue;
constexpr char kTag[] = "ConfNetworkEnvCheckMainPage";
// The constructor and the destructor must use the same id, or the handler would stay registered
// after its page.
constexpr int64_t kParentWindowId = -1;
// Each message from the main engine is logged under the tag of its check.
constexpr char kQualityTag[] = "Desktop-ConfNetworkEnvCheckMainPage-netcheck3";
constexpr char kServerTag[] = "Desktop-ConfNetworkEnvCheckMainPage-netcheck4";
constexpr char kMediaTag[] = "Desktop-ConfNetworkEnvCheckMainPage-netcheck5";
constexpr char kReportTag[] = "Desktop-ConfNetworkEnvCheckMainPage-reportParams";

const char* truth(bool value) { return value ? "true" : "false"; }

// The message's map; none stands for an empty one. Anything else fails the message.
Json mapOf(const Json& args) {
  if (args.is_null()) return Json::object();
  // Thrown while the setter's argument is still being worked out, so a malformed message leaves
  // the model as it was.
  if (!args.is_object()) throw HostMessageFormatError("parameters are not a map");
  return args;
}

// A missing value is false; a value of another type fails the message.
bool flag(const Json& args, const char* key) { return optBool(mapOf(args), key).value_or(false); }

}  // namespace

ConfNetworkEnvCheckMainPage::ConfNetworkEnvCheckMainPage(bool isSimpleMode, QWidget* parent)
    : QWidget(parent),
      isSimpleMode_(isSimpleMode),
      _viewModel(std::make_shared<ZelkNetworkEnvCheckViewModel>()) {
  setObjectName(QStringLiteral("ConfNetworkEnvCheckMainPage"));
  // The panel is rounded: its corners show what lies behind the window.
  setAttribute(Qt::WA_TranslucentBackground);
  // The page's handler goes with the page, so the weak pointer never outlives it.
  QPointer<ConfNetworkEnvCheckMainPage> self(this);
  MultiWindowManager::setMethodHandler(
      kParentWindowId,
      [self](std::string method, EncodableValue args) -> QCoro::Task<EncodableValue> {
        // An exception from onParentCall ends up in the returned task. Otherwise the reply is an
        // empty value, whether or not the method was known.
        if (self) self->onParentCall(method, args);
        co_return EncodableValue();
      });
  // Page and panel share these numbers: 294 by 241 in simple mode, 306 by 309 in full.
  const int w = static_cast<int>(isSimpleMode ? ConfNetCheckHeader::kSimpleWidth
                                              : ConfNetCheckHeader::kFullWidth);
  const int h = static_cast<int>(isSimpleMode ? ConfNetCheckHeader::kSimpleHeight
                                              : ConfNetCheckHeader::kFullHeight);
  resize(w, h);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  panel_ = new ZelkNetworkEnvCheckWidget(_viewModel, isSimpleMode, w, h, [] {
    // The exit callback is no coroutine and cannot await, so the call is detached. Neither lambda
    // captures anything, so the call does not depend on the page or the panel still being there.
    engine::detach([]() -> QCoro::Task<void> {
      co_await MultiWindowManager::invokeParentWindowMethod("close_window");
    }());
  }, this);
  // The alignment keeps the panel at the top left at its own size if the window is ever larger.
  layout->addWidget(panel_, 0, Qt::AlignLeft | Qt::AlignTop);
  // A press that moves, anywhere on the box and its buttons too, drags the
  // window; a press that stays is a click.
  PressWatcher::onDragStart(this, kDragSlop,
                            [] { DesktopChannelManager::instance().startDragWindow(); });
}

// Left to QWidget, the panel would be deleted as a child only after this body, when the model is
// already disposed; hence the delete by hand.
ConfNetworkEnvCheckMainPage::~ConfNetworkEnvCheckMainPage() {
  MultiWindowManager::setMethodHandler(kParentWindowId, nullptr);
  // The panel's steps end before the model goes.
  delete panel_;
  panel_ = nullptr;
  _viewModel->dispose();
}

void ConfNetworkEnvCheckMainPage::onParentCall(const std::string& method,
                                               const EncodableValue& args) {
  if (_viewModel->isDisposed()) return;
  const Json params = fromEncodable(args);
  if (method == "net_quality") {
    // Read more leniently than the flags: parameters that are no map, a missing key or a value
    // that is no text all give an empty string, which matches neither state and keeps the last
    // quality.
    const auto it = params.is_object() ? params.find("netQuality") : params.end();
    const std::string quality = it != params.end() && it->is_string() ? it->get<std::string>() : "";
    if (quality == "good") {
      _viewModel->setNetQualityState(ZelkNetworkEnvCheckViewModel::kQualityGood);
    } else if (quality == "bad") {
      _viewModel->setNetQualityState(ZelkNetworkEnvCheckViewModel::kQualityBad);
    }
    // Logs the stored state, not the received word, so "medium" after "good" still logs 1.
    LogUtil::info(kQualityTag, "接收主引擎数据-netQualityState: " +
                                   std::to_string(_viewModel->netQualityState()));
  } else if (method == "qecore_state") {
    // A message without the key sets the state to false; it does not keep the earlier value. The
    // two flags below work alike.
    const bool state = flag(params, "qecoreState");
    _viewModel->setQeCoreState(state);
    LogUtil::info(kServerTag, std::string("接收主引擎数据-qecoreState: ") + truth(state));
  } else if (method == "tekl_sdk_regist_state") {
    const bool state = flag(params, "onRegistState");
    _viewModel->setOnRegistState(state);
    LogUtil::info(kServerTag, std::string("接收主引擎数据-onRegistState: ") + truth(state));
  } else if (method == "media_server_state") {
    const bool state = flag(params, "mediaServerState");
    _viewModel->setMediaServerState(state);
    LogUtil::info(kMediaTag, std::string("接收主引擎数据-mediaServerState: ") + truth(state));
  } else if (method == "conf_info") {
    // Replaces the whole map without merging, so a conf_info without parameters empties the
    // report.
    _viewModel->setReportParams(mapOf(params));
    LogUtil::info(kReportTag,
                  "接收主引擎数据-confInfo: " + bounded_json::dump(_viewModel->reportParams()));
  }
}

void ConfNetworkEnvCheckMainPage::registerPage() {
  DesktopSovikRouter::setPageBuilder("ConfNetworkEnvCheckMainPage", [](const Json& args) {
    // Only a JSON true selects simple mode; a missing key, the text "true" or the number 1 opens
    // the full window.
    const auto it = args.find("isSimpleMode");
    const bool simple = it != args.end() && it->is_boolean() && it->get<bool>();
    return std::unique_ptr<QWidget>(new ConfNetworkEnvCheckMainPage(simple));
  });
}
