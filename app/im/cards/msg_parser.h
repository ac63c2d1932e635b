#pragma once
// One parse of a card message with its template: the message's contents,
// personal contents, tags and plain-text fallback, and the template's
// engines, of which the first usable one is chosen.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/im/cards/card_xml.h"
#include "app/im/cards/msg_engine.h"

class MsgParser {
 public:
  // A card engine, the plain-text engine, or none for an empty message.
  std::shared_ptr<MsgEngine> parseMsgEngineWithBuildInFlag(const std::string& msgXml,
                                                           const std::string& templateXml);
  // Every engine of the template, with its type from "t".
  void parseEnginesFromTemplate(const std::string& templateXml);
  std::shared_ptr<MediaItem> parseMediaItem(const CardXmlNode& element);
  // The items of the node's content containers, in document order.
  std::vector<std::shared_ptr<MediaItem>> parseContents(const CardXmlNode& node);

  std::vector<std::shared_ptr<MediaItem>> mediaItems;
  std::optional<std::vector<std::pair<std::string, std::shared_ptr<MediaItem>>>> personalItems;
  std::vector<std::shared_ptr<MsgEngine>> engines;
  std::optional<std::vector<Tag>> tags;
  std::vector<std::shared_ptr<MediaItem>> compatibleItems;

 private:
  void parseEngines(const std::string& templateXml, bool fromTemplate);
  std::shared_ptr<MsgEngine> createCompatibleEngine() const;
  void takeFallbackText(const CardXmlNode& element, bool cardPart, bool& stop);
};
