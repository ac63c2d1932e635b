#pragma once
// What every parsed message engine has: identity, push text, items and the
// message's tags; and the plain-text engine the parse falls back to.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/im/cards/card_content_items.h"

class MsgEngine {
 public:
  MsgEngine() = default;
  MsgEngine(std::string type, std::optional<std::string> name, std::string version)
      : type(std::move(type)), name(std::move(name)), version(std::move(version)) {}
  virtual ~MsgEngine() = default;

  // The first tag of that name, or none.
  std::optional<std::string> getTagValue(const std::string& tagName) const;
  virtual void addTags(const std::vector<Tag>& newTags) { tags = newTags; }
  virtual void addRealMediaItems(const std::vector<std::shared_ptr<MediaItem>>& items);
  // Drops url items without a selector this client can use.
  void removeUnsupportedItem();
  virtual bool supportedVersion() const = 0;

  std::string type = "linear";
  std::optional<std::string> name;
  std::string version = "3";
  std::optional<std::string> apns;
  std::vector<std::shared_ptr<MediaItem>> mediaItems;
  std::vector<Tag> tags;
};

class LinearMsgEngine : public MsgEngine {
 public:
  bool supportedVersion() const override;
};

enum class DCBusinessType {
  msgFilter,
  assistantTips,
  meetingReminder,
  namecard,
  quickButton,
  quickButtonMenu,
  chatCeilingPanel
};
