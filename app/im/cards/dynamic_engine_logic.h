#pragma once
// The one object per window engine through which every card talks to the
// host and keeps the state that outlives one card view: key-values, cached
// and temporary contents, printing flags, the card width, the waiting
// success event of an interaction, the loading indicator and the drafts.
// Every request names its card by the card's unique message key; the host
// is waited for as long as it takes, except by an interaction with loading
// style 1, which gives up after kInteractTimeoutMs.
#include <qcoro/qcorotask.h>

#include <QRectF>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/im/card_views/dc_input_widget.h"
#include "app/im/cards/card_content_items.h"
#include "app/im/cards/interact_field.h"
#include "app/im/cards/search_option.h"
#include "platform/channels/encodable_value.h"

class DCEvent;
class DynamicCardLogic;
struct ChatInfo;

// What a card asked to happen when the browser it opened opens or closes.
class DCBrowserOpenCloseListener {
 public:
  virtual ~DCBrowserOpenCloseListener() = default;
  virtual void onOpened() = 0;
  virtual void onClosed() = 0;
};

// One key/value pair; the growing text fields mark the field whose height changed.
struct KeyValueStore {
  std::optional<std::string> key;
  nlohmann::ordered_json value;
  void setKeyValue(std::optional<std::string> newKey, nlohmann::ordered_json newValue) {
    key = std::move(newKey);
    value = std::move(newValue);
  }
};

struct DcLoadingEntity {
  std::string cardId;
  bool showLoading = false;
  std::string toString() const;
};

class DcLoadingNotifier {
 public:
  void changeLoadingState(const std::string& cardId, bool show);
  const DcLoadingEntity& value() const { return entity_; }
  void addListener(std::function<void(const DcLoadingEntity&)> listener);

 private:
  DcLoadingEntity entity_;
  std::vector<std::function<void(const DcLoadingEntity&)>> listeners_;
};

// An interaction with loading style 1 gives up after this, with a toast.
inline constexpr int64_t kInteractTimeoutMs = 15000;
inline constexpr int64_t kShowLoadingDelayMs = 500;

class DynamicEngineLogic {
 public:
  static DynamicEngineLogic& getInstance();
  // Back to a fresh engine's state (a new window engine; tests).
  static void resetForTesting();

  // State.
  void saveKeyValue(const std::string& key, nlohmann::ordered_json value);
  std::optional<nlohmann::ordered_json> getKeyValue(const std::string& key) const;
  void saveOrUpdateCache(const std::string& key, const std::optional<nlohmann::ordered_json>& map);
  std::optional<nlohmann::ordered_json> queryCacheContent(const std::string& key) const;
  void saveTempContent(const std::string& key, const std::vector<DCContentPtr>& contents);
  DCContentMap getTempContent(const std::string& key) const;
  void savePrintingFlag(const std::string& key, bool printing);
  bool getPrintingForOtherWidget(const std::string& key,
                                 const std::optional<std::string>& cardKey) const;
  void onWidthChanged(double width);
  // The success event waits for the next card view built in this engine,
  // whichever card that is: the pair is engine-wide.
  void setInteractSuccess(bool success, std::shared_ptr<DCEvent> event);
  // The waiting success event, if any; resets the pair then.
  std::shared_ptr<DCEvent> takeSuccessEvent();
  void removeAllOverlayEntries();
  void removeAllEngineCache();
  // "opened" and "closed" reach the listener of the last opened browser,
  // once for each host message (`serial`), however many cards hand it on.
  void onDCBrowserOpenCloseEvent(const std::string& event, uint64_t serial = 0);
  // The host's script-bridge version; HostAnswerTypeError when its answer is no integer.
  QCoro::Task<int64_t> getJsSdkVersion();

  // Lookups: the host's lists, awaited as long as the host takes.
  QCoro::Task<nlohmann::ordered_json> getGroup(std::string groupId);
  QCoro::Task<nlohmann::ordered_json> getFriend(std::string id);
  QCoro::Task<nlohmann::ordered_json> getFriendByUserId(nlohmann::ordered_json userIds);

