#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <QByteArray>
#include <QFile>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include "app/devices/utils.h"
#include "app/im/cards/card_app_sources.h"
#include "app/im/cards/card_events.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/panels/robot_ceiling_dash_board.h"
#include "app/im/panels/tests/im_panels_fixture.h"
#include "app/im/panels/zelk_chat_ceiling_aes_util.h"
#include "app/im/panels/zelk_chat_ceiling_panel.h"
#include "app/im/panels/zelk_chat_ceiling_panel_view_module.h"
#include "app/shell/controls/image_source.h"
#include "app/services/api2_host.h"
#include "app/services/front_events.h"
#include "app/services/host_api/host_api_codec.h"
#include "app/services/testing/scripted_traffic.h"
#include "app/services/user_manager.h"
#include "platform/engine/testing/window_events.h"
#include "platform/service/link_recognition_service.h"

namespace {

using im_testing::Json;
using State = ZelkChatCeilingPanelItemState;

// 16 bytes 00..0f as unpadded Base64 (22 characters).
constexpr char kKey[] = "AAECAwQFBgcICQoLDA0ODw";

std::string decryptUrlSafe(const std::string& cipherText, const std::string& keyBytes) {
  const QByteArray data =
      QByteArray::fromBase64(QByteArray::fromStdString(cipherText), QByteArray::Base64UrlEncoding);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr,
                     reinterpret_cast<const unsigned char*>(keyBytes.data()), nullptr);
  std::string out(data.size() + 16, '\0');
  int n = 0, tail = 0;
  EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                    reinterpret_cast<const unsigned char*>(data.data()), data.size());
  EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &tail);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(n + tail);
  return out;
}

TEST(ZelkChatCeilingAesUtilTest, KeysGiveTheirBytesLessOneForEveryUnderscore) {
  EXPECT_EQ(ZelkChatCeilingAesUtil::padBase64("abcdef"), "abcdef__");
  EXPECT_EQ(ZelkChatCeilingAesUtil::padBase64("abcd"), "abcd");
  const std::string plain = ZelkChatCeilingAesUtil::getCipher(kKey);
  ASSERT_EQ(plain.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<unsigned char>(plain[i]), i);
  // Every "_" of the padded key takes a byte off, the key's own too: 22
  // characters holding one give 15 bytes, which set up no cipher.
  EXPECT_THROW(ZelkChatCeilingAesUtil::getCipher("AAECAwQFBgcICQoLDA0O_w"), CeilingPanelKeyError);
  // 30 characters holding one: 24 bytes less 2 added and 1 own, 21.
  EXPECT_THROW(ZelkChatCeilingAesUtil::getCipher(std::string(29, 'A') + "_"), CeilingPanelKeyError);
  // 32 characters with one of their own and none added: 23; with the
  // standard "/" in its place, 24.
  EXPECT_THROW(ZelkChatCeilingAesUtil::getCipher(std::string(31, 'A') + "_"), CeilingPanelKeyError);
  EXPECT_EQ(ZelkChatCeilingAesUtil::getCipher(std::string(31, 'A') + "/").size(), 24u);
  EXPECT_THROW(ZelkChatCeilingPanelItemModel("g", "2", "AAECAwQFBgcICQoLDA0O_w", "https://a"),
               CeilingPanelKeyError);
  // The URL-safe "-" reads as the standard "+".
  EXPECT_EQ(ZelkChatCeilingAesUtil::getCipher("-AECAwQFBgcICQoLDA0ODw"),
            QByteArray::fromBase64("+AECAwQFBgcICQoLDA0ODw==").toStdString());
  // 24 and 32 bytes; other lengths and other characters fail.
  EXPECT_EQ(ZelkChatCeilingAesUtil::getCipher(std::string(32, 'A')).size(), 24u);
  EXPECT_EQ(ZelkChatCeilingAesUtil::getCipher(std::string(43, 'A')).size(), 32u);
  for (const std::string bad :
       {std::string(20, 'A'), std::string(), std::string("AAECAwQFBgcICQoLDA0O*w")})
    EXPECT_THROW(ZelkChatCeilingAesUtil::getCipher(bad), CeilingPanelKeyError) << bad;

  // A published AES-128 vector (FIPS-197 C.1): one block, then a padding block.
  const std::string cipher = ZelkChatCeilingAesUtil::encrypt(
      QByteArray::fromHex("00112233445566778899aabbccddeeff").toStdString(), kKey);
  const QByteArray raw =
      QByteArray::fromBase64(QByteArray::fromStdString(cipher), QByteArray::Base64UrlEncoding);
  EXPECT_EQ(raw.left(16).toHex(), "69c4e0d86a7b0430d8cdb78070b4c55a");
  EXPECT_EQ(raw.size(), 32);
  EXPECT_EQ(decryptUrlSafe(ZelkChatCeilingAesUtil::encrypt("{\"a\":1}", kKey), plain), "{\"a\":1}");
}

