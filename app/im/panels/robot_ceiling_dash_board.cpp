/*
 * Sends links found in a chat to the host for recognition and reads the card out of an XML reply.
 * The send action makes sure the current user is loaded, builds a command with the chat in its
 * head and the links in its body, and awaits the answer. Exceptions derived from std::exception
 * become a reply with a failure code, so callers check the code for those.
 * RecognisedLink::fromBody is a separate step that takes a reply's body text.
 */
#include "app/im/panels/robot_ceiling_dash_board.h"

#include <QDomDocument>
#include <QTextStream>

#include "app/services/api2_host_proxy.h"
#include "app/services/log_util.h"
#include "app/services/reachability.h"
#include "app/services/tcp_channel.h"
#include "app/services/user_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// Two links give "[a, b]" and an empty list gives "[]"; used for the error log.
std::string listText(const std::vector<std::string>& links) {
  std::string out = "[";
  for (size_t i = 0; i < links.size(); ++i) out += (i ? ", " : "") + links[i];
  return out + "]";
}

}  // namespace

nlohmann::ordered_json RobotCeilingDashBoardModel::toJsonMap() const {
  return {{"chat_id", chatId}, {"chat_type", chatType}, {"url_list", urlList}};
}

SetRobotCeilingDashboardCommand::SetRobotCeilingDashboardCommand(std::string uid_,
                                                                 std::string chatId_,
                                                                 std::string chatType_,
                                                                 std::vector<std::string> urlList_)
    : BaseWrapperCommand("link_recognition", "msg", "1.0"),
      uid(std::move(uid_)),
      chatId(std::move(chatId_)),
      chatType(std::move(chatType_)),
      urlList(std::move(urlList_)) {
  // Reads the members, not the parameters, which the initialiser list has already moved from.
  addCommandHead("chat_id", chatId);
  addCommandHead("chat_type", chatType);
  addCommandHead("uid", uid);
}

std::optional<std::string> SetRobotCeilingDashboardCommand::createCommandBody() {
  xmlBuilder.element("link_recognition_set", [this] {
    // Each link gets its own element and all of them carry the same two message ids; an empty list
    // gives a link_recognition_set without children.
    for (const auto& link : urlList) {
      xmlBuilder.element("link", [&] {
        xmlBuilder.attribute("s_basemsgid", baseMsgId);
        xmlBuilder.attribute("s_msgid2", msgId2);
        xmlBuilder.attribute("url", link);
      });
    }
  });
  return xmlBuilder.buildDocument();
}

RecognisedLink RecognisedLink::fromBody(const std::string& body) {
  QDomDocument doc;
  const auto parsed = doc.setContent(QString::fromStdString(body));
  if (!parsed) throw LinkRecognitionFormatError("link recognition reply is not XML");
  const QDomElement card = doc.documentElement()
                               .firstChildElement(QStringLiteral("dynamic_card_set"))
                               .firstChildElement(QStringLiteral("dynamic_card"));
  RecognisedLink link;
  // A missing element makes the whole chain of lookups null instead of failing. Valid XML without
  // a card therefore gives the text "null" and leaves the scene and card ids unset, while text
  // that is not XML throws.
  if (card.isNull()) {
    link.dynamicCardXml = "null";
    return link;
  }
  link.sceneId = card.attribute(QStringLiteral("url")).toStdString();
  const QDomElement tags = card.firstChildElement(QStringLiteral("tags"));
  // The loop does not stop at a match, so if several tags are named card_id the last one wins.
  for (QDomElement tag = tags.firstChildElement(); !tag.isNull(); tag = tag.nextSiblingElement()) {
    if (tag.attribute(QStringLiteral("name")) == QStringLiteral("card_id"))
      link.cardId = tag.attribute(QStringLiteral("value")).toStdString();
  }
  QString xml;
  QTextStream stream(&xml);
  // An indent of -1 writes the card without added whitespace or line breaks.
  card.save(stream, -1);
  link.dynamicCardXml = xml.toStdString();
  return link;
}

// The model is taken by value so that it lives in the coroutine's frame; a reference could dangle
// once the caller moves on during an await.
QCoro::Task<BaseResponse> RobotCeilingDashBoardModule::sendRobotCeilingDashBoardRequestAction(
    RobotCeilingDashBoardModel model) {
  LogUtil::info("sendRobotCeilingDashBoardRequestAction",
                std::string("当前网络状态 ") + toString(ZelkNetworkConnection::instance().state()));
  // The reply is kept out here: nothing is returned from inside the try.
  BaseResponse reply;
  bool replied = false;
  try {
    // Must finish before currentUid is read for the command below.
    co_await UserManager::initRealCurrentUser();
    // Detached, so the request does not wait for the receiver to be registered.
    engine::detach(TcpChannel::registerReceiver({kLinkRecognitionKey}));
    auto command = BaseWrapperCommand::create<SetRobotCeilingDashboardCommand>(
        std::to_string(UserManager::instance().currentUid()), model.chatId, model.chatType,
        model.urlList);
    reply = co_await Api2HostProxy::getInstance().sendCommand(command);
    replied = true;
  } catch (const std::exception& e) {
    LogUtil::error("Error occurred while sending request for url: " + listText(model.urlList),
                   e.what());
  }
  // replied is set only after sendCommand has answered, so a failure in any earlier step inside
  // the try also ends here, with a fresh reply that carries the failure code.
  if (!replied) {
    reply = BaseResponse();
    reply.code = kLinkRecognitionFailed;
  }
  co_return reply;
}
