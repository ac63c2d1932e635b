#include "app/meeting/channels/multimedia_command.h"

#include "app/meeting/model/report/meeting_log.h"
#include "app/services/api2_host_proxy.h"
#include "app/meeting/model/data/meeting_user_directory.h"

int64_t signallingUid() { return MeetingUserDirectory::current().currentUid(); }

std::string flagText(bool value) { return value ? "1" : "0"; }

MultimediaCommand::MultimediaCommand(std::string command, MultimediaCommandArgs args)
    : BaseWrapperCommand(std::move(command), kMultimediaSuperCommand, kMultimediaVersion,
                         std::move(args.timeoutRetryInfo)) {
  addCommandHead("plat", "mac");
  if (args.type) addCommandHead("type", *args.type);
  if (args.cid && *args.cid != "0") addCommandHead("cid", *args.cid);
  if (args.sid) addCommandHead("sid", *args.sid);
  if (args.id) addCommandHead("id", *args.id);
  addCommandHead("uid", std::to_string(signallingUid()));
}

QCoro::Task<std::optional<BaseWrapperResponse>> MultimediaCommand::sendMultimediaCommand(
    std::shared_ptr<BaseWrapperCommand> command) {
  std::optional<BaseWrapperResponse> reply;
  bool failed = false;
  try {
    reply.emplace(co_await Api2HostProxy::getInstance().sendCommand(command));
  } catch (...) {
    failed = true;
  }
  if (failed) {
    MeetingLog::error("multimedia", MeetingContext::normal,
                      "sendMultimediaCommand " + command->toNetLog());
  }
  co_return reply;
}