TEST(ZelkChatCeilingItemTest, TheSceneParameterJoinsTheLinksQuery) {
  EXPECT_EQ(withSceneParameter("https://a.example/p", "x=="),
            "https://a.example/p?msg_json=x%3D%3D");
  EXPECT_EQ(withSceneParameter("https://a.example/p?b=1&msg_json=old&c=a+b#top", "n"),
            "https://a.example/p?b=1&msg_json=n&c=a+b#top");
  EXPECT_EQ(withSceneParameter("https://a.example/p?q=%E4%BD%A0", "n"),
            "https://a.example/p?q=%E4%BD%A0&msg_json=n");
  ZelkChatCeilingPanelItemModel item("g1", "2", kKey, "https://a.example/p?b=1");
  const std::string prefix = "https://a.example/p?b=1&msg_json=";
  ASSERT_EQ(item.url.rfind(prefix, 0), 0u);
  std::string cipher = item.url.substr(prefix.size());
  cipher = QByteArray::fromPercentEncoding(QByteArray::fromStdString(cipher)).toStdString();
  EXPECT_EQ(decryptUrlSafe(cipher, ZelkChatCeilingAesUtil::getCipher(kKey)),
            R"({"scene":"group_ceiling_card","chat_id":"g1","chat_type":"2"})");
  EXPECT_EQ(item.state, State::init);
  EXPECT_THROW(ZelkChatCeilingPanelItemModel("g", "2", "short", "https://a"), CeilingPanelKeyError);
}

TEST(LinkRecognitionCommandTest, TheCommandCarriesItsHeadsAndAWellFormedBody) {
  auto command = BaseWrapperCommand::create<SetRobotCeilingDashboardCommand>(
      "0", "g1", "2", std::vector<std::string>{"https://a.example/?x=1&y=\"<q>\""});
  EXPECT_EQ(command->key(), "msg:link_recognition");
  EXPECT_EQ(command->version, "1.0");
  EXPECT_EQ(command->timeoutInMillis, 5000);
  ASSERT_TRUE(command->commandHead);
  std::vector<std::string> heads;
  for (const auto& [k, v] : *command->commandHead) heads.push_back(k + "=" + v);
  EXPECT_EQ(heads, (std::vector<std::string>{"chat_id=g1", "chat_type=2", "uid=0"}));
  EXPECT_EQ(*command->commandBody,
            "<link_recognition_set><link s_basemsgid=\"0\" s_msgid2=\"0\" "
            "url=\"https://a.example/?x=1&amp;y=&quot;&lt;q&gt;&quot;\"/></link_recognition_set>");
  EXPECT_EQ(RobotCeilingDashBoardModel({"g", "2", {"u"}}).toJsonMap(),
            (Json{{"chat_id", "g"}, {"chat_type", "2"}, {"url_list", {"u"}}}));

  // The service's answer reads back to the link and its card.
  service::TcpCommand sent;
  sent.body = *command->commandBody;
  const auto [code, body] = service::answerLinkRecognition(sent);
  EXPECT_EQ(code, 200);
  const RecognisedLink link = RecognisedLink::fromBody(body);
  EXPECT_EQ(link.sceneId, "https://a.example/?x=1&y=\"<q>\"");
  EXPECT_EQ(link.cardId, service::linkCardId(link.sceneId));
  EXPECT_NE(link.dynamicCardXml.find("<dynamic_card"), std::string::npos);
  EXPECT_EQ(service::answerLinkRecognition(service::TcpCommand{}).first,
            service::kLinkRecognitionError);
  EXPECT_THROW(RecognisedLink::fromBody("<a"), LinkRecognitionFormatError);
  EXPECT_EQ(RecognisedLink::fromBody("<link_recognition_set/>").dynamicCardXml, "null");
}

}  // namespace

namespace {

using channels::EncodableList;
using channels::EncodableValue;

class ChatCeilingPanelModelTest : public im_testing::IMPanelsTest {
 protected:
  ChatCeilingPanelModelTest() {
    User me;
    me.imid = 10001;
    UserManager::instance().current = me;
    host.answerHostEvent("chat_ceiling_panel_card_exist", [this](const Front2NAMessage&) {
      return EncodableValue(cardExistAnswer);
    });
    host.answerHostEvent("chat_ceiling_panel_set_cards", EncodableValue());
    host.answerHostEvent("chat_ceiling_panel_load_cards", EncodableValue());
    host.answerHostEvent("chat_ceiling_frame_changed", EncodableValue());
    host.answerHostEvent("chat_ceiling_panel_fold", EncodableValue());
    host.answerAsync(kApi2HostSendCommand, [this](const EncodableValue& message, auto reply) {
      const auto* list = message.getIf<EncodableList>();
      const BaseCommand* command =
          list && !list->empty() ? host_api::unwrap<BaseCommand>((*list)[0]) : nullptr;
      reply(EncodableList{EncodableValue()});
      if (!command) return;
      const service::TcpCommand tcp = app_testing::toTcpCommand(*command);
      commands.push_back(tcp);
      if (!answerCommands) return;
      auto [code, body] = service::answerLinkRecognition(tcp);
      service::TcpPacket packet;
      packet.seq = tcp.seq;
      packet.superCommand = tcp.superCommand;
      packet.command = tcp.command;
      packet.code = failWith ? failWith : code;
      packet.body = failWith ? "" : body;
      const BaseResponse response = app_testing::toBaseResponse(packet);
      engine::post([this, response] { host.onTCPResponse(response); });
    });
  }

