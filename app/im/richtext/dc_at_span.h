#pragma once
// One at-mention: "@" and the person's shown name, coloured by how the
// person relates to the viewer; the name is asked of the host once per chat,
// card text and person and kept in the card engine's content cache.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/im/cards/search_option.h"
#include "app/im/richtext/rich_text.h"

class DynamicCardLogic;

class DCAtSpan : public DCLiveText, public std::enable_shared_from_this<DCAtSpan> {
 public:
  DCAtSpan(int64_t chatId, int64_t chatType, std::optional<std::string> userName,
           std::optional<int64_t> imid, bool atAll, DCTextStyle textStyle, DynamicCardLogic* logic);
  DCRichText content(double width) override;
  std::string cacheKey() const;
  // Starts the lookup of the shown name when it is not known yet.
  void start();
  void onClick();
  const std::vector<AtValue>& atValues() const { return atValues_; }
  // The colour of a user type in this chat.
  static uint32_t colorOf(int64_t userType, int64_t chatType);

 private:
  std::optional<AtValue> knownValue() const;
  int64_t chatId_, chatType_;
  std::optional<std::string> userName_;
  std::optional<int64_t> imid_;
  bool atAll_;
  DCTextStyle style_;
  DynamicCardLogic* logic_;
  std::vector<AtValue> atValues_;
  bool loading_ = false;
};
