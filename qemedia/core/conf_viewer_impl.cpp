#include "qemedia/core/conf_viewer_impl.h"

#include <charconv>

#include "qemedia/core/proto_channel.h"
#include "qemedia/core/share_log.h"
#include "qemedia/plugin/key_encoder.h"

namespace qemedia::model {
namespace {

constexpr std::string_view kSource = "qemedia/Core/src/desktop/ConfViewerImpl";
constexpr auto kKeyFrameThrottle = std::chrono::seconds(5);

// Decimal with an optional sign; nothing for any other text.
std::optional<int64_t> memberNumber(const std::string& text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

Viewer::Viewer(ConfDelegate* delegate, ProtoChannel* channel, Clock clock)
    : delegate_(delegate), channel_(channel), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

Viewer::~Viewer() { keyEncoder_.reset(); }

int Viewer::start(uint32_t sharerId) {
  lastFrame_ = 0;
  sharer_ = sharerId;
  active_ = sharerId != 0;
  lastKeyFrameRequest_ = {};
  if (active_ && !keyEncoder_) keyEncoder_ = std::make_unique<KeyEncoder>();
  if (channel_) requestKeyFrame();
  return 0;
}

int Viewer::reset() {
  active_ = false;
  sharer_ = 0;
  lastFrame_ = 0;
  return 0;
}

void Viewer::requestKeyFrame() {
  if (!channel_) return;
  const auto now = clock_();
  if (now - lastKeyFrameRequest_ <= kKeyFrameThrottle) return;
  qlog("[i][viewer] requesting key frame...");
  channel_->requestKeyFrame(sharer_);
  lastKeyFrameRequest_ = now;
}

void Viewer::onRecvFrame(uint32_t sender, const proto::FrameHdr& header, const uint8_t* data,
                         uint32_t length) {
  if (!data) return qlogNullptrError(kSource, 1);
  if (length == 0) return qlogBoolError(kSource, 2);
  if (sender != sharer_) qlog("[i][viewer] sharer changed: %u", sender);
  const bool key = header.keyFrame() == 1;
  if (key) {
    qlog("[i][viewer] got key frame: %u", header.frameNo);
  } else if (lastFrame_ + 1 != header.frameNo) {
    qlog("[e][viewer] frame lost (%u -> %u)", lastFrame_, header.frameNo);
  } else if (lastFrame_ == 0) {
    qlog("[w][viewer] first frame is not a key frame!");
  }
  if (lastFrame_ == 0 && !key) {
    qlog("[i][viewer] waiting for 1st key frame...");
    requestKeyFrame();
    return;
  }
  if (sender != 0 && sender != sharer_) {
    sharer_ = sender;
    if (delegate_) delegate_->onSharerChanged(sender);
  }
  decoder_.configure(header.bitsPerPixel(), header.depth(), header.width, header.height);
  PixelInfo info;
  info.width = header.width;
  info.height = header.height;
  info.depth = header.depth();
  decoder_.getPixelInfo(info);
  decoder_.decode({data, length}, [this, &info](const VideoFrame& picture) {
    if (delegate_) delegate_->updateView(picture, info);
  });
  const bool inSequence = lastFrame_ + 1 == header.frameNo || key;
  lastFrame_ = header.frameNo;
  if (header.frameNo % 100 == 0) qlog("[i][viewer] got frame %u", header.frameNo);
  if (!inSequence) requestKeyFrame();
}

int Viewer::onSharerStopped(uint32_t memberId) {
  if (memberId == sharer_ && sharer_ != 0) {
    sharer_ = 0;
    if (delegate_) delegate_->onSharerChanged(0);
  }
  return 0;
}

int Viewer::sendMouse(uint16_t x, uint16_t y, uint32_t value) {
  if (active_ && channel_) channel_->sendMouse(x, y, value, sharer_);
  return 0;
}

int Viewer::onKeybdEvent(uint32_t keyCode, uint32_t flags) {
  if (!active_ || !keyEncoder_ || !channel_) return 0;
  keyEncoder_->encode(keyCode & 0xFF, flags, [this](uint32_t keysym, bool down) {
    channel_->sendKey(keysym, down ? 1 : 0, sharer_);
  });
  return 0;
}

void Viewer::focusChanged(bool gained) {
  if (!active_ || !keyEncoder_ || !channel_) return;
  keyEncoder_->setFocus(gained, [this](uint32_t keysym, bool down) {
    channel_->sendKey(keysym, down ? 1 : 0, sharer_);
  });
  qlog(gained ? "[i][viewer] app got fucus" : "[i][viewer] app lost focus");
}

int Viewer::onNativeEvent(const std::string& event, const std::string& argument) {
  if (event == "deactivated") {
    focusChanged(false);
  } else if (event == "activated") {
    focusChanged(true);
  } else if (event == "member-") {
    // A member id that is no number changes nothing.
    const auto member = memberNumber(argument);
    if (member && *member == int64_t(sharer_)) {
      if (sharer_ != 0 && delegate_) delegate_->onSharerChanged(0);
      sharer_ = 0;
    }
  }
  return 0;
}

}  // namespace qemedia::model