  std::unique_ptr<ZelkChatCeilingPanelViewModule> open(std::vector<std::string> links,
                                                       int limit = 10, bool folded = false) {
    auto model = std::make_unique<ZelkChatCeilingPanelViewModule>(folded, "g1", "2", kKey, limit,
                                                                  108, 284, links);
    settle();
    return model;
  }
  // A page of five links in a window narrower than its strip.
  ZelkChatCeilingPanel* openFiveCards() {
    installCardAppSources(AppRuntime::api2FrontImpl());
    std::vector<std::string> links;
    for (int i = 1; i <= 5; ++i) links.push_back("https://a.example/" + std::to_string(i));
    auto* page = new ZelkChatCeilingPanel(
        Json{{"chat_id", "g1"}, {"chat_type", "2"}, {"aes_key", kKey}, {"url_list", links}},
        root.get());
    page->resize(700, 130);
    root->show();
    return page;
  }
  std::vector<Json> sent(const std::string& event) const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages(event)) out.push_back(Json::parse(*m.params));
    return out;
  }
  // The card content the host sends for a card.
  void content(const std::string& cardId, Json dynamicContent = Json::object()) {
    Json card{{"msg_unique_key", cardId},
              {"business_data", {{"card_id", cardId}}},
              {"dynamic_content", dynamicContent}};
    AppRuntime::api2FrontImpl().dynamicCardReceiver->onReceiveMsg(
        NA2FrontMessage{"dc_content_changed", Utils::base64Encode(card.dump())});
    settle();
  }

  std::string cardExistAnswer = R"({"card_ids":{}})";
  bool answerCommands = true;
  int64_t failWith = 0;
  std::vector<service::TcpCommand> commands;
};

TEST_F(ChatCeilingPanelModelTest, LinksAreRecognisedAndTheirCardsArriveAndShow) {
  installCardAppSources(AppRuntime::api2FrontImpl());
  auto model = open({"https://a.example/1", "https://a.example/2", "https://a.example/3"}, 2);
  ASSERT_EQ(model->items().size(), 2u);
  // Nothing shown yet: 5 by 5; the host was asked for both links.
  EXPECT_EQ(sent("chat_ceiling_frame_changed").front(),
            (Json{{"contentWidth", 5.0}, {"contentHeight", 5.0}}));
  ASSERT_EQ(sent("chat_ceiling_panel_card_exist").size(), 1u);
  EXPECT_EQ(sent("chat_ceiling_panel_card_exist")[0]["scene_ids"].size(), 2u);
  // The card-load request goes out even with no known card.
  EXPECT_EQ(sent("chat_ceiling_panel_load_cards").front(), (Json{{"scene_ids", Json::array()}}));
  // One recognition per link; each answer sets the card and loads it.
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].key(), "msg:link_recognition");
  for (const auto& item : model->items()) {
    EXPECT_EQ(item->state, State::dataLoaded);
    EXPECT_EQ(item->cardId, service::linkCardId(item->url));
  }
  const auto setCards = sent("chat_ceiling_panel_set_cards");
  ASSERT_EQ(setCards.size(), 2u);
  EXPECT_EQ(setCards[0]["cards"][0]["personal_content"], "");
  EXPECT_EQ(sent("chat_ceiling_panel_load_cards").size(), 3u);

  const std::string first = *model->items()[0]->cardId;
  content(first);
  EXPECT_EQ(model->items()[0]->state, State::loading);
  EXPECT_EQ(sent("chat_ceiling_frame_changed").back(),
            (Json{{"contentWidth", 2 * 284 + 20.0}, {"contentHeight", 113.0}}));

  // A marker one level down hides; two levels down it does not.
  content(first, Json{{"a", {{"b", R"(<text id="ceilingPanelHide" c="0"/>)"}}}});
  EXPECT_EQ(model->items()[0]->state, State::hide);
  content(first, Json{{"a", {{"b", {{"c", R"(<text id="ceilingPanelHide" c="0"/>)"}}}}}});
  EXPECT_EQ(model->items()[0]->state, State::loading);

  // Folding reports the folded size and tells the host.
  model->foldPanel();
  settle();
  EXPECT_EQ(sent("chat_ceiling_frame_changed").back(),
            (Json{{"contentWidth", 60.0}, {"contentHeight", 22.0}}));
  EXPECT_EQ(sent("chat_ceiling_panel_fold").back(), (Json{{"gid", "g1"}, {"fold", "1"}}));
  // A fold notice for another chat changes nothing; for this one it unfolds.
  Api2FrontImpl::getEventBus().fire(GroupRobotPanelFoldNotifyEvent{"0", "other"});
  settle();
  EXPECT_TRUE(model->folded());
  Api2FrontImpl::getEventBus().fire(GroupRobotPanelFoldNotifyEvent{"0", "g1"});
  settle();
  EXPECT_FALSE(model->folded());
}

