// Feeds outside input to the readers of replies and notifies. The first
// byte picks the record, then "key=value" head lines (the first "=" splits,
// so values may hold ":" and "="), an empty line, and the body. A line "-"
// alone stands for a reply without heads. Only the readers' own error kinds
// may come out; anything else is a fault.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/meeting/channels/base_response_util.h"
#include "app/meeting/channels/light_im_commands.h"
#include "app/meeting/channels/meeting_event_notifies.h"
#include "app/meeting/channels/multimedia_notifies.h"
#include "app/meeting/channels/multimedia_responses.h"
#include "app/meeting/channels/signalling_reader.h"
#include "app/meeting/model/report/meeting_log.h"

namespace {

// The code is fixed at 200, so readers take their success path unless an entry below changes it.
// For example "cid=a=b\n\n<x/>" gives the head cid with value "a=b" and the body "<x/>".
BaseResponse responseOf(const std::string& text) {
  BaseResponse r;
  r.superCommand = "multimedia";
  r.code = 200;
  const size_t blank = text.find("\n\n");
  // Without a blank line find returns npos, so the whole text is heads and the body stays unset. A
  // blank line at the very end gives an empty body instead.
  const std::string heads = text.substr(0, blank);
  if (blank != std::string::npos) r.commandBody = text.substr(blank + 2);
  // Returns with the body already stored, so a body without heads can be tried too. Empty head
  // text goes on and gives an empty map, not a missing one.
  if (heads == "-") return r;
  HeadMap map;
  size_t start = 0;
  while (start < heads.size()) {
    size_t nl = heads.find('\n', start);
    const std::string line = heads.substr(start, nl == std::string::npos ? nl : nl - start);
    // Moves past the newline or to the end, so start grows on each pass and the loop ends.
    start = nl == std::string::npos ? heads.size() : nl + 1;
    const size_t eq = line.find('=');
    if (line == "code" || eq == std::string::npos) continue;
    map.set(line.substr(0, eq), line.substr(eq + 1));
  }
  r.responseHead = std::move(map);
  return r;
}

// The constructor does the parsing, so building the record and dropping it is the whole run.
template <typename Record>
void build(const BaseResponse& r) {
  Record record(r);
  (void)record;
}

// The position in this list decides which byte selects a reader. Inserting or moving an entry
// makes saved inputs run against another reader; appending shifts them too, through the modulo.
const std::vector<std::function<void(const BaseResponse&)>>& readers() {
  static const std::vector<std::function<void(const BaseResponse&)>> all = {
      build<MultimediaLeaveResponse>,
      build<MultimediaRejectResponse>,
      build<MultimediaCancelResponse>,
      build<MultimediaManageResponse>,
      build<MultimediaJoinResponse>,
      [](const BaseResponse& r) { readCreateResponse(r); },
      [](const BaseResponse& r) {
        // Create replies with 281 also carry conference data; the copy is needed because the input
        // is const.
        BaseResponse other = r;
        other.code = 281;
        readCreateResponse(other);
      },
      build<MultimediaAddMemberResponse>,
      build<MultimediaGetMemberResponse>,
      build<MultimediaTimerResponse>,
      build<MultimediaSyncKeyResponse>,
      build<MultimediaIdAllocResponse>,
      build<MultimediaQueryConfStaResponse>,
      build<MultimediaQueryUsrConfResponse>,
      build<MultimediaQueryConfListResponse>,
      [](const BaseResponse& r) {
        // These methods work on the parsed values, so they are run as well.
        MultimediaCreateNotify n(r);
        n.canPrecipitationMessage();
        n.isFromDoubleAIO();
      },
      build<MultimediaAddMemberNotify>,
      build<MultimediaJoinNotify>,
      build<MultimediaLeaveNotify>,
      build<MultimediaRejectNotify>,
      build<MultimediaCancelNotify>,
      build<MultimediaManageNotify>,
      [](const BaseResponse& r) { MultimediaStatusNotify(r).needCheckStatusSeq(); },
      build<MultimediaCheckNotify>,
      [](const BaseResponse& r) { MultimediaInviteAckNotify(r).toString(); },
      build<MultimediaEventNotify>,
      build<MultimediaTimerNotify>,
      build<MultimediaSyncKeyNotify>,
      build<MultimediaReportNotify>,
      build<LiveMsgNotifyEntity>,
      build<ApplyNotifyEntity>,
      build<ApplyAckNotifyEntity>,
      build<JoinLiveNotifyEntity>,
      build<LightMessageNotifyEntity>,
      build<LightMsgRequestResponse>,
      build<LightMsgGetDiffResponse>,
      [](const BaseResponse& r) {
        // Takes raw text, not a split reply, so it runs only when the input has a body.
        if (r.commandBody) BaseResponseUtil::createResponse(*r.commandBody);
      },
  };
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static initialiser runs once per process and discards log output for all later inputs.
  static const bool quiet = [] {
    MeetingLog::setSink([](char, const std::string&, const std::string&) {});
    return true;
  }();
  (void)quiet;
  // Guards data[0], and size - 1, which would wrap around for zero.
  if (size == 0) return 0;
  const auto& all = readers();
  // With 37 entries, byte 38 picks index 1, the reject reply.
  const auto& read = all[data[0] % all.size()];
  try {
    read(responseOf(std::string(reinterpret_cast<const char*>(data) + 1, size - 1)));
  } catch (const SignallingFormatError&) {
  } catch (const MessageContentError&) {
  }
  return 0;
}
