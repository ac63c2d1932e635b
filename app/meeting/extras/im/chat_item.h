#pragma once
// One row of the meeting chat window: the sender's round avatar, name and
// send time, and below them the message, whose emoji codes show as
// pictures and whose web addresses are links.
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

class ConferenceMessage;
class ConfSpanTextView;

class ChatItem : public QWidget {
 public:
  static constexpr int kHeadSize = 20;
  static constexpr int kBodyIndent = 27;
  static constexpr char kDefaultHead[] = "images/head/default_headicon_online.svg";

  ChatItem(std::shared_ptr<const ConferenceMessage> message, std::optional<std::string> headPath,
           int width, QWidget* parent = nullptr);

  static std::string _buildStr(const ConferenceMessage& message);
  // What the avatar shows: the default head, a local file or an address.
  enum class HeadKind { defaultHead, file, network };
  static HeadKind headKindOf(const std::optional<std::string>& path);
  // The message body; null for a message without parts.
  ConfSpanTextView* body() const { return body_; }

 private:
  QWidget* _buildHead(const std::optional<std::string>& path);
  ConfSpanTextView* body_ = nullptr;
};
