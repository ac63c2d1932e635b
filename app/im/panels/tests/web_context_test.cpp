/*
 * Drives the panel that shows a shared link or card, with a scripted host on one side and a
 * loopback server in place of the web service. Route data becomes a ZelkWebContextModule, which
 * holds the link, asks the host for a missing name and sends; the view draws it and passes on
 * pointer events. Host answers have to be set before a view is built, because the look-up starts
 * in its constructor, and clearSent() marks where the next count of messages begins.
 */
#include <QBuffer>
#include <QDeadlineTimer>
#include <QImage>
#include <QEnterEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "app/im/panels/tests/im_panels_fixture.h"
#include "app/im/panels/zelk_web_context_view.h"
#include "app/l10n/s.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/engine/testing/window_events.h"
#include "platform/navigator/navigator.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/service/im_web_routes.h"
#include "platform/service/loopback_http_server.h"

namespace {

using im_testing::Json;

// Without a name the key is left out altogether, which is what makes the module ask the host for
// one.
Json urlData(const std::string& chatType, std::optional<std::string> name = std::nullopt) {
  Json content{{"url", "https://example.com/page"}};
  if (name) content["name"] = *name;
  return Json{{"context", {{"type", "url"}, {"content", content}}},
              {"type", chatType},
              {"source", "browser"},
              {"appname", "docs"}};
}

// There is no title, so the process title is shown. The inner context is the card's own data and
// is handed on in the push.
Json cardData() {
  return Json{{"context",
               {{"type", "card"},
                {"content",
                 {{"pcUrl", "https://app.example.com/card/7"},
                  {"processTitle", "Expense approval"},
                  {"agentId", "agent-9"},
                  {"context", {{"form", 7}}}}}}},
              {"type", "1"},
              {"source", "app"},
              {"appname", "expense"},
              {"receive_user_id", "u-42"}};
}

class WebContextTest : public im_testing::IMPanelsTest {
 protected:
  // The server has to listen before its address is handed out, and that address leads a card push
  // to this loopback server. The check is EXPECT_TRUE because ASSERT macros return from the
  // function and cannot be used in a constructor.
  WebContextTest() {
    S::load(Locale{"en", {}, {}});
    EXPECT_TRUE(server.listen());
    host.answerHostEvent("event_is_use_http_proxy", channels::EncodableValue(false));
    host.answerHostEvent("event_get_server_url",
                         channels::EncodableValue(server.baseUrl() + ZelkWebContextModule::kPath));
  }

  // root is the view's parent and deletes it with itself; a test that opens several views deletes
  // each one before the next, so that the messages counted come from one view.
  ZelkWebContextView* open(const Json& data) {
    auto* view = new ZelkWebContextView(data, root.get());
    root->show();
    settle();
    return view;
  }

  // The reports sent, as "id type params".
  std::vector<std::string> reports() const {
    // The report is JSON inside JSON: params holds a data field that is itself a string and needs
    // a second parse. dump() keeps the order of the keys, so the texts compared below depend on
    // that order too.
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("local_report")) {
      const Json p = Json::parse(m.params.value_or("{}"));
      const Json r = Json::parse(p.value("data", "{}"));
      out.push_back(r.value("rep_id", "") + " " + r.value("rep_type", "") + " " + r["rep_params"].dump());
    }
    return out;
  }

  // Waits for work that comes over a real socket, which the virtual clock alone cannot bring in.
  // Each round runs what is due on the clock and in Qt's queue, then tests done, so done runs at
  // least once even with no time left. A timeout gives false, which the caller has to assert.
  bool until(const std::function<bool()>& done, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
      clock.flush();
      QCoreApplication::sendPostedEvents();
      if (done()) return true;
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
    }
  }

  service::LoopbackHttpServer server;
};

