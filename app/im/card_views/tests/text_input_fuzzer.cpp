// The card's inputs fed from outside: the views, events and contents of a
// template (whose layout places "a", "b" and "c") read by the card XML parser
// and built and laid out, or a stored draft (or a host selector's answer)
// restored into each input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/card_views/dc_contact_selector.h"
#include "app/im/card_views/dc_files_selector.h"
#include "app/im/card_views/dc_text_field.h"
#include "app/im/card_views/dc_text_selector.h"
#include "app/im/card_views/dc_time_selector.h"
#include "app/im/cards/card_content_items.h"
#include "app/im/cards/card_xml.h"
#include "app/im/cards/card_xml_parsers.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/richtext/tests/offscreen_app.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/testing/virtual_scheduler.h"

namespace {

constexpr size_t kMaxBytes = 16 * 1024;

const char* kMessage =
    "<msg><text cfn=\"8\" c=\"card\"><engines><engine t=\"vcengine\" n=\"f\" v=\"1\"/></engines>"
    "<tags><tag name=\"card_id\" value=\"fz\"/></tags></text></msg>";

void buildCard(const std::string& body) {
  const std::string xml =
      "<template><engine n=\"f\" v=\"1\" t=\"vcengine\"><layout><flexbox id=\"root\" "
      "direction=\"column\"><item id=\"ia\" view=\"a\"/><item id=\"ib\" view=\"b\"/>"
      "<item id=\"ic\" view=\"c\"/></flexbox></layout>" + body + "</engine></template>";
  DynamicCardLogic logic;
  try {
    logic.engine = DynamicCardEngine::buildEngine(std::nullopt, kMessage, xml, nlohmann::ordered_json::object());
  } catch (const std::exception&) {
    return;  // Refused input.
  }
  if (!logic.engine || !logic.engine->rootGroup) return;
  logic.chatInfo = std::make_shared<ChatInfo>();
  logic.chatInfo->chatType = 2;
  logic.chatInfo->engine = logic.engine;
  ViewBuildArgs args;
  args.contents = &logic.engine->wholeContent;
  args.chatInfo = logic.chatInfo.get();
  args.diffKey = 2;
  args.logic = &logic;
  try {
    auto root = logic.engine->rootGroup->getView(args);
    if (root) layoutCardView(*root, 360);
    for (const char* id : {"a", "b", "c"}) {
      auto found = logic.engine->rootGroup->findChildWidgetByViewId(id);
      if (auto* forward = dynamic_cast<DCWidgetForward*>(found.get())) forward->getUserInput();
    }
  } catch (const std::exception&) {
    // A preset option or option list that is not JSON fails the build.
  }
}

// A draft that does not read fails its restore; what the element holds then
// must still be usable.
template <typename Restore>
void restoring(Restore restore) {
  try {
    restore();
  } catch (const std::exception&) {
  }
}

void restoreDrafts(const std::string& draft) {
  DCTextField field(parseCardXml("<text_field id=\"t\"/>")->firstChildElement());
  restoring([&] { field.onRestoreDraft(draft); });
  field.getUserInput();
  DCSearchField search(parseCardXml("<search id=\"s\"/>")->firstChildElement());
  restoring([&] { search.onRestoreDraft(draft); });
  search.getUserInput();
  DCTextSelector selector(parseCardXml("<texts_selector id=\"x\"/>")->firstChildElement());
  selector.onRetoreDraft(draft);
  selector._restoreMultiSelected(draft);
  selector.getUserInput();
  // The host selector's answer comes from outside too.
  const auto answer = bounded_json::parse<nlohmann::ordered_json>(draft);
  if (!answer.is_discarded()) selector.onHostAnswer(answer, true);
  DCTimeSelector time(parseCardXml("<time_selector id=\"d\"/>")->firstChildElement());
  restoring([&] { time.onRestoreDraft(draft); });
  time.getUserInput();
  DCContactSelector contacts(parseCardXml("<contacts_selector id=\"c\"/>")->firstChildElement());
  restoring([&] { contacts.onRestoreDraft(draft); });
  try {
    contacts.parseJsChooseResultToCharacterItem(draft);
  } catch (const std::exception&) {
    // An answer it cannot read leaves the list.
  }
  try {
    contacts.addCharacterItemToJsData(draft);
  } catch (const std::exception&) {
    // Js data that is no object cannot open the selector.
  }
  contacts.getUserInput();
  restoring([&] {
    for (const auto& f : DCFilesSelector::restoreDraft(draft)) f.toSubmitMap();
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  offscreenApp();
  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use(clock);
  registerBasicCardViews();
  const std::string text(reinterpret_cast<const char*>(data) + 1, std::min(size - 1, kMaxBytes));
  // Odd first bytes ("a") build a card, even ones ("b") restore drafts.
  if (data[0] % 2 == 1) {
    buildCard(text);
  } else {
    restoreDrafts(text);
  }
  // Timers the views started run out, so nothing they hold outlives the input.
  clock.runUntilIdle();
  DynamicEngineLogic::resetForTesting();
  return 0;
}
