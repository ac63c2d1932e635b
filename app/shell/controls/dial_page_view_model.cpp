#include "app/shell/controls/dial_page_view_model.h"

#include <nlohmann/json.hpp>

#include "app/services/log_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

QCoro::Task<void> sendToOpener(std::string key) {
  try {
    std::string method = "on_dial_key_selected";
    nlohmann::ordered_json param = {{"key", key}};
    co_await DesktopChannelManager::instance().callFloatPageParentMethod(std::move(method),
                                                                         std::move(param));
  } catch (const std::exception& e) {
    LogUtil::error("DialPageViewModel", std::string("dial key not sent: ") + e.what());
  }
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
