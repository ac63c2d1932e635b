#pragma once
// The pieces a meeting chat message is made of: text, face and link, with
// the JSON form the chat message record keeps them in.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/model_json.h"

// A content map whose "type" or texts are of the wrong kind or out of range.
class MessageContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MessageContent {
 public:
  explicit MessageContent(MessageContentType type) : type(type) {}
  virtual ~MessageContent() = default;
  MessageContentType type;
  virtual Json toJson() const = 0;
  // Characters (UTF-16 units) as the chat counts them.
  virtual int64_t length() const = 0;
  static std::shared_ptr<MessageContent> fromJson(const Json& map);
};

class MessageContentText : public MessageContent {
 public:
  explicit MessageContentText(std::optional<std::string> text = std::nullopt)
      : MessageContent(MessageContentType::text), text(std::move(text)) {}
  std::optional<std::string> text;
  Json toJson() const override;
  int64_t length() const override;
  static std::shared_ptr<MessageContentText> fromJson(const Json& map);
};

class MessageContentFace : public MessageContent {
 public:
  MessageContentFace(std::optional<std::string> faceId = std::nullopt,
                     std::optional<std::string> faceName = std::nullopt)
      : MessageContent(MessageContentType::face),
        faceId(std::move(faceId)),
        faceName(std::move(faceName)) {}
  std::optional<std::string> faceId;
  std::optional<std::string> faceName;
  Json toJson() const override;
  int64_t length() const override { return 1; }
  static std::shared_ptr<MessageContentFace> fromJson(const Json& map);
};

class MessageContentLink : public MessageContent {
 public:
  MessageContentLink(std::optional<std::string> urlStr = std::nullopt,
                     std::optional<std::string> ref = std::nullopt)
      : MessageContent(MessageContentType::link), urlStr(std::move(urlStr)), ref(std::move(ref)) {}
  std::optional<std::string> urlStr;
  std::optional<std::string> ref;
  Json toJson() const override;
  int64_t length() const override;
  static std::shared_ptr<MessageContentLink> fromJson(const Json& map);
};