TEST_F(WebContextTest, ALinkWithoutANameAsksTheHostAndTheLastNamedWordWins) {
  // The module alone: the icons are addresses a view would fetch.
  host.answerHostEvent("identify_words_by_url",
                       channels::EncodableValue(R"([{"name":"First","icon":"https://i/1.png"},{"name":""},)"
                                                R"({"name":"Second","icon":"https://i/2.png"}])"));
  auto module = ZelkWebContextModule::fromRouteData(urlData("1"));
  engine::detach(module->updateIdentifyWordsByUrlEntity());
  settle();
  const auto asks = host.sentMessages("identify_words_by_url");
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(asks[0].msgType, "front_msg_type_normal");
  EXPECT_EQ(asks[0].params, R"({"url":["https://example.com/page"]})");
  EXPECT_EQ(module->link().name, "Second");
  EXPECT_EQ(module->link().icon, "https://i/2.png");
  // The flag stays up because there is no view here to rebuild and take it down; with a view it is
  // down again after the second build.
  EXPECT_TRUE(module->needsRebuild());

  // The view builds once at the start and once after the answer.
  host.answerHostEvent("identify_words_by_url",
                       channels::EncodableValue(R"([{"name":"First"},{"name":"Second"}])"));
  host.clearSent();
  ZelkWebContextView* view = open(urlData("3"));
  EXPECT_EQ(view->shownLink(), "Second");
  EXPECT_EQ(view->builds(), 2);
  EXPECT_FALSE(view->webContextModel().needsRebuild());
  // The show report, chat type 3 written as 2.
  EXPECT_EQ(reports(), std::vector<std::string>{
                           R"(16001.1.8 show {"url":"https://example.com/page","chattype":"2","source":"browser","appname":"docs"})"});
}

TEST_F(WebContextTest, TheShowIsReportedAtOnceWhateverTheHostAnswers) {
  const std::string shown =
      R"(16001.1.8 show {"url":"https://example.com/page","chattype":"1","source":"browser","appname":"docs"})";
  // The look-up is asked first, then the show goes out, answered or not.
  host.ignoreHostEvent("identify_words_by_url");
  host.clearSent();
  // Built directly and not through open(), so that the messages are read before settle(): the
  // order seen is what the constructor alone has sent.
  auto* view = new ZelkWebContextView(urlData("1"), root.get());
  std::vector<std::string> order;
  for (const auto& m : host.sentMessages()) {
    if (m.event == "identify_words_by_url" || m.event == "local_report") order.push_back(*m.event);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"identify_words_by_url", "local_report"}));
  settle();
  EXPECT_EQ(reports(), std::vector<std::string>{shown});
  EXPECT_EQ(view->shownLink(), "https://example.com/page");
  delete view;

  // An answer that is no list still leaves the show reported, once.
  uncaught.clear();
  host.answerHostEvent("identify_words_by_url", channels::EncodableValue("not json"));
  host.clearSent();
  view = open(urlData("1"));
  EXPECT_EQ(reports(), std::vector<std::string>{shown});
  // The bad answer raises one error, but the show went out before it and is neither lost nor
  // repeated.
  EXPECT_EQ(uncaught.size(), 1u);
  delete view;

  // A named link is not looked up.
  host.clearSent();
  view = new ZelkWebContextView(urlData("1", "Roadmap"), root.get());
  EXPECT_EQ(reports(), std::vector<std::string>{shown});
  EXPECT_TRUE(host.sentMessages("identify_words_by_url").empty());
  delete view;

  // A page closed before the answer was shown and reported, and is not rebuilt.
  uncaught.clear();
  host.answerHostEvent("identify_words_by_url", channels::EncodableValue(R"([{"name":"Docs"}])"));
  host.clearSent();
  // The view goes away while the look-up is still open. The answer then has nothing to rebuild,
  // and its arrival must not raise an error.
  view = new ZelkWebContextView(urlData("1"), root.get());
  delete view;
  settle();
  EXPECT_EQ(reports(), std::vector<std::string>{shown});
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(WebContextTest, AnAnswerThatIsNoListNamesNoWordsAndIsReported) {
  // Text that is not JSON, JSON that is an object and not a list, and no value at all; nullopt
  // stands for the last and becomes a default EncodableValue in the loop.
  const std::optional<channels::EncodableValue> answers[] = {
      channels::EncodableValue("not json"), channels::EncodableValue(R"({"name":"x"})"),
      std::nullopt};
  for (const auto& answer : answers) {
    uncaught.clear();
    if (answer) {
      host.answerHostEvent("identify_words_by_url", *answer);
    } else {
      host.answerHostEvent("identify_words_by_url", channels::EncodableValue());
    }
    ZelkWebContextView* view = open(urlData("1"));
    EXPECT_EQ(view->shownLink(), "https://example.com/page");
    EXPECT_EQ(view->builds(), 1);
    EXPECT_FALSE(view->webContextModel().needsRebuild());
    // The step ends with an error that the engine reports.
    EXPECT_EQ(uncaught.size(), 1u);
    delete view;
  }
}

TEST_F(WebContextTest, ANamedLinkIsSentOnceAndItsHoverAsksForATip) {
  ZelkWebContextView* view = open(urlData("4", "Roadmap"));
  EXPECT_TRUE(host.sentMessages("identify_words_by_url").empty());
  EXPECT_EQ(view->shownLink(), "Roadmap");

  // Enter and leave both arrive before settle(), and still one show and one hide are expected: a
  // quick leave does not cancel the tip request.
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QCoreApplication::sendEvent(view->linkText(), &enter);
  EXPECT_TRUE(view->isHovering());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(view->linkText(), &leave);
  settle();
  ASSERT_EQ(host.sentMessages("show_tooltip").size(), 1u);
  EXPECT_NE(host.sentMessages("show_tooltip")[0].params->find(R"("tips":"Roadmap")"), std::string::npos);
  EXPECT_EQ(host.sentMessages("hide_tooltip").size(), 1u);
  EXPECT_FALSE(view->isHovering());

  host.clearSent();
  QTest::mouseClick(view->sendButton(), Qt::LeftButton);
  // The second click finds the link already sent and must neither send nor report.
  QTest::mouseClick(view->sendButton(), Qt::LeftButton);
  settle();
  const auto sends = host.sentMessages("web_context_send_url");
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0].msgType, "front_msg_type_custom");
  EXPECT_EQ(sends[0].params, R"({"type":"url","content":{"url":"https://example.com/page"}})");
  // Chat type 4 is reported as 3; the second Send reports nothing.
  EXPECT_EQ(reports(), std::vector<std::string>{
                           R"(16001.1.9 click {"url":"https://example.com/page","button":"1","chattype":"3","source":"browser","appname":"docs"})"});

  host.clearSent();
  QTest::mouseClick(view->closeButton(), Qt::LeftButton);
  settle();
  ASSERT_EQ(host.sentMessages("web_context_close_click").size(), 1u);
  EXPECT_EQ(host.sentMessages("web_context_close_click")[0].params, "{}");
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_NE(reports()[0].find(R"("button":"2")"), std::string::npos);
}

TEST_F(WebContextTest, AHoverOverALinkWithoutANameAsksNoTip) {
  // An empty list is a valid answer that names nothing, so there is no name to use as a tip.
  // Hovering is tracked all the same, and leaving asks for a hide although no tip was shown.
  host.answerHostEvent("identify_words_by_url", channels::EncodableValue("[]"));
  ZelkWebContextView* view = open(urlData("1"));
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QCoreApplication::sendEvent(view->linkText(), &enter);
  EXPECT_TRUE(view->isHovering());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(view->linkText(), &leave);
  settle();
  EXPECT_TRUE(host.sentMessages("show_tooltip").empty());
  EXPECT_EQ(host.sentMessages("hide_tooltip").size(), 1u);
}

TEST_F(WebContextTest, ACardIsPushedThenClosedOrToastedAndSentAgain) {
  ZelkWebContextView* view = open(cardData());
  EXPECT_EQ(view->shownLink(), "Expense approval");  // the process title stands in for the title
  EXPECT_EQ(view->webContextModel().type(), WebContextType::card);

  // A failure toasts and leaves the panel to try again.
  server.route(ZelkWebContextModule::kPath, [](std::shared_ptr<service::HttpExchange> ex) {
    ex->respondJson(500, R"({"code":500})");
  });
  host.clearSent();
  view->webContextModel().send(view->webContextModel().link().url);
  // The 500 comes back over HTTP, so this waits for the toast and does not rely on settle().
  ASSERT_TRUE(until([&] { return !host.sentMessages("show_native_toast").empty(); }));
  EXPECT_NE(host.sentMessages("show_native_toast")[0].params->find("Sending failed. Please try again later."),
            std::string::npos);
  // A failure ends the sending state and leaves the panel open, so the second send below can go
  // through on the same view.
  EXPECT_FALSE(view->webContextModel().sending());
  EXPECT_TRUE(host.sentMessages("web_context_close_click").empty());

  // The scripted service takes it: the panel closes without a close report.
  service::ImWebRoutes service(server);
  host.clearSent();
  // send() reports the click itself, which is why a report appears below without any press on the
  // button.
  view->webContextModel().send(view->webContextModel().link().url);
  ASSERT_TRUE(until([&] { return !host.sentMessages("web_context_close_click").empty(); }));
  ASSERT_EQ(service.pushedCards().size(), 1u);
  // agentId becomes app_id, and receive_user_id comes from the top level of the route data, while
  // context is the card's inner object. For send_user_id just its presence is checked.
  const Json body = Json::parse(service.pushedCards()[0]);
  EXPECT_EQ(body["app_id"], "agent-9");
  EXPECT_EQ(body["extract_data"]["receive_user_id"], "u-42");
  EXPECT_EQ(body["extract_data"]["context"], (Json{{"form", 7}}));
  EXPECT_TRUE(body["extract_data"].contains("send_user_id"));
  const auto sent = reports();
  ASSERT_EQ(sent.size(), 1u);  // the Send click only
  EXPECT_NE(sent[0].find(R"("button":"1")"), std::string::npos);
}

TEST_F(WebContextTest, TheRoutedPanelTakesThePointerThroughItsWindow) {
  ZelkWebContextView::registerPage();
  auto* navigator = new nav::Navigator(nav::NavigatorKey(), &DesktopSovikRouter::generateRoute, root.get());
  navigator->resize(root->size());
  root->show();
  host.clearSent();
  const std::string data = QByteArray::fromStdString(urlData("4", "Roadmap").dump()).toBase64().toStdString();
  ASSERT_TRUE(navigator->pushNamed("QeOpenWebContextView?data=" + data));
  settle();
  // The builder is static state of the router, so it is taken out again once the page is built;
  // otherwise it would outlive this test.
  DesktopSovikRouter::setPageBuilder("ZelkWebContextView", nullptr);
  auto* view = dynamic_cast<ZelkWebContextView*>(navigator->topRoute()->view());
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(view->shownLink(), "Roadmap");

  // Events go in through the view's window here, so the place of the pointer decides which widget
  // gets them, unlike the events sent straight to linkText() in the tests above.
  window_events::Pointer pointer(*view);
  QWidget& link = *view->linkText();
  QWidget& send = *view->sendButton();
  QWidget& close = *view->closeButton();
  // The pointer over the link text underlines it and asks for the tip at the
  // text's place in the window; leaving hides it.
  host.clearSent();
  pointer.move(link, {4, 4});
  EXPECT_TRUE(view->isHovering());
  pointer.move(*view, {view->width() - 2.0, view->height() - 2.0});
  EXPECT_FALSE(view->isHovering());
  settle();
  ASSERT_EQ(host.sentMessages("show_tooltip").size(), 1u);
  const QPointF corner = link.mapTo(link.window(), QPointF(0, 0));
  EXPECT_EQ(Json::parse(*host.sentMessages("show_tooltip")[0].params),
            (Json{{"tips", "Roadmap"},
                  {"rect", {{"left", corner.x()}, {"top", corner.y()}, {"width", double(link.width())},
                            {"height", double(link.height())}}}}));
  EXPECT_FALSE(host.sentMessages("show_tooltip")[0].msgType.has_value());
  ASSERT_EQ(host.sentMessages("hide_tooltip").size(), 1u);
  EXPECT_FALSE(host.sentMessages("hide_tooltip")[0].params.has_value());

  // Presses and releases that do not both fall on one control do nothing.
  host.clearSent();
  // Five pairs: link to empty space and back, Send to link, link to Send, close to Send. A press
  // alone must not act, nor a release alone.
  pointer.press(link, {4, 4});
  pointer.release(*view, {view->width() - 2.0, view->height() - 2.0});
  pointer.press(*view, {view->width() - 2.0, view->height() - 2.0});
  pointer.release(link, {4, 4});
  pointer.press(send);
  pointer.release(link, {4, 4});
  pointer.press(link, {4, 4});
  pointer.release(send);
  pointer.press(close);
  pointer.release(send);
  settle();
  EXPECT_TRUE(reports().empty());
  EXPECT_TRUE(host.sentMessages("open_url").empty());
  EXPECT_TRUE(host.sentMessages("web_context_send_url").empty());
  EXPECT_TRUE(host.sentMessages("web_context_close_click").empty());
  // The buttons show their hover pictures under the pointer.
  auto picture = [](QWidget& button) {
    return static_cast<_HoverImageButtonState&>(button)._getImageUrl().section('/', -1).toStdString();
  };
  EXPECT_EQ(picture(close), "web_context_close_n.svg");
  pointer.move(close);
  EXPECT_EQ(picture(close), "web_context_close_h.svg");
  EXPECT_EQ(picture(send), "web_context_send_n.svg");
  // Nor do keys, with the pointer resting on Send.
  pointer.move(send);
  EXPECT_EQ(picture(send), "web_context_send_h.svg");
  EXPECT_EQ(picture(close), "web_context_close_n.svg");
  // Return, Space and Escape are keys that buttons and dialogs often act on; here they must do
  // nothing.
  window_events::keyClick(*view, Qt::Key_Return);
  window_events::keyClick(*view, Qt::Key_Space);
  window_events::keyClick(*view, Qt::Key_Escape);
  settle();
  EXPECT_TRUE(reports().empty());
  EXPECT_TRUE(host.sentMessages("web_context_send_url").empty());
  EXPECT_TRUE(host.sentMessages("web_context_close_click").empty());

  // A click on the link opens it; Send sends it once; close closes the panel.
  pointer.click(link, {4, 4});
  settle();
  ASSERT_EQ(host.sentMessages("open_url").size(), 1u);
  EXPECT_EQ(Json::parse(*host.sentMessages("open_url")[0].params).value("url", ""), "https://example.com/page");
  pointer.click(send);
  pointer.click(send);
  pointer.click(close);
  settle();
  EXPECT_EQ(host.sentMessages("web_context_send_url").size(), 1u);
  EXPECT_EQ(host.sentMessages("web_context_close_click").size(), 1u);
  std::vector<std::string> buttons;
  // Keeps the id before the first space and the 12 characters from "button": to the closing quote
  // of its value. Button 3 is the link, 1 is Send and 2 is close, in the order of the clicks.
  for (const std::string& r : reports()) buttons.push_back(r.substr(0, r.find(' ')) + r.substr(r.find("\"button\":"), 12));
  EXPECT_EQ(buttons, (std::vector<std::string>{R"(16001.1.9"button":"3")", R"(16001.1.9"button":"1")",
                                               R"(16001.1.9"button":"2")"}));
}

TEST_F(WebContextTest, TheLinkIconIsTheFetchedPictureOrTheGlobeWhenItCannotBeFetched) {
  QImage red(84, 84, QImage::Format_ARGB32);
  red.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  red.save(&buffer, "PNG");
  std::vector<std::string> asked;
  // The icon is given as page.png but asked for as page_42_42.png: the size goes in before the
  // extension.
  server.route("/icons/page_42_42.png", [&](std::shared_ptr<service::HttpExchange> ex) {
    asked.push_back("page");
    ex->respond(200, png.toStdString(), {{"Content-Type", "image/png"}});
  });
  server.route("/icons/gone_42_42.png", [&](std::shared_ptr<service::HttpExchange> ex) {
    asked.push_back("gone");
    ex->respond(404, "");
  });
  // The drawn box of the pixels left of the link text that match.
  auto drawn = [](ZelkWebContextView& view, auto match) {
    // Scans the rows of the link text, from the left edge of the view to the start of the text,
    // and joins the matching pixels into one box. The box stays empty when nothing matches.
    const QImage picture = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QWidget* link = view.linkText();
    const QPoint at = link->mapTo(&view, QPoint(0, 0));
    QRect box;
    for (int y = at.y(); y < at.y() + link->height(); ++y)
      for (int x = 0; x < at.x(); ++x)
        if (match(QColor(picture.pixel(x, y)))) box |= QRect(x, y, 1, 1);
    return box;
  };
  // Wide margins, since scaling and smoothing shift colours at the edges. Red is the served
  // picture, blue the globe.
  auto isRed = [](QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; };
  auto isBlue = [](QColor c) { return c.blue() > 200 && c.red() < 160 && c.green() < 190; };
  const std::pair<std::string, bool> cases[] = {{"page", true}, {"gone", false}};
  for (const auto& [name, isServed] : cases) {
    // A copy, because in C++17 a lambda cannot capture a structured binding.
    const bool served = isServed;
    SCOPED_TRACE(name);
    Json data = urlData("1", "Roadmap");
    data["context"]["content"]["icon"] = server.baseUrl() + "/icons/" + name + ".png";
    auto* view = new ZelkWebContextView(data, root.get());
    view->resize(ZelkWebContextView::kWidth, 79);
    view->show();
    root->show();
    ASSERT_TRUE(until([&] { return !drawn(*view, served ? isRed : isBlue).isEmpty(); }));
    const QRect box = drawn(*view, served ? isRed : isBlue);
    // The icon may fill 12 pixels and not more; a width down to 10 is accepted because blended
    // edge pixels can miss the colour test.
    EXPECT_LE(box.width(), 12);
    EXPECT_LE(box.height(), 12);
    EXPECT_GE(box.width(), 10);
    delete view;
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"page", "gone"}));
}

TEST_F(WebContextTest, ACardShowsItsTitleOrElseItsProcessTitle) {
  // A null title counts as missing and falls back to the process title; an empty string counts as
  // given and is kept.
  const std::pair<Json, std::string> cases[] = {
      {Json{{"title", "Trip"}, {"processTitle", "Expense"}}, "Trip"},
      {Json{{"processTitle", "Expense"}}, "Expense"},
      {Json{{"title", nullptr}, {"processTitle", "Expense"}}, "Expense"},
      {Json{{"title", ""}, {"processTitle", "Expense"}}, ""},
  };
  for (const auto& [content, name] : cases) {
    SCOPED_TRACE(content.dump());
    Json given = content;
    given["pcUrl"] = "https://app.example.com/card/7";
    auto module =
        ZelkWebContextModule::fromRouteData(Json{{"context", {{"type", "card"}, {"content", given}}}});
    EXPECT_EQ(module->link().name.value_or(""), name);
    EXPECT_EQ(module->link().url, "https://app.example.com/card/7");
    EXPECT_FALSE(module->link().icon.has_value());
  }
}

TEST_F(WebContextTest, WithoutAUsableContextSendOnlyReports) {
  // No context, an unknown type, and a context that is a string: each gives type none without an
  // error.
  for (const Json& data : {Json::object(), Json{{"context", {{"type", "pdf"}}}}, Json{{"context", "x"}}}) {
    auto module = ZelkWebContextModule::fromRouteData(data);
    EXPECT_EQ(module->type(), WebContextType::none);
    EXPECT_EQ(toString(module->type()), "WebContextType.none");
    host.clearSent();
    // As with a link, the second send is not reported, so two calls leave one report.
    module->send("");
    module->send("");
    settle();
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_TRUE(host.sentMessages("web_context_send_url").empty());
  }
}

}  // namespace
