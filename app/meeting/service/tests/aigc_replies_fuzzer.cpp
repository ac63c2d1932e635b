// Feeds AI-minutes service answers to the reply readers: the text minutes,
// the related list, the screenshot list and the tag list. A reader either
// gives its record, whose JSON form it can write, or fails with its error.
#include <cstdint>
#include <exception>

#include "app/meeting/model/data/aigc_service_replies.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/zelk_meeting_tag_records.h"
#include "platform/bounded_json/bounded_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static InMemoryUserDirectory directory;
  static const bool installed = [] {
    MeetingUserDirectory::setCurrent(&directory);
    return true;
  }();
  (void)installed;
  const Json input =
      bounded_json::parse<Json>(std::string_view(reinterpret_cast<const char*>(data), size));
  if (input.is_discarded()) return 0;
  try {
    (void)AigcResponse::fromBody(input);
    if (input.is_object()) (void)AigcResponseData::fromMap(input).toJson().dump();
  } catch (const std::exception&) {
  }
  try {
    (void)AigcRelatedResponse::fromBody(input);
  } catch (const std::exception&) {
  }
  try {
    const auto list = ScreenShotListResData::fromList(&input);
    if (list.list)
      for (const auto& shot : *list.list) (void)shot.toJson().dump();
  } catch (const std::exception&) {
  }
  try {
    const auto tags = ZelkMeetingTagResponse::fromBody(input);
    if (tags.data && tags.data->tags)
      for (const auto& tag : *tags.data->tags) (void)tag.toJson().dump();
  } catch (const std::exception&) {
  }
  return 0;
}
