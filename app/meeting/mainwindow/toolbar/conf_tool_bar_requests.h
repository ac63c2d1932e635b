#pragma once
// The tool bar's small records around AI minutes and smart recording: the
// requests that wait for one of the host's two answer dialogs, the recording
// privacy notice and the AI insight shown over the AI-notes button.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/meeting/model/data/model_json.h"

enum class RequestType { aigc, smartRecord };

// A request that met the other answer dialog open.
struct RequestBody {
  int64_t uid = 0;  // the asker of a recording; 0 for AI minutes
  RequestType type = RequestType::aigc;
  std::string askerName;  // the asker of AI minutes; empty for a recording
};

// A new object for every change, so views compare by identity.
struct RecordPrivacyState {
  bool show = false;
  std::string tip;
};

enum class ConfSubtitleType {
  confSubtitleTypeOther,
  confAIGCInsightMini,
  confAIGCInsightTODO,
  confAIGCInsightBoss,
  confAIGCInsightFollower,
};

struct ConfAIInsightGuide {
  std::shared_ptr<const Json> item;  // the AI-minutes item shown
  ConfSubtitleType type = ConfSubtitleType::confSubtitleTypeOther;
  std::optional<std::string> text;
};
