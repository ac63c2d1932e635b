#include "casting/mirror/pulse_output_backend.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <functional>
#include <map>

namespace casting {

struct PulseOutputBackend::Impl {
  pa_mainloop* loop = nullptr;
  pa_context* context = nullptr;

  ~Impl() {
    if (context) {
      pa_context_disconnect(context);
      pa_context_unref(context);
    }
    if (loop) pa_mainloop_free(loop);
  }

  // Runs the loop until the operation is done; false when it failed.
  bool run(pa_operation* op) {
    if (!op) return false;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
      if (pa_mainloop_iterate(loop, 1, nullptr) < 0) break;
    }
    const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_unref(op);
    return done;
  }

  struct Sink {
    uint32_t index;
    std::string name, description;
    float volume = 0;
    bool muted = false;
  };
  std::vector<Sink> sinks() {
    std::vector<Sink> out;
    run(pa_context_get_sink_info_list(
        context,
        [](pa_context*, const pa_sink_info* info, int eol, void* user) {
          if (eol || !info) return;
          static_cast<std::vector<Sink>*>(user)->push_back(
              {info->index, info->name ? info->name : "",
               info->description ? info->description : "",
               static_cast<float>(pa_cvolume_avg(&info->volume)) / PA_VOLUME_NORM,
               info->mute != 0});
        },
        &out));
    return out;
  }
  std::string defaultSinkName() {
    std::string out;
    run(pa_context_get_server_info(
        context,
        [](pa_context*, const pa_server_info* info, void* user) {
          if (info && info->default_sink_name)
            *static_cast<std::string*>(user) = info->default_sink_name;
        },
        &out));
    return out;
  }
};

PulseOutputBackend::PulseOutputBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PulseOutputBackend::~PulseOutputBackend() = default;

std::unique_ptr<PulseOutputBackend> PulseOutputBackend::connect(const char* server) {
  auto impl = std::make_unique<Impl>();
  impl->loop = pa_mainloop_new();
  if (!impl->loop) return nullptr;
  impl->context = pa_context_new(pa_mainloop_get_api(impl->loop), "velacord-cast");
  if (!impl->context ||
      pa_context_connect(impl->context, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    return nullptr;
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(impl->context);
    if (state == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(state)) return nullptr;
    if (pa_mainloop_iterate(impl->loop, 1, nullptr) < 0) return nullptr;
  }
  return std::unique_ptr<PulseOutputBackend>(new PulseOutputBackend(std::move(impl)));
}

std::vector<uint32_t> PulseOutputBackend::deviceIDs() {
  std::vector<uint32_t> out;
  for (const auto& s : impl_->sinks()) out.push_back(s.index + 1);
  return out;
}

std::optional<bool> PulseOutputBackend::hasOutputStreams(uint32_t id) {
  for (const auto& s : impl_->sinks())
    if (s.index + 1 == id) return true;
  return std::nullopt;
}

std::optional<std::string> PulseOutputBackend::deviceName(uint32_t id) {
  for (const auto& s : impl_->sinks())
    if (s.index + 1 == id) return s.description;
  return std::nullopt;
}

uint32_t PulseOutputBackend::defaultOutputDevice() {
  const std::string name = impl_->defaultSinkName();
  for (const auto& s : impl_->sinks())
    if (s.name == name) return s.index + 1;
  return 0;
}

bool PulseOutputBackend::setDefaultOutputDevice(uint32_t id) {
  for (const auto& s : impl_->sinks()) {
    if (s.index + 1 != id) continue;
    bool ok = false;
    impl_->run(pa_context_set_default_sink(
        impl_->context, s.name.c_str(),
        [](pa_context*, int success, void* user) { *static_cast<bool*>(user) = success; }, &ok));
    return ok;
  }
  return false;
}

std::optional<float> PulseOutputBackend::volumeScalar(uint32_t id) {
  for (const auto& s : impl_->sinks())
    if (s.index + 1 == id) return std::min(1.0f, s.volume);
  return std::nullopt;
}

std::optional<bool> PulseOutputBackend::isMuted(uint32_t id) {
  for (const auto& s : impl_->sinks())
    if (s.index + 1 == id) return s.muted;
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> PulseOutputBackend::captureSources() {
  std::map<uint32_t, std::string> sinkNames;
  for (const auto& s : impl_->sinks()) sinkNames[s.index] = s.description;
  struct Collect {
    std::map<uint32_t, std::string>* sinks;
    std::vector<std::pair<std::string, std::string>> sources;
  } collect{&sinkNames, {}};
  impl_->run(pa_context_get_source_info_list(
      impl_->context,
      [](pa_context*, const pa_source_info* info, int eol, void* user) {
        if (eol || !info) return;
        auto* c = static_cast<Collect*>(user);
        std::string source = info->name ? info->name : "";
        // A monitor records what its sink plays: it bears the sink's name.
        auto it = c->sinks->find(info->monitor_of_sink);
        if (info->monitor_of_sink != PA_INVALID_INDEX && it != c->sinks->end())
          c->sources.emplace_back(it->second, std::move(source));
        else
          c->sources.emplace_back(info->description ? info->description : "", std::move(source));
      },
      &collect));
  return collect.sources;
}

std::vector<std::string> PulseOutputBackend::captureDeviceNames() {
  std::vector<std::string> names;
  for (auto& [name, source] : captureSources()) names.push_back(std::move(name));
  return names;
}

std::optional<std::string> PulseOutputBackend::captureSourceName(const std::string& deviceName) {
  for (auto& [name, source] : captureSources())
    if (name == deviceName) return std::move(source);
  return std::nullopt;
}

}  // namespace casting