  // Related search on the work service, with the expand parameters when
  // there are any; any failure gives an empty list.
  QCoro::Task<std::vector<SearchOption>> searchRelated(std::string query, std::string type,
                                                       nlohmann::ordered_json expand);
  // Posts with the host's heads for the address; the body must be a JSON
  // object (CardContentError otherwise), HTTP failures are errors of the task.
  QCoro::Task<nlohmann::ordered_json> sendHttpPost(std::string url, nlohmann::ordered_json body);

  // Folders the host gave out (file save and cache paths); card images
  // from the local disk are shown only from below them.
  void rememberHostFolder(const std::string& folder);
  bool isUnderHostFolder(const std::string& path) const;

  // Drafts, in memory and (persistent ones) in the box store.
  void saveOrUpdateInputDraft(const std::optional<std::string>& cardId,
                              const std::string& elementId, const std::string& input,
                              bool persistent);
  std::optional<std::string> queryInputDraft(const std::optional<std::string>& cardId,
                                             const std::string& elementId, bool persistent);
  void removeInputDraftCache(const std::optional<std::string>& cardId,
                             const std::string& elementId);
  void loadInputDraftToCache(const std::string& cardId);
  void addInputContentTuple(const DCInputContentTuple& record);

  // Host actions ("dc_action"), awaited as long as the host takes.
  QCoro::Task<std::optional<std::string>> showContactSelector(
      std::string selectorId, std::optional<nlohmann::ordered_json> jsParams,
      std::optional<std::vector<DCContentPtr>> selectedContacts, QRectF rect,
      DynamicCardLogic& logic);
  QCoro::Task<std::optional<nlohmann::ordered_json>> showTextSelector(
      std::string selectorId, std::vector<OptionItem> options, std::optional<std::string> eventId,
      int64_t mode, int64_t limitCount, int64_t borderWidth, QRectF rect, DynamicCardLogic& logic);
  QCoro::Task<std::optional<int64_t>> showTimeSelector(std::string selectorId, int64_t selectedTime,
                                                       nlohmann::ordered_json timeRange,
                                                       bool selType, QRectF rect,
                                                       DynamicCardLogic& logic);
  QCoro::Task<std::optional<nlohmann::ordered_json>> showDropDownPanel(
      std::string popoverId, QPointF offset, std::string text, nlohmann::ordered_json data,
      nlohmann::ordered_json selectedItem, int64_t selectedIndex, DynamicCardLogic& logic);
  QCoro::Task<std::string> querySelectedResultJsonStr(nlohmann::ordered_json actionData,
                                                      DynamicCardLogic& logic);
  QCoro::Task<std::string> getFileSavePath(DynamicCardLogic& logic);
  QCoro::Task<std::string> getFileCachePath(DynamicCardLogic& logic);
  QCoro::Task<nlohmann::ordered_json> openFileSelector(std::string acceptType,
                                                       DynamicCardLogic& logic);
  void onTextFieldTap(const std::string& textFieldId, const QRectF& rect, DynamicCardLogic& logic);
  void onTextFieldHeightChanged(DynamicCardLogic& logic, double height);
  QCoro::Task<nlohmann::ordered_json> queryAtSpanParams(int64_t chatId, int64_t chatType,
                                                        int64_t imid, std::string userName,
                                                        DynamicCardLogic& logic);
  void openAtTarget(int64_t chatId, int64_t chatType, int64_t imid, DynamicCardLogic& logic);
  // "open_browser"; an absent id, open type or agent goes as null.
  void openBrowser(const std::optional<std::string>& id, const std::string& url,
                   const std::optional<std::string>& openType,
                   const std::optional<std::string>& agentId, DynamicCardLogic& logic);
  // Sends "interact_event" and runs `onSuccess` when the reply's "code" is 200.
  QCoro::Task<void> doInteractivity(std::string cardId, ChatInfo chatInfo, DynamicCardLogic& logic,
                                    std::string eventId, std::vector<InteractField> fields,
                                    bool silent, int64_t loadingStyle, std::string method,
                                    std::function<void()> onSuccess, std::string token);

