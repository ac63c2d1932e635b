#pragma once
// The card events that send something out of the card and change it with
// the answer: the interactive request to the service ("interactive_msg"),
// the call of the host's script bridge ("jssdk") and the file upload of a
// file input ("upload").
#include <qcoro/qcorotask.h>

#include <QRectF>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dc_attr_event_basic.h"
#include "app/im/cards/dc_report.h"
#include "app/im/cards/interact_field.h"

class DCInteractEvent : public DCEvent {
 public:
  void onEventWithCallBack(const DCEventContext& context) override;
  // Collects the named views' input, adds `extraFields` and sends the
  // request; on the service's success the "onsuccess" event waits for the
  // card's next build.
  void onEventChatInfo(const ChatInfo* chatInfo, int differKey,
                       const std::vector<InteractField>& extraFields, const DCContentMap& contents,
                       DynamicCardLogic* logic);
  void callSuccess(const DCContentMap& contents, const ChatInfo* chatInfo, int differKey,
                   DynamicCardLogic* logic);
  std::optional<nlohmann::ordered_json> generateEventParamForReport(
      int differKey, const DCContentMap& contents) const override;
  std::string eventKind() const override { return "interactive_msg"; }
};

class DCJssdkEvent : public DCEvent, public IDCAbilityJs {
 public:
  void onEventWithCallBack(const DCEventContext& context) override;
  QCoro::Task<void> processAsync(DCEventContext context);
  // Places the raising view's rectangle into the page-route parameters the
  // bridge opens next to it.
  static nlohmann::ordered_json processParams(nlohmann::ordered_json params,
                                              const std::string& method,
                                              const std::optional<QRectF>& rect);
  std::optional<nlohmann::ordered_json> generateEventParamForReport(
      int differKey, const DCContentMap& contents) const override;
  std::string eventKind() const override { return "jssdk"; }

 private:
  void call(const std::string& name, const std::string& suffix, const std::string& data,
            const DCEventContext& context);
};

class DCUploadEvent : public DCEvent {
 public:
  void onEventWithCallBack(const DCEventContext& context) override;
  QCoro::Task<void> onEventChatInfo(DCEventContext context);
  // {"file_items": [each file's map]} as JSON text.
  static std::string _createDraftData(const std::vector<FileInfo>& files);
  std::optional<nlohmann::ordered_json> generateEventParamForReport(
      int, const DCContentMap&) const override {
    return std::nullopt;
  }
  std::string eventKind() const override { return "upload"; }
};

class DCWidget;

// The limits of a files input: "limit_size" in MB and "limit_count"; a value
// that is no integer, or below 1, is 50.
struct DCFileLimits {
  int64_t sizeMiB = 50;
  int64_t count = 50;
};
DCFileLimits fileLimitsOf(const DCWidget& input, int differKey, const DCContentMap& contents);

// The entries that the host picker's answer `picked` adds to the `listed`
// files of an input, each uploading: within the count limit the first
// picks, and none of them when all together pass the size limit. Shows the
// toast of the limit it meets (after the current frame).
std::vector<FileInfo> takePickedFiles(const nlohmann::ordered_json& picked,
                                      const DCFileLimits& limits,
                                      const std::vector<FileInfo>& listed);

// The three kinds under their element names, unless a kind is already
// registered under that name.
void registerInteractEvents();
