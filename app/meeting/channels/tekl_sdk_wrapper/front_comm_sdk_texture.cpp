#include "app/meeting/channels/tekl_sdk_wrapper/front_comm_sdk_texture.h"

#include <charconv>
#include <cstdlib>

#include "app/meeting/channels/tekl_sdk_wrapper/rtc_values.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_engine.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

using channels::EncodableMap;
using channels::EncodableValue;

namespace {

// The shortest text that reads back as the same double: the stream's six
// significant digits would turn 1920.125 into 1920.12.
std::string shortestText(double v) {
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, written.ptr);
}

// The report's number written as text and read back, so that "1280", 1280
// and 1280.0 all give 1280.0.
double asFloat(const EncodableValue& value, const char* key) {
  std::string text;
  if (value.is<std::string>()) {
    text = value.as<std::string>();
  } else if (rtc_values::isInt(value)) {
    text = std::to_string(value.longValue());
  } else if (value.is<double>()) {
    text = shortestText(value.as<double>());
  } else {
    throw RtcAnswerTypeError(std::string("\"") + key + "\" is no number");
  }
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size()) {
    throw RtcAnswerTypeError(std::string("\"") + key + "\" is no number: " + text);
  }
  return parsed;
}

}  // namespace

TextureStream::Subscription TextureStream::listen(Handler handler) const {
  auto shared = std::make_shared<Handler>(std::move(handler));
  FrontCommSdkTexture::instance().listeners_.emplace_back(textureId_, shared);
  return Subscription(shared);
}

FrontCommSdkTexture& FrontCommSdkTexture::instance() {
  static FrontCommSdkTexture registry;
  return registry;
}

QCoro::Task<int64_t> FrontCommSdkTexture::createTextureRenderer() {
  co_return co_await ZKRtcEngine::instance().createTexture();
}

TextureStream FrontCommSdkTexture::getStream(int64_t textureId) const {
  return TextureStream(textureId);
}

std::optional<TextureSize> FrontCommSdkTexture::getSize(int64_t textureId) const {
  auto it = sizeMap_.find(textureId);
  if (it == sizeMap_.end()) return std::nullopt;
  return it->second;
}

void FrontCommSdkTexture::setMirror(int64_t textureId, bool mirrored) {
  mirrorMap_[textureId] = mirrored ? 1 : 0;
  logI("textureid:" + std::to_string(textureId) + ", setMirror :" + (mirrored ? "true" : "false"));
  post(textureId);
}

std::optional<int64_t> FrontCommSdkTexture::getMirror(int64_t textureId) const {
  auto it = mirrorMap_.find(textureId);
  if (it == mirrorMap_.end()) return std::nullopt;
  return it->second;
}

QCoro::Task<bool> FrontCommSdkTexture::setVideoRenderScaleMode(int64_t textureId, int64_t match,
                                                               int64_t mismatch) {
  auto old = [](const std::map<int64_t, int64_t>& m, int64_t id) -> std::optional<int64_t> {
    auto it = m.find(id);
    if (it == m.end()) return std::nullopt;
    return it->second;
  };
  const bool changed = old(matchOrientViewModeMap_, textureId) != match ||
                       old(mismatchOrientViewModeMap_, textureId) != mismatch;
  matchOrientViewModeMap_[textureId] = match;
  mismatchOrientViewModeMap_[textureId] = mismatch;
  if (changed) {
    logI("textureid:" + std::to_string(textureId) + ", mismatch :" + std::to_string(mismatch) +
         ", mach:" + std::to_string(match));
    post(textureId);
  }
  co_return true;
}

VideoRenderScaleMode FrontCommSdkTexture::getViewMode(int64_t textureId,
                                                      bool orientationMatches) const {
  const auto& table = orientationMatches ? matchOrientViewModeMap_ : mismatchOrientViewModeMap_;
  auto it = table.find(textureId);
  if (it == table.end()) return VideoRenderScaleMode::fit;
  return it->second == 1 ? VideoRenderScaleMode::fit : VideoRenderScaleMode::cropFill;
}

QCoro::Task<bool> FrontCommSdkTexture::updateTextureRendererSize(int64_t, int64_t, int64_t) {
  co_return true;
}

void FrontCommSdkTexture::textureRendererControllerEventListener(EncodableMap event) {
  engine::Scheduler::current().singleShot(10, [this, event = std::move(event)] {
    try {
      apply(event);
    } catch (...) {
      engine::reportUncaught(std::current_exception());
    }
  });
}

void FrontCommSdkTexture::apply(const EncodableMap& event) {
  const EncodableValue* type = event.find(EncodableValue("type"));
  if (!type || !type->is<std::string>() || type->as<std::string>() != "update") return;
  const int64_t textureId = rtc_values::readInt(event, "textureId");
  const EncodableValue* w = event.find(EncodableValue("width"));
  const EncodableValue* h = event.find(EncodableValue("height"));
  if (!w || !h) throw RtcAnswerTypeError("a frame-size report lacks its size");
  const TextureSize size{asFloat(*w, "width"), asFloat(*h, "height")};
  sizeMap_[textureId] = size;
  post(textureId);
  logI("textureRendererController textureid:" + std::to_string(textureId) +
       ", width :" + shortestText(size.width) + ", height :" + shortestText(size.height));
}

void FrontCommSdkTexture::post(int64_t textureId) {
  const EncodableMap event{{"textureId", textureId}, {"type", "update"}};
  std::vector<std::shared_ptr<TextureStream::Handler>> live;
  std::erase_if(listeners_, [](const auto& entry) { return entry.second.expired(); });
  for (const auto& [id, handler] : listeners_) {
    if (id != textureId) continue;
    if (auto h = handler.lock()) live.push_back(std::move(h));
  }
  for (const auto& h : live) (*h)(event);
}

void FrontCommSdkTexture::reset() {
  sizeMap_.clear();
  mirrorMap_.clear();
  matchOrientViewModeMap_.clear();
  mismatchOrientViewModeMap_.clear();
  listeners_.clear();
}

void FrontVideoView::setRenderScaleMode(int64_t textureId, VideoRenderScaleMode match,
                                        VideoRenderScaleMode mismatch) {
  auto value = [](VideoRenderScaleMode m) { return m == VideoRenderScaleMode::cropFill ? 0 : 1; };
  engine::detach(FrontCommSdkTexture::instance().setVideoRenderScaleMode(textureId, value(match),
                                                                         value(mismatch)));
}
