/*
 * Looks up tags, replaces an engine's items with the message's items of equal key, and drops url
 * items without a usable selector.
 */
#include "app/im/cards/msg_engine.h"

#include "app/im/cards/idc_ability_num_color_parser.h"

std::optional<std::string> MsgEngine::getTagValue(const std::string& tagName) const {
  for (const auto& tag : tags) {
    if (tag.name == tagName) return tag.value;
  }
  return std::nullopt;
}

void MsgEngine::addRealMediaItems(const std::vector<std::shared_ptr<MediaItem>>& items) {
  for (auto& own : mediaItems) {
    if (!own || !own->key) continue;
    // The first given item with the key wins; without a match the engine keeps its own.
    for (const auto& given : items) {
      if (given && given->key == own->key) {
        own = given;
        break;
      }
    }
  }
}

void MsgEngine::removeUnsupportedItem() {
  // Going from the back, an erase shifts only items already visited.
  for (size_t i = mediaItems.size(); i-- > 0;) {
    auto* url = dynamic_cast<UrlItem*>(mediaItems[i].get());
    if (!url) continue;
    const bool usable =
        url->mSelectors.size() == 1 ||
        (!url->mSelectors.empty() && (url->fineSelectorAnd() || url->fineSelectorOr()));
    if (!usable) mediaItems.erase(mediaItems.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

bool LinearMsgEngine::supportedVersion() const {
  return IDCAbilityNumColorParser::parseInt(version) <= 3;
}
