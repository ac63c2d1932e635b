#pragma once
// The quick filters of the chat list: the record the reorder page and the
// host exchange, the record of the quick-filter card, and the model of the
// reorder page (a drag goes to the host at once as "message_filter_change";
// the host's answer comes back on the engine's bus as MessageFilterEvent).
#include <QObject>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/event_bus.h"

struct MessageFilterEvent;

class MessageFilterFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct MessageFilterEntity {
  std::string id;
  std::string name;
  std::string enName;
  int64_t order = 0;
  int64_t unreadCount = 0;

  // All five keys with their types, else MessageFilterFormatError.
  static MessageFilterEntity fromJson(const nlohmann::ordered_json& json);
  static std::vector<MessageFilterEntity> fromList(const nlohmann::ordered_json& list);
  nlohmann::ordered_json toJson() const;
  bool operator==(const MessageFilterEntity&) const = default;
};

struct QuickFilterMenuEntity {
  std::string id;
  int64_t order = 0;
  std::string name;
  std::string enName;
  std::string hoverTips;
  std::string enHoverTips;
  int64_t unreadCount = 0;

  // Absent keys take their defaults; a value of another type is an error.
  static QuickFilterMenuEntity fromMap(const nlohmann::ordered_json& map);
};

// The report code of a filter id: "1" atme, "2" follow, "5" unread, "6"
// undone, "" for any other.
std::string messageFilterReportCode(const std::string& id);

class MessageFilterModel : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kLogTag = "MessageFilterModel";

  MessageFilterModel(std::vector<MessageFilterEntity> filters, EventBus& bus,
                     QObject* parent = nullptr);

  const std::vector<MessageFilterEntity>& filterList() const { return filterList_; }
  const std::vector<MessageFilterEntity>& previousList() const { return previousList_; }

  // Moves the filter at `oldIndex` to `newIndex` (both within the list),
  // renumbers, reports and sends the new order.
  void changeOrder(int oldIndex, int newIndex);
  void openFilterTab(const MessageFilterEntity& entity);
  void openSettingPage();
  void onHostAnswer(const MessageFilterEvent& event);

 signals:
  void changed();

 private:
  std::vector<MessageFilterEntity> filterList_;
  std::vector<MessageFilterEntity> previousList_;
  EventBus::Subscription answers_;
};
