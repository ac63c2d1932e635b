#pragma once
// Opening the AI notes or the meeting template at an AI-minutes item. In
// the main meeting window the window's tool-bar state opens its panel; in
// the separate AI-minutes window, which has no meeting services, the main
// engine is asked (and brings the client to the front).
#include <memory>
#include <string>

#include "app/meeting/model/data/aigc_content_records.h"

class ConfToolBarStateChangeNotifier;

struct ConfAigcPlace {
  bool independent = false;
  // The main window's tool-bar state; unused in the separate window.
  std::weak_ptr<ConfToolBarStateChangeNotifier> toolBar;
};

class ConfAigcLocate {
 public:
  static constexpr char kTag[] = "ConfAigcLocate";
  // Key points, to-dos, screenshots and the join-midway summary live in the
  // notes; everything else in the meeting template.
  static bool belongsToNote(const std::string& type);
  static void openNote(const QeBMConfAIGCContentBase& item, const ConfAigcPlace& place);
  static void openTemplate(const QeBMConfAIGCContentBase& item, const ConfAigcPlace& place);
  // By belongsToNote; nothing for an item without a type.
  static void open(const QeBMConfAIGCContentBase& item, const ConfAigcPlace& place);
};
