#include "app/meeting/channels/http/zelk_lum_share_http_channel.h"

#include "app/meeting/channels/http/meeting_http_records.h"
#include "app/meeting/channels/http/meeting_http_servers.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/services/http.h"
#include "app/services/native_info.h"

namespace {
constexpr const char* kLumShareTag = ZelkLumShareHttpChannel::kTag;
}  // namespace

QCoro::Task<int64_t> ZelkLumShareHttpChannel::queryLumShareChatRecordList(std::string token) {
  try {
    const std::string url = co_await NativeInfo::getServerUrl(
        MeetingHttpServers::instance().lumShare, "/lumShare/broadcast/getChatRecordList", "");
    const ZelkLumShareGetChatRecordListRequest request{token, 0};
    const HttpResponse response =
        co_await HttpUtils::post(url, request.toJson(MeetingUserDirectory::current().currentUid()));
    if (response.data.is_null()) co_return 0;
    const auto reply = QeBMLumShareGetChatRecordListResponse::fromJson(response.data);
    MeetingLog::waring(kLumShareTag, MeetingContext::lumShare,
                       "queryLumShareChatRecordList " + reply.toString());
    co_return reply.total;
  } catch (const std::exception& e) {
    MeetingLog::error(kLumShareTag, MeetingContext::lumShare,
                      std::string("queryLumShareChatRecordList ") + e.what());
  }
  co_return 0;
}
