#pragma once
// The link recognition request of the chat ceiling panel: the signalling
// command "msg:link_recognition" asks the service for the card of a link.
// Body: <link_recognition_set> with one <link s_basemsgid="0" s_msgid2="0"
// url="…"/> per link. Reply body: <link_recognition_set><dynamic_card_set>
// <dynamic_card url="…"><tags><tag name="card_id" value="…"/>…</tags>…
// </dynamic_card></dynamic_card_set></link_recognition_set>.
#include <qcoro/qcorotask.h>

#include <QObject>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/services/base_wrapper_command.h"

inline constexpr char kLinkRecognitionKey[] = "msg:link_recognition";
// The code of a request that never reached the service or got no reply.
inline constexpr int64_t kLinkRecognitionFailed = 99999;

struct RobotCeilingDashBoardModel {
  std::string chatId;
  std::string chatType;
  std::vector<std::string> urlList;
  // {"chat_id", "chat_type", "url_list"}.
  nlohmann::ordered_json toJsonMap() const;
};

class SetRobotCeilingDashboardCommand : public BaseWrapperCommand {
 public:
  // Make it with BaseWrapperCommand::create, which writes the body.
  SetRobotCeilingDashboardCommand(std::string uid, std::string chatId, std::string chatType,
                                  std::vector<std::string> urlList);
  std::optional<std::string> createCommandBody() override;

  std::string uid;
  std::string chatId;
  std::string chatType;
  std::vector<std::string> urlList;
  std::string baseMsgId = "0";
  std::string msgId2 = "0";
};

// What a recognised link's reply says: the link, its card id and the whole
// card description as XML text ("null" without one).
struct RecognisedLink {
  std::string sceneId;
  std::string cardId;
  std::string dynamicCardXml;
  // Raises LinkRecognitionFormatError for a body that is not XML.
  static RecognisedLink fromBody(const std::string& body);
};

class LinkRecognitionFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class RobotCeilingDashBoardModule : public QObject {
 public:
  // Never fails: an error comes back as a reply with code 99999.
  QCoro::Task<BaseResponse> sendRobotCeilingDashBoardRequestAction(RobotCeilingDashBoardModel model);
};
