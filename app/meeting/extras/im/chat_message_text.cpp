/*
 * Flattens a message into one string that the chat row's span builder can split again into plain
 * text, pictures and links. The order of the parts is kept.
 */
#include "app/meeting/extras/im/chat_message_text.h"

#include "app/meeting/model/data/conference_message.h"
#include "app/services/emotions_manager.h"

EmotionItemRef emotionOfFace(const MessageContentFace& face) {
  auto& catalogue = EmotionsManager::instance();
  // An id decides alone: when the catalogue doesn't know it, the name isn't tried.
  if (face.faceId) return catalogue.fetchEmotionItemWithId(face.faceId);
  if (face.faceName) return catalogue.fetchEmotionItemWithName(face.faceName);
  return nullptr;
}

std::string faceCodeOf(const MessageContentFace& face) {
  const EmotionItemRef item = emotionOfFace(face);
  if (item) return item->emotionName();
  const std::string name = face.faceName.value_or(face.faceId.value_or(""));
  // Both "wave" and "/wave" come out as "[/wave]".
  if (name.find('/') != std::string::npos) return "[" + name + "]";
  return "[/" + name + "]";
}

std::string chatMessageText(const ConferenceMessage& message) {
  std::string out;
  if (!message.msgContents) return out;
  for (const auto& part : *message.msgContents) {
    if (!part) continue;
    if (const auto* text = dynamic_cast<const MessageContentText*>(part.get())) {
      out += text->text.value_or("");
    } else if (const auto* face = dynamic_cast<const MessageContentFace*>(part.get())) {
      out += faceCodeOf(*face);
    } else if (const auto* link = dynamic_cast<const MessageContentLink*>(part.get())) {
      // The blanks are NameText's end marker. Without them the link would swallow the parts that
      // follow it.
      out += link->urlStr.value_or("") + "    ";
    }
  }
  return out;
}