// The request as it leaves for the host: the current user's id in its heads,
// the notify key registered, the service's code passed on and every failure
// turned into the code 99999 with nothing else filled in.
TEST_F(ChatCeilingPanelModelTest, ARecognitionRequestCarriesTheUserAndNeverFails) {
  std::vector<BaseCommand> records;
  host.answerAsync(kApi2HostSendCommand, [&](const EncodableValue& message, auto reply) {
    const auto* list = message.getIf<EncodableList>();
    const BaseCommand* command =
        list && !list->empty() ? host_api::unwrap<BaseCommand>((*list)[0]) : nullptr;
    reply(EncodableList{EncodableValue()});
    if (!command) return;
    records.push_back(*command);
    if (!answerCommands) return;
    service::TcpPacket packet;
    packet.seq = command->seq.value_or(0);
    packet.superCommand = "msg";
    packet.command = "link_recognition";
    packet.code = failWith;
    const BaseResponse response = app_testing::toBaseResponse(packet);
    engine::post([this, response] { host.onTCPResponse(response); });
  });
  auto send = [&] {
    auto reply = std::make_shared<std::optional<BaseResponse>>();
    engine::detach([](std::shared_ptr<std::optional<BaseResponse>> out) -> QCoro::Task<void> {
      RobotCeilingDashBoardModule module;
      *out = co_await module.sendRobotCeilingDashBoardRequestAction(
          RobotCeilingDashBoardModel({"g7", "2", {"https://a.example/x"}}));
    }(reply));
    settle();
    return reply;
  };

  host.clearSent();
  failWith = 500;
  auto served = send();
  ASSERT_TRUE(served->has_value());
  EXPECT_EQ((*served)->code, 500) << "the service's code comes back as it is";
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].delayInMillis, 0);
  EXPECT_EQ(records[0].timeoutInMillis, 5000);
  std::vector<std::string> heads;
  for (const auto& [k, v] : *records[0].commandHead) heads.push_back(k + "=" + v);
  EXPECT_EQ(heads, (std::vector<std::string>{"chat_id=g7", "chat_type=2", "uid=10001"}));
  EXPECT_EQ(host.registeredKeys(),
            (std::vector<std::vector<std::string>>{{"msg:link_recognition"}}));

  // No answer in time: a reply of code 99999 and nothing else.
  answerCommands = false;
  auto late = send();
  EXPECT_FALSE(late->has_value());
  clock.advance(4999);
  settle();
  EXPECT_FALSE(late->has_value());
  clock.advance(1);
  settle();
  ASSERT_TRUE(late->has_value());
  BaseResponse failed;
  failed.code = 99999;
  EXPECT_EQ(**late, failed);
  EXPECT_EQ(records.size(), 2u) << "no retry after the time-out";
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(ChatCeilingPanelModelTest, UpdatesRestartOnlyWhenTheLinksChangeAndReloadsAlways) {
  cardExistAnswer = R"({"card_ids":{}})";
  auto model = open({"https://a.example/1", "https://a.example/2"});
  const size_t asked = sent("chat_ceiling_panel_card_exist").size();
  Api2FrontImpl::getEventBus().fire(
      GroupRobotPanelFoldUpdateEvent{{"https://a.example/1", "https://a.example/2"}});
  settle();
  EXPECT_EQ(sent("chat_ceiling_panel_card_exist").size(), asked);
  Api2FrontImpl::getEventBus().fire(
      GroupRobotPanelFoldUpdateEvent{{"https://a.example/2", "https://a.example/1"}});
  settle();
  EXPECT_EQ(sent("chat_ceiling_panel_card_exist").size(), asked + 1);

  DynamicEngineLogic::getInstance().appearTimes["card"] = 3;
  Api2FrontImpl::getEventBus().fire(
      GroupRobotPanelReloadNotifyEvent{"g2", "1", "1", {"https://b.example/x"}});
  settle();
  EXPECT_EQ(model->chatId(), "g2");
  EXPECT_TRUE(model->folded());
  ASSERT_EQ(model->items().size(), 1u);
  EXPECT_TRUE(DynamicEngineLogic::getInstance().appearTimes.empty());
  EXPECT_EQ(sent("chat_ceiling_panel_card_exist").size(), asked + 2);
}

// A refresh cuts only the task it finds remembered: the first step of a chain
// is not remembered until it has run, so an update while the host has not yet
// answered which cards it knows leaves the first chain running to its end.
TEST_F(ChatCeilingPanelModelTest, ARefreshCutsOnlyTheRememberedTask) {
  // The host lists other links before it answers the first question.
  bool first = true;
  host.answerHostEvent("chat_ceiling_panel_card_exist", [&](const Front2NAMessage&) {
    if (first)
      Api2FrontImpl::getEventBus().fire(GroupRobotPanelFoldUpdateEvent{{"https://a.example/2"}});
    first = false;
    return EncodableValue(cardExistAnswer);
  });
  ZelkChatCeilingPanelViewModule model(false, "g1", "2", kKey, 10, 108, 284,
                                       {"https://a.example/1"});
  EXPECT_EQ(model.currentTask(), nullptr);
  settle();
  EXPECT_EQ(sent("chat_ceiling_panel_card_exist").size(), 2u);
  // Both chains load and recognise: the new link is asked for twice.
  EXPECT_EQ(sent("chat_ceiling_panel_load_cards").size(), 2u + 2u);
  EXPECT_EQ(commands.size(), 2u);

  // Once a chain has gone on, a refresh cuts it after the step it is in.
  commands.clear();
  host.clearSent();
  answerCommands = false;
  Api2FrontImpl::getEventBus().fire(GroupRobotPanelFoldUpdateEvent{{"https://a.example/3"}});
  settle();
  ASSERT_NE(model.currentTask(), nullptr);
  EXPECT_EQ(commands.size(), 1u);
}

// A recognised link's card goes to the host first; the chain goes on while
// the host takes it, and the card is loaded once the host has it.
TEST_F(ChatCeilingPanelModelTest, ARecognisedCardIsSetBeforeTheChainGoesOn) {
  auto model = open({"https://a.example/1"});
  int setAt = -1, nextAt = -1, loadAt = -1, i = 0;
  for (const auto& m : host.sentMessages()) {
    if (m.event == "chat_ceiling_panel_set_cards") setAt = i;
    if (m.event == "chat_ceiling_panel_load_cards") loadAt = i;
    if (m.event == "log_event" &&
        Json::parse(*m.params)["msg"].get<std::string>().find("nextTask: null") != std::string::npos)
      nextAt = i;
    ++i;
  }
  ASSERT_GE(setAt, 0);
  EXPECT_LT(setAt, nextAt);
  EXPECT_LT(nextAt, loadAt);
}

