#pragma once
// The per-card state that every element view, span and event of one shown
// card is handed: which card it is (its unique message key), where it is
// shown (report scene), its custom colour and flow-print flag, its engine.
#include <memory>
#include <optional>
#include <string>

class DynamicCardEngine;

class DynamicCardLogic {
 public:
  std::string msgUniqueKey;
  std::string reportScene = "message";
  std::string customColor;
  int needFlowPrint = 0;
  // The resource folder of this card's build: themes, views and images.
  std::optional<std::string> resDir;
  std::shared_ptr<DynamicCardEngine> engine;
};
