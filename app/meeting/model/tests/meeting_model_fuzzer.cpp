// Feeds outside input to the meeting model's readers: the first byte picks
// the reader, the rest is its input. Only the model's own error kinds (and
// malformed JSON) may come out; anything else is a fault.
#include <cstdint>
#include <string>

#include "app/meeting/model/data/book_meeting_records.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/conference_message.h"
#include "app/meeting/model/data/meeting_detail_entity.h"
#include "app/meeting/model/data/server_conference.h"
#include "app/meeting/model/data/xml_element.h"
#include "app/meeting/model/data/zelk_smart_record_desk_json.h"
#include "app/meeting/model/report/meeting_log.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/testing/virtual_scheduler.h"

namespace {
void readXml(const std::string& text) {
  XmlElement root = XmlElement::parse(text);
  for (const auto& child : root.children) {
    try {
      ConferenceMember::fromXmlElement(child);
    } catch (const MeetingFormatError&) {
    }
    try {
      ServerConference::fromConfElement(child);
    } catch (const MeetingFormatError&) {
    }
  }
  ConferenceMember::fromXmlElement(root)->toJson();
}

void readJson(char kind, const std::string& text) {
  // Malformed JSON (including numbers out of range) stops at the decoder,
  // before any model code runs.
  Json j = bounded_json::parse<Json>(text);
  if (j.is_discarded()) return;
  switch (kind) {
    case 'c': {
      Conference c;
      if (j.is_object() && j.contains("members")) {
        Json members = j["members"];
        c.updateMembersWithInfo(&members);
      }
      c.updateWithInfo(j);
      c.toJson();
      c.toFeedbackJson();
      break;
    }
    case 'm':
      ConferenceMember::fromMap(j)->toString();
      break;
    case 's': {
      ZelkMeetingShareData share;
      share.updateWithJson(j);
      share.toJson();
      break;
    }
    case 'b':
      BookMeetingAttendeeResponse::fromJson(j).toJson();
      BookMeetingJoinResponse::fromJson(j).toJson();
      BookMeetingDocResponse::fromJson(j).toJson();
      break;
    case 'g':
      ConferenceMessage::fromJson(j).toJson();
      break;
    case 'r': {
      // A caption line handed to the subtitle window.
      const auto line = smart_record_desk_json::fromDeskJson(j);
      smart_record_desk_json::toDeskJson(line.get());
      break;
    }
    case 'd': {
      // A meeting detail handed back by another window.
      const auto detail = MeetingDetailEntity::fromJson(j);
      detail.toJson();
      detail.toBookingMeetingCardEntity();
      break;
    }
    default:
      break;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::testing::VirtualScheduler clock;
  static engine::ScopedScheduler useClock(clock);
  static const bool quiet = [] {
    MeetingLog::setSink([](char, const std::string&, const std::string&) {});
    return true;
  }();
  (void)quiet;
  if (size < 1) return 0;
  const char kind = static_cast<char>(data[0]);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    if (kind == 'x') {
      readXml(text);
    } else if (kind == 'q') {
      if (auto q = MemberNetworkQuality::fromString(text)) q->toString();
    } else {
      readJson(kind, text);
    }
  } catch (const MeetingTypeError&) {
  } catch (const MeetingRangeError&) {
  } catch (const MeetingFormatError&) {
  }
  return 0;
}