  // Other host messages, not awaited.
  void sendRectEventWithScene(DynamicCardLogic& logic, int scene, const std::string& viewKey,
                              const std::optional<QRectF>& rect, int position = 0);
  void sendDCFlowPrintEvent(int moveToBottom, DynamicCardLogic& logic);
  void showSelectionMenu(const std::string& selectedContent, DynamicCardLogic& logic);
  // `source`: the picture's local path, none while it is not downloaded.
  void imagePreview(int64_t chatId, int64_t chatType, int64_t sBasemsgid, const std::string& md5,
                    const std::optional<std::string>& source, DynamicCardLogic& logic);
  // The data goes as the JSON value it is (a text, a map, none).
  void querySend(const nlohmann::ordered_json& data, const std::string& needAt,
                 DynamicCardLogic& logic);
  void queryToInput(const std::string& data, const std::string& needAt, DynamicCardLogic& logic);

  // Reports.
  void onSelectEvent(const std::string& scene, const std::optional<std::string>& eventId,
                     const std::string& action, const ChatInfo& chatInfo);
  void onClickEventWithAction(const std::string& action, const std::optional<std::string>& eventId,
                              const std::optional<nlohmann::ordered_json>& eventParams,
                              const DynamicCardLogic& logic, const ChatInfo* chatInfo);
  void onClickEventForUrlSpan(const std::optional<std::string>& eventId, const std::string& url,
                              const std::string& openType, const DynamicCardLogic& logic,
                              const ChatInfo* chatInfo);

  double cardWidth = 0.0;
  std::vector<std::function<void(double)>> cardWidthListeners;
  bool updateMode = false;
  bool interactSuccess = false;
  bool msgXmlChanged = false;
  std::function<void()> removeOverlayCallback;
  KeyValueStore keyValueStore;
  DcLoadingNotifier loadingNotifier;
  std::map<std::string, int64_t> appearTimes;
  std::shared_ptr<DCBrowserOpenCloseListener> browserOpenCloseListener;
  // The work service's address handed to the host for the related search
  // (VELACORD_CARD_WORK_SERVICE_URL; empty lets the host choose).
  std::string workServiceDomain;

 private:
  DynamicEngineLogic() = default;
  // Sends one "dc_action" and waits for the reply as long as the host takes;
  // a refusal fails the task.
  QCoro::Task<channels::EncodableValue> awaitAction(nlohmann::ordered_json request,
                                                    const char* name, bool logReply = true);
  static nlohmann::ordered_json request(const DynamicCardLogic& logic, const std::string& action,
                                        std::optional<nlohmann::ordered_json> data);
  void sendAction(nlohmann::ordered_json request);
  void startLoading(const std::string& cardId);
  void hideLoading(const std::string& cardId);

  std::map<std::string, nlohmann::ordered_json> keyValues_;
  // The last host browser message handed on.
  uint64_t lastBrowserEventSerial_ = 0;
  std::vector<std::string> hostFolders_;
  std::vector<std::pair<std::string, bool>> printingFlags_;
  std::map<std::string, DCInputContentTuple> inputDrafts_;
  // Cards whose memory record began while the draft box was still closed:
  // what the box keeps for them is taken in under it once the box is open,
  // so that neither a read nor the next write loses the other elements' drafts.
  std::set<std::string> unmergedDrafts_;
  void mergeStoredDraft(const std::string& cardId);
  std::optional<std::map<std::string, nlohmann::ordered_json>> cacheContents_;
  // Per card message, its contents in the order their keys were first stored:
  // an interaction sends them in that order.
  std::map<std::string, std::vector<std::pair<std::string, DCContentPtr>>> tempContents_;
  std::shared_ptr<DCEvent> successEvent_;
  uint64_t showLoadingTimer_ = 0;
};

// The rectangle as the host reads it.
nlohmann::ordered_json rectMap(const QRectF& rect);
