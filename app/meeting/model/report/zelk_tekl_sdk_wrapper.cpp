#include "app/meeting/model/report/zelk_tekl_sdk_wrapper.h"

ZelkTeklSdkWrapper& ZelkTeklSdkWrapper::instance() {
  static ZelkTeklSdkWrapper wrapper;
  return wrapper;
}

QCoro::Task<std::optional<std::string>> ZelkTeklSdkWrapper::getVersion() const {
  if (!versionSource) co_return std::nullopt;
  co_return co_await versionSource();
}
