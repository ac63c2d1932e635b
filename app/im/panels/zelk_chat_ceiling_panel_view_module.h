#pragma once
// The chat ceiling panel's model: one card item per link the host lists for
// a group chat, each link carrying the encrypted scene parameter "msg_json";
// the chain of tasks that finds each link's card (first the host's known
// cards, then the host loads their content, then the service recognises the
// rest); card content arriving from the host, which may hide a card;
// folding; and the panel size reported to the host.
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/services/event_bus.h"

struct GroupRobotPanelFoldUpdateEvent;
struct GroupRobotPanelFoldNotifyEvent;
struct GroupRobotPanelReloadNotifyEvent;
struct GroupRobotPanelDynamicCardNotifyEvent;
class ZelkChatCeilingPanelViewModule;

enum class ZelkChatCeilingPanelItemState { init, dataLoaded, loading, loaded, hide };
// "init", "dataLoaded", …
std::string nameOf(ZelkChatCeilingPanelItemState state);
// "ZelkChatCeilingPanelItemState.init", …
std::string toString(ZelkChatCeilingPanelItemState state);

class ZelkChatCeilingPanelItemModel {
 public:
  // Raises CeilingPanelKeyError for a key that cannot encrypt.
  ZelkChatCeilingPanelItemModel(const std::string& chatId, const std::string& chatType,
                                const std::string& aesKey, const std::string& link);

  ZelkChatCeilingPanelItemState state = ZelkChatCeilingPanelItemState::init;
  // The link with "msg_json" set; the item's identity.
  std::string url;
  std::optional<std::string> cardId;
  std::optional<std::string> jsonData;

  bool operator==(const ZelkChatCeilingPanelItemModel& other) const { return url == other.url; }
  std::string toString() const;
};
using ZelkChatCeilingPanelItem = std::shared_ptr<ZelkChatCeilingPanelItemModel>;

// `link` with the query parameter "msg_json" set to `value` (in its place,
// else last), the query form-encoded again.
std::string withSceneParameter(const std::string& link, const std::string& value);

// The panel's calls to the host.
class Front2NativeCaller {
 public:
  static void ceiLingFrameChanged(double width, double height);
  static void panelFold(const std::string& chatId, bool folded);
  // The host's {"card_ids": {link: card id}}; none for an empty answer.
  static QCoro::Task<std::optional<nlohmann::ordered_json>> panelCardExist(
      std::vector<std::string> links);
  static void panelLoadCards(const std::vector<std::string>& links);
  static QCoro::Task<void> panelSetCards(nlohmann::ordered_json cards);
};

class ZelkChatCeilingPanelTask : public std::enable_shared_from_this<ZelkChatCeilingPanelTask> {
 public:
  virtual ~ZelkChatCeilingPanelTask() = default;
  virtual std::optional<std::string> name() const = 0;
  virtual void runTask(ZelkChatCeilingPanelViewModule& module) = 0;
  std::shared_ptr<ZelkChatCeilingPanelTask> next;

  // Runs the successor, then remembers it as the module's current task.
  static void proceed(const std::shared_ptr<ZelkChatCeilingPanelTask>& self,
                      ZelkChatCeilingPanelViewModule& module);
};

class ZelkChatCeilingGetCardDataByNativeTask : public ZelkChatCeilingPanelTask {
 public:
  std::optional<std::string> name() const override { return std::nullopt; }
  void runTask(ZelkChatCeilingPanelViewModule& module) override;
};

class ZelkChatCeilingGetCardDataByNA : public ZelkChatCeilingPanelTask {
 public:
  std::optional<std::string> name() const override { return "ZelkChatCeilingGetCardDataByNA"; }
  void runTask(ZelkChatCeilingPanelViewModule& module) override;
};

class ZelkChatCeilingRequestLinkRecognitionTask : public ZelkChatCeilingPanelTask {
 public:
  std::optional<std::string> name() const override {
    return "ZelkChatCeilingRequestLinkRecognitionTask";
  }
  void runTask(ZelkChatCeilingPanelViewModule& module) override;
  static QCoro::Task<void> requestLinkRecognition(QPointer<ZelkChatCeilingPanelViewModule> module,
                                                  std::shared_ptr<ZelkChatCeilingPanelTask> self,
                                                  std::string link);
};

class ZelkChatCeilingPanelViewModule : public QObject {
  Q_OBJECT

 public:
  static constexpr double kFoldedWidth = 60;
  static constexpr double kFoldedHeight = 22;

  // Raises CeilingPanelKeyError for a key that cannot encrypt.
  ZelkChatCeilingPanelViewModule(bool folded, std::string chatId, std::string chatType,
                                 std::string aesKey, int panelLimit, double unfoldedContentHeight,
                                 double itemWidth, const std::vector<std::string>& links,
                                 QObject* parent = nullptr);

  std::vector<ZelkChatCeilingPanelItem> items() const { return items_; }
  std::map<std::string, ZelkChatCeilingPanelItem> cardIdMap() const;
  std::map<std::string, ZelkChatCeilingPanelItem> cardIdShowMap() const;
  std::map<std::string, ZelkChatCeilingPanelItem> urlMap() const;
  bool folded() const { return folded_; }
  const std::string& chatId() const { return chatId_; }
  const std::string& chatType() const { return chatType_; }
  const std::shared_ptr<ZelkChatCeilingPanelTask>& currentTask() const { return currentTask_; }

  void foldPanel();
  void updateContentHeight();
  void refreshData();
  std::shared_ptr<ZelkChatCeilingPanelTask> loadTask();
  void updateCurRunningTask(std::shared_ptr<ZelkChatCeilingPanelTask> next);
  // A changed item's state for the views (a card they built).
  void notifyListeners() { emit changed(); }

 signals:
  void changed();

 private:
  std::vector<ZelkChatCeilingPanelItem> makeItems(const std::vector<std::string>& links) const;
  void onFoldUpdate(const GroupRobotPanelFoldUpdateEvent& event);
  void onFoldNotify(const GroupRobotPanelFoldNotifyEvent& event);
  void onReload(const GroupRobotPanelReloadNotifyEvent& event);
  void onCardContent(const GroupRobotPanelDynamicCardNotifyEvent& event);

  std::vector<ZelkChatCeilingPanelItem> items_;
  std::shared_ptr<ZelkChatCeilingPanelTask> currentTask_;
  bool folded_;
  std::string chatId_, chatType_, aesKey_;
  int panelLimit_;
  double unfoldedContentHeight_;
  double itemWidth_;
  std::vector<EventBus::Subscription> subscriptions_;
};
