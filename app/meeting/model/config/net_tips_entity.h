#pragma once
// The owners that decode the network-tips and reject-reply settings from
// their A/B-test texts, once each, and keep them.
#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

#include "app/meeting/model/config/reject_config.h"
#include "app/meeting/model/config/tips_config.h"

// An absent or empty text, or one that decodes to anything but a non-empty
// object, gives the built-in settings; an undecodable text or a value of
// the wrong kind does too, with the warning "init config error" under `tag`.
template <class Config>
Config configFromAbTestText(const std::optional<std::string>& text, const std::string& tag);

struct NetTipsEntity {
  std::optional<TipsConfig> tipsConfig;
  QCoro::Task<void> initConfig();
};

struct RejectEntity {
  std::optional<RejectConfig> rejectConfig;
  QCoro::Task<void> initConfig();
};
