#pragma once
// The meetings the member view tests fill: the user in the call and more
// members after, in video order.
#include <QImage>
#include <memory>
#include <string>

#include "app/meeting/channels/tekl_sdk_wrapper/front_comm_sdk_texture.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_video_render_view.h"
#include "app/meeting/model/data/conference.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/texture_frames.h"
#include "platform/host/rtc_standin.h"

namespace member_views_testing {

// The user and `others` members in the call, uids from 20001 with
// sequence 1 up, cameras off unless a case turns them on.
inline void fillInCallMeeting(Conference& c, int others) {
  static const char* const names[] = {"Alice", "Bob",   "Carol", "Dave", "Erin",   "Frank",
                                      "Grace", "Heidi", "Ivan",  "Judy", "Mallory"};
  c.currentMember()->setStatus(ConfMemberStatus::inCall);
  c.currentMember()->camState = DeviceState::closeBySelf;
  c.joinedMembers = {c.currentMember()};
  c.allMembersMap.put(c.currentMember()->uid, c.currentMember());
  for (int i = 1; i <= others; ++i) {
    auto m = ConferenceMember::create(20000 + i, std::nullopt, names[(i - 1) % 11]);
    m->setStatus(ConfMemberStatus::inCall);
    m->camState = DeviceState::closeBySelf;
    m->partySequence = i;
    c.allMembersMap.put(m->uid, m);
    c.joinedMembers.push_back(m);
  }
}

// A small render view of the RTC wrapper at `id`, 320 x 180.
inline RenderViewRef addRenderView(int64_t id, engine::testing::VirtualScheduler& clock) {
  CommSdkTextureWidget config;
  config.textureId = id;
  config.stream = FrontCommSdkTexture::instance().getStream(id);
  auto view = std::make_shared<ZelkVideoRenderView>(config, id, ZelkVideoRenderType::small);
  ZelkTeklSdkWrapper::instance().renderViews[id] = view;
  FrontCommSdkTexture::instance().textureRendererControllerEventListener(channels::EncodableMap{
      {"textureId", id}, {"width", int64_t{320}}, {"height", int64_t{180}}, {"type", "update"}});
  clock.advance(10);
  return view;
}

// The view's first frame: the stand-in's test pattern.
inline void firstFrame(const RenderViewRef& view) {
  const auto bytes = devhost::testPatternFrame(view->textureId, 0, 320, 180);
  engine::TextureFrames::instance().publish(
      view->textureId, QImage(bytes.data(), 320, 180, 320 * 4, QImage::Format_ARGB32).copy());
  view->isRendering = true;
  ZelkTeklSdkWrapper::instance().fanOut([&](ZelkTeklSdkListener& l) { l.teklVideoFrameStart(view); });
}

}  // namespace member_views_testing
