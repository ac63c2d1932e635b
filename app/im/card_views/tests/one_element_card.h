#pragma once
// A card of one element (id `elementId`, "s" unless a test names another)
// for the element tests: prepared, shown in a card view and laid out.
#include <QApplication>
#include <QMouseEvent>
#include <string>
#include <vector>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/cards/card_prepare.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/tests/card_fixture.h"
#include "platform/engine/future.h"

class OneElementCardTest : public CardTest {
 protected:
  OneElementCardTest() {
    cardUserReady() = [] { return []() -> QCoro::Task<void> { co_return; }(); };
  }
  // `element` is the element's XML, `layout` attributes of its item.
  void showCard(const std::string& element, const std::string& contents,
                const std::string& version = "1", const std::string& layout = "") {
    auto result = prepareCard(element, contents, version, layout);
    ASSERT_TRUE(result.isCompleted());
    card.resize(400, cardHeight);
    card.setRoot(result.get().view);
    clock.flush();
  }
  // The card prepared as showCard prepares it, not shown.
  engine::Future<DCPreparedCard> prepareCard(const std::string& element,
                                             const std::string& contents,
                                             const std::string& version = "1",
                                             const std::string& layout = "") {
    const std::string tpl =
        "<template><engine n=\"t\" v=\"" + version +
        "\" t=\"vcengine\"><layout><flexbox id=\"root\" direction=\"column\" " + rootAttrs +
        "><item id=\"i\" "
        "view=\"" +
        elementId + "\" " + layout + "/></flexbox></layout><views>" + element + "</views><events>" +
        events + "</events><contents>" + contents + "</contents></engine></template>";
    const std::string msg =
        "<msg><text cfn=\"8\" c=\"card\"><engines><engine t=\"vcengine\" n=\"t\" v=\"" + version +
        "\"/></engines><tags>" + cardIdTag + tags +
        "</tags></text></msg>";
    auto result = engine::toFuture(
        prepare(json{{"msg_unique_key", "mk"},
                     {"msg", msg},
                     {"template", tpl},
                     {"dynamic_content", json::object()},
                     {"chat_info", {{"chat_id", 5}, {"chat_type", 2}, {"s_basemsgid", 9}}}},
                logic));
    clock.flush();
    for (int i = 0; i < 50 && !result.isCompleted(); ++i) clock.advance(10);
    return result;
  }
  template <typename T>
  std::shared_ptr<T> element() {
    return std::dynamic_pointer_cast<T>(
        std::dynamic_pointer_cast<DCWidgetForward>(
            logic.engine->rootGroup->findChildWidgetByViewId(elementId))
            ->target());
  }
  void rebuild() {
    ViewBuildArgs args;
    args.contents = &logic.engine->wholeContent;
    args.chatInfo = logic.chatInfo.get();
    args.logic = &logic;
    card.setRoot(logic.engine->rootGroup->getView(args));
    clock.flush();
  }
  // The placed view whose key ends with `suffix`.
  const DCViewNode* viewEndingWith(const std::string& suffix) {
    for (const auto& v : card.placedViews()) {
      const auto& key = v.node->key;
      if (key.size() >= suffix.size() &&
          key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0)
        return v.node;
    }
    return nullptr;
  }
  std::string firstText() {
    for (const auto& v : card.placedViews())
      if (v.text) return v.text->plainText();
    return "";
  }
  // A press and release of the left button at `at`, as the pointer gives them.
  void tap(const QPointF& at) {
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, at, card.mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                    Qt::NoModifier);
      QApplication::sendEvent(&card, &e);
    }
    clock.flush();
  }
  void tapView(const DCViewNode* view) {
    ASSERT_TRUE(view && view->onTap);
    view->onTap();
    clock.flush();
    for (int i = 0; i < 20; ++i) clock.advance(10);
  }
  // Answers "dc_action" requests of `action` with `answer` (read when asked).
  void answerAction(const std::string& action, const std::string* answer) {
    host.answerHostEvent("dc_action", [action, answer](const Front2NAMessage& m) {
      const json request = json::parse(*m.params);
      if (request["action"] == action) return Value(*answer);
      return Value();
    });
  }
  // Lets the shown card lay out, its timers run and its events arrive.
  void settle() {
    for (int i = 0; i < 5; ++i) {
      QApplication::processEvents();
      clock.flush();
      clock.advance(10);
    }
  }
  // The selection reports' action texts that begin with `prefix` ("time_selector:"
  // and the like), in the order the host got them.
  std::vector<std::string> selectionReports(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("local_report_others")) {
      if (!m.params) continue;
      const size_t at = m.params->find(prefix);
      if (at != std::string::npos)
        out.push_back(m.params->substr(at, m.params->find_first_of("\"\\,", at) - at));
    }
    return out;
  }
  std::vector<json> actionData(const std::string& action) {
    std::vector<json> out;
    for (const auto& a : sentActions())
      if (a["action"] == action) out.push_back(a.value("action_data", json()));
    return out;
  }
  std::optional<json> draft() {
    auto d = DynamicEngineLogic::getInstance().queryInputDraft("card-1", "s", false);
    if (!d) return std::nullopt;
    return json::parse(*d);
  }
  void reset() {
    DynamicEngineLogic::resetForTesting();
    logic = DynamicCardLogic{};
  }

  std::string elementId = "s";
  // The message's card id tag; empty for a card without an id.
  std::string cardIdTag = R"(<tag name="card_id" value="card-1"/>)";
  // The template's events, and more tags of the message.
  std::string events;
  // More attributes of the card's root box (a click event of its own).
  std::string rootAttrs;
  std::string tags;
  int cardHeight = 300;
  DynamicCardLogic logic;
  DCCardView card;
};