// The panel's host events as the host sends them.
TEST_F(ChatCeilingPanelModelTest, TheHostsEventsReachThePanel) {
  installCardAppSources(AppRuntime::api2FrontImpl());
  auto model = open({"https://a.example/1"});
  receive("chat_ceiling_panel_update", Json{{"url", {"https://a.example/2", "https://a.example/3"}}});
  ASSERT_EQ(model->items().size(), 2u);
  const std::string cardId = *model->items()[1]->cardId;
  const Json card{{"msg_unique_key", cardId},
                  {"business_data", {{"card_id", cardId}}},
                  {"dynamic_content", Json::object()}};
  receiveText("dc_content_changed", Utils::base64Encode(card.dump()));
  EXPECT_EQ(model->items()[1]->state, State::loading);
  EXPECT_EQ(sent("chat_ceiling_frame_changed").back(),
            (Json{{"contentWidth", 2 * 284 + 20.0}, {"contentHeight", 113.0}}));
  receive("chat_ceiling_panel_fold_notify", Json{{"fold", "1"}, {"gid", "g1"}});
  EXPECT_TRUE(model->folded());
  EXPECT_EQ(sent("chat_ceiling_frame_changed").back(),
            (Json{{"contentWidth", 60.0}, {"contentHeight", 22.0}}));
  receive("chat_ceiling_reload", Json{{"url_list", {"https://b.example/1"}}, {"fold", 0}});
  EXPECT_EQ(model->chatId(), "defaultChatId");
  EXPECT_EQ(model->chatType(), "defaultChatType");
  EXPECT_FALSE(model->folded());
  ASSERT_EQ(model->items().size(), 1u);
  EXPECT_EQ(model->items()[0]->url.rfind("https://b.example/1?msg_json=", 0), 0u);
  EXPECT_TRUE(uncaught.empty());
}

// The host's answer on which cards it knows is logged whatever it is.
TEST_F(ChatCeilingPanelModelTest, TheKnownCardsAnswerIsLoggedAlsoWhenItIsNoText) {
  host.answerHostEvent("chat_ceiling_panel_card_exist", EncodableValue());
  auto model = open({"https://a.example/1"});
  std::vector<std::string> lines;
  for (const auto& m : host.sentMessages("log_event")) {
    const std::string line = Json::parse(*m.params)["msg"];
    if (line.find("panelCardExist response:") != std::string::npos) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("panelCardExist response:null"), std::string::npos) << lines[0];
  // No card ids: the link went to the service.
  EXPECT_EQ(commands.size(), 1u);
}

TEST_F(ChatCeilingPanelModelTest, TheHostsCardsAreTakenAndFailedRecognitionsStayForLater) {
  failWith = 500;
  std::string known;
  {
    ZelkChatCeilingPanelItemModel probe("g1", "2", kKey, "https://a.example/known");
    known = probe.url;
  }
  cardExistAnswer =
      Json{{"card_ids", {{known, "c-known"}, {"https://gone.example", "c-gone"}}}}.dump();
  auto model = open({"https://a.example/known", "https://a.example/new"});
  EXPECT_EQ(model->items()[0]->cardId, "c-known");
  EXPECT_EQ(model->items()[0]->state, State::dataLoaded);
  EXPECT_EQ(sent("chat_ceiling_panel_load_cards").front(), (Json{{"scene_ids", {known}}}));
  // Only the unknown link went to the service, and its failure leaves it as it was.
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(model->items()[1]->state, State::init);
  EXPECT_TRUE(sent("chat_ceiling_panel_set_cards").empty());

  // No answer in time: the request gives the code 99999 and the item waits.
  failWith = 0;
  answerCommands = false;
  Api2FrontImpl::getEventBus().fire(
      GroupRobotPanelReloadNotifyEvent{"g1", "2", "0", {"https://a.example/late"}});
  settle();
  clock.advance(5000);
  settle();
  EXPECT_EQ(model->items()[0]->state, State::init);
  // A limit of 0 makes no items, and the panel is 5 by 5.
  auto none = open({"https://a.example/1"}, 0);
  EXPECT_TRUE(none->items().empty());
  EXPECT_EQ(sent("chat_ceiling_frame_changed").back(),
            (Json{{"contentWidth", 5.0}, {"contentHeight", 5.0}}));
}

