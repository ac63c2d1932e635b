#pragma once
// The card preparation that every card view runs before it shows a card:
// the card map becomes a card message (rich-text messages transformed,
// natively built cards made by the data adapter), the card logic builds the
// engine and the view tree. Every failure is reported and raised again, so
// the card view shows its failure state.
#include <qcoro/qcorotask.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "app/im/card_views/dc_view_node.h"

class DynamicCardLogic;

struct DCPreparedCard {
  DCViewPtr view;
  // The invisible text laid under the card: the engine description,
  // ",sbmi=" and the card's unique message key.
  std::string semanticsText;
};

// The rich-text transformation of a rich-text message (chat flag 8); it
// fills the card logic's rich-text blocks. The rich-text converter unless
// replaced; without one such a card fails to prepare.
using RichTextTransform =
    std::function<std::string(const std::string& msgXml, DynamicCardLogic& logic)>;
RichTextTransform& richTextTransform();

// The card map of a natively built card (business types other than the
// chat-ceiling panel), made from the host's business data.
// Content objects it makes go to the card logic. The data adapter unless
// replaced.
using CardDataAdapter =
    std::function<nlohmann::ordered_json(nlohmann::ordered_json params, DynamicCardLogic& logic)>;
CardDataAdapter& cardDataAdapter();

// Waits until the current user is known; the app asks the host, tests
// answer at once.
std::function<QCoro::Task<void>()>& cardUserReady();

// Throws the error that stopped the preparation (after reporting it).
QCoro::Task<DCPreparedCard> prepare(nlohmann::ordered_json params, DynamicCardLogic& logic);
