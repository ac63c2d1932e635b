#include "app/shell/controls/dial_page_view_model.h"

#include <nlohmann/json.hpp>

#include "app/services/log_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// Not awaited: a key the host cannot hand to the opener fails as the engine's uncaught error.
QCoro::Task<> sendToOpener(std::string key) {
  std::string method = "on_dial_key_selected";
  nlohmann::ordered_json param = {{"key", key}};
  co_await DesktopChannelManager::instance().callFloatPageParentMethod(std::move(method),
                                                                       std::move(param));
}

}  // namespace

void DialPageViewModel::changeTapDownKey(std::optional<std::string> key) {
  tapDownKey = std::move(key);
  notifyListeners();
}

void DialPageViewModel::addKeyNum(const std::string& key) {
  inputKeyNum += key;
  engine::detach(sendToOpener(key));
  notifyListeners();
}

void DialPageViewModel::updateInputNum(std::optional<std::string> text) {
  inputKeyNum = text.value_or("");
  notifyListeners();
}