TEST_F(ChatCeilingPanelModelTest, ThePageReadsItsQueryAndShowsTheCardsThatArrived) {
  installCardAppSources(AppRuntime::api2FrontImpl());
  const Json data{{"chat_id", "g1"},
                  {"chat_type", "2"},
                  {"aes_key", kKey},
                  {"panel_limit", "2"},
                  {"url_list",
                   {"https://a.example/1", "https://a.example/1", "https://a.example/2",
                    "https://a.example/3"}}};
  EXPECT_EQ(ZelkChatCeilingPanel::linksOf(data).size(), 3u);
  auto* page = new ZelkChatCeilingPanel(data, root.get());
  page->resize(700, 130);
  root->show();
  settle();
  ASSERT_NE(page->model(), nullptr);
  ASSERT_EQ(page->model()->items().size(), 2u);
  EXPECT_TRUE(page->cardBoxes().empty());
  EXPECT_TRUE(page->foldButton()->isHidden());
  content(*page->model()->items()[0]->cardId);
  ASSERT_EQ(page->cardBoxes().size(), 1u);
  EXPECT_EQ(page->cardBoxes()[0]->size(), QSize(280, 86));
  // A strip narrower than the page stands in its middle.
  EXPECT_EQ(page->cardBoxes()[0]->mapTo(page, QPoint()), QPoint((700 - 288) / 2 + 4, 4));
  // Over a light shadow that shows just outside the box.
  QWidget* row = page->cardBoxes()[0]->parentWidget();
  QImage picture(row->size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  row->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  const QRect box = page->cardBoxes()[0]->geometry();
  EXPECT_GT(qAlpha(picture.pixel(box.center().x(), box.bottom() + 2)), 0);
  EXPECT_LT(qAlpha(picture.pixel(box.center().x(), box.bottom() + 2)), 64);
  EXPECT_EQ(qAlpha(picture.pixel(box.right() + 5, box.center().y())), 0);
  EXPECT_EQ(page->model()->items()[0]->state, State::loaded);
  EXPECT_FALSE(page->foldButton()->isHidden());
  // A narrow strip: no arrows.
  EXPECT_FALSE(page->arrowShown(ZelkChatCeilingListViewBtnState::left));
  EXPECT_FALSE(page->arrowShown(ZelkChatCeilingListViewBtnState::right));
  // A bad limit or key makes no model, and the engine's report gets why.
  uncaught.clear();
  ZelkChatCeilingPanel bad(Json{{"panel_limit", "2x"}});
  EXPECT_EQ(bad.model(), nullptr);
  EXPECT_EQ(uncaught.size(), 1u);
  ZelkChatCeilingPanel badKey(Json{{"aes_key", "short"}, {"url_list", {"https://a.example/1"}}});
  EXPECT_EQ(badKey.model(), nullptr);
  EXPECT_EQ(uncaught.size(), 2u);
  uncaught.clear();
  delete page;
}

TEST_F(ChatCeilingPanelModelTest, ABuiltCardIsNotRebuiltAndOffsetsAreLoggedAsRealNumbers) {
  installCardAppSources(AppRuntime::api2FrontImpl());
  const Json data{{"chat_id", "g1"},
                  {"chat_type", "2"},
                  {"aes_key", kKey},
                  {"url_list", {"https://a.example/1", "https://a.example/2"}}};
  auto* page = new ZelkChatCeilingPanel(data, root.get());
  page->resize(700, 130);
  root->show();
  settle();
  ASSERT_NE(page->model(), nullptr);
  content(*page->model()->items()[0]->cardId);
  ASSERT_EQ(page->model()->items()[0]->state, State::loaded);
  auto logLines = [this] {
    std::vector<std::string> lines;
    for (const auto& m : host.sentMessages("log_event"))
      lines.push_back(Json::parse(*m.params)["msg"]);
    return lines;
  };
  host.clearSent();
  // Two changes of the model that keep the links: only the slot still
  // waiting for its card builds again.
  page->model()->foldPanel();
  page->model()->foldPanel();
  settle();
  int waiting = 0;
  for (const auto& line : logLines()) {
    if (line.find("ceilingPanelDynamicItemReload") == std::string::npos) continue;
    // The slot logs its state by name.
    EXPECT_NE(line.find("ceilingPanelDynamicItemReload state：dataLoaded url："), std::string::npos)
        << line;
    ++waiting;
  }
  EXPECT_EQ(waiting, 2);
  // The strip fits the window: no offset to scroll, written as a real number.
  const auto lines = logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "[CeilingPanel]--ceilingPanel: _showLeftBtn: false _showRightBtn: false  "
                      "maxScrollExtent: 0.0"),
            lines.end());
  delete page;
}

