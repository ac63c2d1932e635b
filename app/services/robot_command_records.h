#pragma once
// What the host tells the app of a chat's robots: the commands they offer
// ("notify_bot_commands", grouped by type) and the quick buttons of the
// group's robot apps with their visible and hidden order
// ("robot_bubble_content"). A value of another type than a record states
// raises HostMessageFormatError and gives no records.
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

struct CommandEntity {
  std::string name;
  int64_t id = 0;
  std::string botName;
  std::string description;
  std::string logo;
  int64_t robotImid = 0;
  std::string robotName;
  bool used = true;

  static CommandEntity fromMap(const nlohmann::ordered_json& map);
  // The eight keys, in this order.
  nlohmann::ordered_json toJson() const;
  static std::vector<CommandEntity> changeDataList(const nlohmann::ordered_json& list);
};

struct BotCommandEntity {
  int64_t type = 0;
  std::vector<CommandEntity> commands;

  static BotCommandEntity fromMap(const nlohmann::ordered_json& map);
  // Sorted by type; equal types keep the host's order.
  static std::vector<BotCommandEntity> changeDataList(const nlohmann::ordered_json& list);
};

struct GroupButtonEntity {
  int64_t agentId = 0;
  int64_t buttonId = 0;
  std::string buttonName;
  int64_t order = 0;
  // 1 in the visible list, 2 in the hidden one.
  int64_t visible = 0;

  bool operator==(const GroupButtonEntity& other) const = default;
  size_t hash() const;

  using Ref = std::shared_ptr<GroupButtonEntity>;
  // Agent id to button id to record.
  using NameTable = std::map<int64_t, std::map<int64_t, Ref>>;
  struct Lists {
    std::vector<Ref> visibleButtons;
    std::vector<Ref> invisibleButtons;
  };

  // The parameters of "robot_bubble_content" (a JSON object).
  static Lists loadData(const std::string& text);
  // None when an app has no "app_agent_id".
  static std::optional<NameTable> initAllButtonName(const nlohmann::ordered_json& robotApps);
  // None when an entry lacks "app_agent_id", "button_id" or "order"; sorted by order.
  static std::optional<std::vector<Ref>> initButtons(const NameTable& names,
                                                     const nlohmann::ordered_json& entries,
                                                     int64_t visible);
};
