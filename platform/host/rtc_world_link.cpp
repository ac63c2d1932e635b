#include "platform/host/rtc_world_link.h"

namespace devhost {

// The caller must keep the returned pointer, as the observer list does not keep the link alive.
std::shared_ptr<RtcWorldLink> RtcWorldLink::connect(service::ScenarioWorld& world,
                                                    RtcStandin& standin) {
  auto link = std::make_shared<RtcWorldLink>(world, standin);
  world.addObserver(link);
  return link;
}

RtcWorldLink::RtcWorldLink(service::ScenarioWorld& world, RtcStandin& standin)
    : world_(world), standin_(standin) {
  // An unknown or ended conference gives an empty list. The callback holds the world itself and
  // not the link.
  standin_.joinedMembers = [&world = world_](int64_t cid) {
    std::vector<int64_t> out;
    const service::WorldConference* conf = world.conference(cid);
    if (!conf || conf->ended) return out;
    for (const auto& m : conf->members)
      if (m.state == service::MemberState::joined) out.push_back(m.uid);
    return out;
  };
}

RtcWorldLink::~RtcWorldLink() { standin_.joinedMembers = nullptr; }

void RtcWorldLink::onWorldEvent(const service::WorldEvent& event,
                                const service::WorldConference& conference) {
  using Kind = service::WorldEvent::Kind;
  // The host's own user enters and leaves the media room through the
  // engine's own calls; only the others are parties.
  const bool other = event.uid != world_.hostUid();
  switch (event.kind) {
    case Kind::memberJoined:
      if (other) standin_.memberJoined(event.cid, event.uid);
      break;
    case Kind::memberLeft:
    case Kind::memberRejected:
      if (other) standin_.memberLeft(event.cid, event.uid);
      break;
    case Kind::memberInvited:
      // The world does not say who invited; in a call it is the caller.
      if (!other) standin_.invited(event.cid, event.uid, conference.creator);
      break;
    case Kind::conferenceEnded:
      standin_.conferenceEnded(event.cid);
      break;
    case Kind::captionSpoken:
      standin_.asrResult(event.cid, event.uid, event.textId, event.text, event.final,
                         event.final ? "FIN_TEXT" : "MID_TEXT", conference.recording);
      break;
    case Kind::speakerChanged:
      // A uid of 0 means nobody is speaking and becomes an empty list, not a speaker numbered 0.
      standin_.activeSpeakers(event.cid,
                              event.uid ? std::vector<int64_t>{event.uid} : std::vector<int64_t>{});
      break;
    case Kind::conferenceCreated:
    case Kind::callCancelled:
    case Kind::statusChanged:
      break;
  }
}

}  // namespace devhost