TEST_F(ChatCeilingPanelModelTest, ArrowsStepTheStripAndOnlyADragSnapsIt) {
  auto* page = openFiveCards();
  settle();
  ASSERT_NE(page->model(), nullptr);
  for (const auto& item : page->model()->items()) content(*item->cardId);
  settle(600);
  auto* strip = static_cast<QScrollArea*>(page->strip());
  QScrollBar* bar = strip->horizontalScrollBar();
  ASSERT_EQ(bar->maximum(), 5 * 288 - 700);
  auto mouse = [](QWidget* target, QEvent::Type type, QPoint at) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &event);
  };
  auto enter = [](QWidget* target) {
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(target, &event);
  };
  auto leave = [](QWidget* target) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(target, &event);
  };
  using Btn = ZelkChatCeilingListViewBtnState;

  // Over the strip at its start only the right arrow shows, in its pictures.
  // The pointer starts away from the page, wherever earlier cases left it.
  QTest::mouseMove(root.get(), QPoint(900, 600));
  leave(strip);
  settle();
  EXPECT_FALSE(page->arrowShown(Btn::right));
  enter(strip);
  settle();
  EXPECT_FALSE(page->arrowShown(Btn::left));
  ASSERT_TRUE(page->arrowShown(Btn::right));
  QWidget* right = page->findChild<QWidget*>(QStringLiteral("CeilingRightArrow"));
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(page->arrowImage(Btn::right), "images/ceiling_panel_arraw_right.png");
  enter(right);
  EXPECT_EQ(page->arrowImage(Btn::right), "images/ceiling_panel_arraw_right_hover.png");
  for (const char* name : {"left", "left_hover", "right", "right_hover", "up_blue", "up_gray",
                           "down_blue", "down_gray"}) {
    const QString asset = QStringLiteral("images/ceiling_panel_arraw_%1.png").arg(name);
    EXPECT_FALSE(renderImageFile(resolveImagePath(asset, "domain_module"), {}).isNull()) << name;
  }
  // The pointer moving from the strip onto the arrow keeps the arrows.
  leave(right);
  QTest::mouseMove(root.get(), page->mapTo(root.get(), QPoint(350, 40)));
  settle();
  ASSERT_TRUE(page->arrowShown(Btn::right));
  QTest::mouseMove(root.get(), right->mapTo(root.get(), right->rect().center()));
  settle();
  EXPECT_TRUE(page->arrowShown(Btn::right));
  EXPECT_EQ(page->arrowImage(Btn::right), "images/ceiling_panel_arraw_right_hover.png");
  // A press on the arrow let go elsewhere is no tap; a tap steps one card in 250 ms.
  mouse(right, QEvent::MouseButtonPress, QPoint(20, 20));
  mouse(right, QEvent::MouseButtonRelease, QPoint(-200, 20));
  settle(300);
  EXPECT_EQ(bar->value(), 0);
  mouse(right, QEvent::MouseButtonPress, QPoint(20, 20));
  mouse(right, QEvent::MouseButtonRelease, QPoint(20, 20));
  clock.advance(100);
  EXPECT_GT(bar->value(), 0);
  EXPECT_LT(bar->value(), 288);
  settle(250);
  EXPECT_EQ(bar->value(), 288);
  EXPECT_TRUE(page->arrowShown(Btn::left));
  leave(right);

  // A click on the strip leaves it where it is; a drag snaps to a card.
  bar->setValue(100);
  settle();
  QWidget* area = strip->viewport();
  mouse(area, QEvent::MouseButtonPress, QPoint(300, 40));
  mouse(area, QEvent::MouseButtonRelease, QPoint(300, 40));
  settle(300);
  EXPECT_EQ(bar->value(), 100);
  mouse(area, QEvent::MouseButtonPress, QPoint(300, 40));
  mouse(area, QEvent::MouseMove, QPoint(200, 40));
  EXPECT_EQ(bar->value(), 200);
  mouse(area, QEvent::MouseButtonRelease, QPoint(200, 40));
  settle(300);
  EXPECT_EQ(bar->value(), 288);

  // The fold button's arrow: up while unfolded, down while folded, blue while hovered.
  EXPECT_EQ(page->foldButtonImage(), "images/ceiling_panel_arraw_up_gray.png");
  enter(page->foldButton());
  EXPECT_EQ(page->foldButtonImage(), "images/ceiling_panel_arraw_up_blue.png");
  mouse(page->foldButton(), QEvent::MouseButtonPress, QPoint(5, 5));
  mouse(page->foldButton(), QEvent::MouseButtonRelease, QPoint(5, 5));
  settle();
  ASSERT_TRUE(page->model()->folded());
  EXPECT_EQ(page->foldButtonImage(), "images/ceiling_panel_arraw_down_gray.png");
  enter(page->foldButton());
  EXPECT_EQ(page->foldButtonImage(), "images/ceiling_panel_arraw_down_blue.png");
  // Folded, the strip has no box to measure: the check says so and stops.
  host.clearSent();
  page->_checkListViewWidth();
  bool logged = false;
  for (const auto& m : host.sentMessages("log_event"))
    logged |= Json::parse(*m.params)["msg"] ==
              "[CeilingPanel]--ceilingPanel: _showLeftRightBtn: renderBox == null";
  EXPECT_TRUE(logged);
  QTest::mouseMove(root.get(), QPoint(900, 600));
  delete page;
}

TEST_F(ChatCeilingPanelModelTest, ADragThatStartsOnACardSnapsTheStrip) {
  auto* page = openFiveCards();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
  settle();
  ASSERT_NE(page->model(), nullptr);
  // The dev host's card, which shows its notice and takes presses.
  QFile file(QStringLiteral(VELACORD_CHAT_CEILING_CARD_DIR "/notice_card.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const Json notice = Json::parse(file.readAll().toStdString());
  for (const auto& item : page->model()->items()) {
    Json card = notice;
    card["msg_unique_key"] = *item->cardId;
    card["business_data"] = Json{{"card_id", *item->cardId}};
    AppRuntime::api2FrontImpl().dynamicCardReceiver->onReceiveMsg(
        NA2FrontMessage{"dc_content_changed", Utils::base64Encode(card.dump())});
  }
  settle(600);
  ASSERT_EQ(page->cardBoxes().size(), 5u);
  QScrollBar* bar = static_cast<QScrollArea*>(page->strip())->horizontalScrollBar();
  QWidget* card = page->cardBoxes()[1];
  // The press lands on the card's own view.
  ASSERT_NE(root->childAt(card->mapTo(root.get(), card->rect().center())), card);
  const QPoint on = card->mapTo(root.get(), card->rect().center());
  // The pointer goes through the window, as the user's does.
  QWindow* window = root->windowHandle();
  QTest::mouseMove(window, on);
  QTest::mousePress(window, Qt::LeftButton, {}, on);
  QTest::mouseMove(window, on - QPoint(50, 0));
  QTest::mouseMove(window, on - QPoint(100, 0));
  EXPECT_EQ(bar->value(), 100);
  QTest::mouseRelease(window, Qt::LeftButton, {}, on - QPoint(100, 0));
  settle(300);
  EXPECT_EQ(bar->value(), 288);
  // Moving back, then only down: an update without a horizontal move
  // counts as forward, so the drag ends on the card ahead.
  const QPoint from = card->mapTo(root.get(), card->rect().center());
  QTest::mousePress(window, Qt::LeftButton, {}, from);
  QTest::mouseMove(window, from + QPoint(50, 0));
  EXPECT_EQ(bar->value(), 238);
  QTest::mouseMove(window, from + QPoint(50, 10));
  QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(50, 10));
  settle(300);
  EXPECT_EQ(bar->value(), 288);
  QTest::mouseMove(root.get(), QPoint(900, 600));
  delete page;
}

// The fold button and the arrows as the user's pointer and keys reach them.
TEST_F(ChatCeilingPanelModelTest, TheFoldButtonAndArrowsTakeThePointerThroughTheWindow) {
  auto* page = openFiveCards();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
  settle();
  ASSERT_NE(page->model(), nullptr);
  for (const auto& item : page->model()->items()) content(*item->cardId);
  settle(600);
  using Btn = ZelkChatCeilingListViewBtnState;
  window_events::Pointer pointer(*page);
  QWidget* fold = page->foldButton();
  QWidget* strip = page->strip();
  QScrollBar* bar = static_cast<QScrollArea*>(strip)->horizontalScrollBar();
  const QPointF blank(10, 100);  // the page beside the fold button
  auto folds = [&] { return sent("chat_ceiling_panel_fold").size(); };

  // Hover turns the arrow blue; the pointer leaving turns it back.
  pointer.move(*fold);
  EXPECT_EQ(page->foldButtonImage(), "images/ceiling_panel_arraw_up_blue.png");
  pointer.move(*page, blank);
  EXPECT_EQ(page->foldButtonImage(), "images/ceiling_panel_arraw_up_gray.png");
  // A press on it let go elsewhere, and a press elsewhere let go on it, are no taps.
  pointer.press(*fold);
  pointer.move(*page, blank);
  pointer.release(*page, blank);
  pointer.press(*page, blank);
  pointer.move(*fold);
  pointer.release(*fold);
  pointer.wheel(*fold, window_events::middleOf(*fold), QPoint(0, -120));
  fold->setFocus();
  window_events::keyClick(*page, Qt::Key_Return);
  window_events::keyClick(*page, Qt::Key_Space);
  settle();
  EXPECT_FALSE(page->model()->folded());
  EXPECT_EQ(folds(), 0u);
  // A tap folds and ends the hover.
  pointer.move(*fold);
  pointer.click(*fold);
  settle();
  ASSERT_TRUE(page->model()->folded());
  EXPECT_EQ(sent("chat_ceiling_panel_fold").back(), (Json{{"gid", "g1"}, {"fold", "1"}}));
  EXPECT_EQ(page->foldButtonImage(), "images/ceiling_panel_arraw_down_gray.png");
  EXPECT_TRUE(strip->isHidden());
  // Folded and unfolded each have a button of their own: the pointer coming
  // onto the folded one, even straight from where the other was, hovers it.
  fold = page->foldButton();
  pointer.move(*fold);
  EXPECT_EQ(page->foldButtonImage(), "images/ceiling_panel_arraw_down_blue.png");
  EXPECT_FALSE(page->arrowShown(Btn::right));
  pointer.click(*fold);
  settle();
  ASSERT_FALSE(page->model()->folded());
  EXPECT_EQ(folds(), 2u);
  fold = page->foldButton();

  // The arrows: only over the strip; a press let go elsewhere or a press
  // from elsewhere let go on one does not step.
  pointer.move(*page, blank);
  settle();
  EXPECT_FALSE(page->arrowShown(Btn::right));
  pointer.move(*strip, {300, 40});
  settle();
  ASSERT_TRUE(page->arrowShown(Btn::right));
  QWidget* right = page->findChild<QWidget*>(QStringLiteral("CeilingRightArrow"));
  pointer.move(*right);
  settle();
  ASSERT_TRUE(page->arrowShown(Btn::right));
  EXPECT_EQ(page->arrowImage(Btn::right), "images/ceiling_panel_arraw_right_hover.png");
  pointer.press(*right);
  pointer.move(*page, blank);
  pointer.release(*page, blank);
  settle(300);
  EXPECT_EQ(bar->value(), 0);
  pointer.move(*strip, {300, 40});
  pointer.press(*strip, {300, 40});
  pointer.move(*right);
  pointer.release(*right);
  settle(300);
  EXPECT_EQ(bar->value(), 0);
  pointer.move(*right);
  pointer.click(*right);
  settle(300);
  EXPECT_EQ(bar->value(), 288);
  // Leaving the arrow ends only its own hover: the arrows stay until the
  // pointer has been over the strip and left it.
  pointer.move(*page, blank);
  settle();
  EXPECT_EQ(page->arrowImage(Btn::right), "images/ceiling_panel_arraw_right.png");
  EXPECT_TRUE(page->arrowShown(Btn::left));
  EXPECT_TRUE(page->arrowShown(Btn::right));
  pointer.move(*strip, {300, 40});
  pointer.move(*page, blank);
  settle();
  EXPECT_FALSE(page->arrowShown(Btn::left));
  EXPECT_FALSE(page->arrowShown(Btn::right));
  pointer.leave();
  delete page;
}

TEST(ChatCeilingScrollTest, CardStepsAndSnapping) {
  EXPECT_EQ(ZelkChatCeilingPanel::curIndex(300), 2);
  EXPECT_EQ(ZelkChatCeilingPanel::curIndex(0), 0);
  EXPECT_EQ(ZelkChatCeilingPanel::scrollTarget(1, 1000), 288);
  EXPECT_EQ(ZelkChatCeilingPanel::scrollTarget(5, 1000), 1000);
  EXPECT_EQ(ZelkChatCeilingPanel::scrollTarget(-1, 1000), 0);
  EXPECT_EQ(ZelkChatCeilingPanel::snapIndex(400, true), 2);
  EXPECT_EQ(ZelkChatCeilingPanel::snapIndex(400, false), 1);
}

}  // namespace
