#include "casting/mirror/pulse_output_backend.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

namespace casting {

struct PulseOutputBackend::Impl {
  // One caller at a time on the loop and its context.
  std::recursive_mutex mutex;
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

// The change events of the server's sinks, on a threaded loop of its own
// (made at the first listener): the synchronous loop above never waits on it.
struct PulseOutputBackend::Watcher {
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  bool subscribed = false;
  std::mutex mutex;  // the listeners; taken inside the loop's lock
  ListenerId next = 1;
  struct Entry {
    uint32_t device;
    Property property;
    std::function<void()> listener;
  };
  std::map<ListenerId, Entry> listeners;

  ~Watcher() {
    if (loop) pa_threaded_mainloop_stop(loop);
    if (context) {
      pa_context_disconnect(context);
      pa_context_unref(context);
    }
    if (loop) pa_threaded_mainloop_free(loop);
  }

  static void onEvent(pa_context*, pa_subscription_event_type_t type, uint32_t index, void* user) {
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK ||
        (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE)
      return;
    auto* w = static_cast<Watcher*>(user);
    std::vector<std::function<void()>> calls;
    {
      std::lock_guard lock(w->mutex);
      for (const auto& [id, e] : w->listeners)
        if (e.device == index + 1) calls.push_back(e.listener);
    }
    // Still inside the loop's lock: a removal waits for these to end.
    for (const auto& call : calls) call();
  }

  // False when the server cannot be reached.
  bool start(const std::string& server) {
    loop = pa_threaded_mainloop_new();
    if (!loop) return false;
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "velacord-cast-watch");
    if (!context) return false;
    pa_context_set_state_callback(
        context,
        [](pa_context*, void* l) {
          pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(l), 0);
        },
        loop);
    if (pa_context_connect(context, server.empty() ? nullptr : server.c_str(),
                           PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(loop) < 0)
      return false;
    pa_threaded_mainloop_lock(loop);
    pa_context_state_t state;
    while ((state = pa_context_get_state(context)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state))
      pa_threaded_mainloop_wait(loop);
    bool ok = state == PA_CONTEXT_READY;
    if (ok) {
      pa_context_set_subscribe_callback(context, &Watcher::onEvent, this);
      pa_operation* op = pa_context_subscribe(
          context, PA_SUBSCRIPTION_MASK_SINK,
          [](pa_context*, int, void* l) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(l), 0);
          },
          loop);
      ok = op != nullptr;
      if (op) {
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop);
        pa_operation_unref(op);
      }
    }
    pa_threaded_mainloop_unlock(loop);
    return ok;
  }
};

PulseOutputBackend::PulseOutputBackend(std::unique_ptr<Impl> impl, std::string server)
    : impl_(std::move(impl)), server_(std::move(server)) {}
PulseOutputBackend::~PulseOutputBackend() = default;

int32_t PulseOutputBackend::addPropertyListener(uint32_t device, Property property,
                                                std::function<void()> listener, ListenerId& id) {
  if (!watcher_) {
    auto watcher = std::make_unique<Watcher>();
    if (!watcher->start(server_)) return PA_ERR_CONNECTIONREFUSED;
    watcher_ = std::move(watcher);
  }
  if (!hasOutputStreams(device)) return PA_ERR_NOENTITY;
  pa_threaded_mainloop_lock(watcher_->loop);
  {
    std::lock_guard lock(watcher_->mutex);
    id = watcher_->next++;
    watcher_->listeners[id] = {device, property, std::move(listener)};
  }
  pa_threaded_mainloop_unlock(watcher_->loop);
  return 0;
}

int32_t PulseOutputBackend::removePropertyListener(uint32_t device, Property property,
                                                   ListenerId id) {
  if (!watcher_) return PA_ERR_NOENTITY;
  pa_threaded_mainloop_lock(watcher_->loop);
  bool erased = false;
  {
    std::lock_guard lock(watcher_->mutex);
    const auto it = watcher_->listeners.find(id);
    if (it != watcher_->listeners.end() && it->second.device == device &&
        it->second.property == property) {
      watcher_->listeners.erase(it);
      erased = true;
    }
  }
  pa_threaded_mainloop_unlock(watcher_->loop);
  return erased ? 0 : PA_ERR_NOENTITY;
}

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
  return std::unique_ptr<PulseOutputBackend>(
      new PulseOutputBackend(std::move(impl), server ? server : ""));
}

std::vector<uint32_t> PulseOutputBackend::deviceIDs() {
  std::lock_guard lock(impl_->mutex);
  std::vector<uint32_t> out;
  for (const auto& s : impl_->sinks()) out.push_back(s.index + 1);
  return out;
}

std::optional<bool> PulseOutputBackend::hasOutputStreams(uint32_t id) {
  std::lock_guard lock(impl_->mutex);
  for (const auto& s : impl_->sinks())
    if (s.index + 1 == id) return true;
  return std::nullopt;
}

std::optional<std::string> PulseOutputBackend::deviceName(uint32_t id) {
  std::lock_guard lock(impl_->mutex);
  for (const auto& s : impl_->sinks())
    if (s.index + 1 == id) return s.description;
  return std::nullopt;
}

uint32_t PulseOutputBackend::defaultOutputDevice() {
  std::lock_guard lock(impl_->mutex);
  const std::string name = impl_->defaultSinkName();
  for (const auto& s : impl_->sinks())
    if (s.name == name) return s.index + 1;
  return 0;
}

bool PulseOutputBackend::setDefaultOutputDevice(uint32_t id) {
  std::lock_guard lock(impl_->mutex);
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

int32_t PulseOutputBackend::volumeScalar(uint32_t id, float& value) {
  std::lock_guard lock(impl_->mutex);
  for (const auto& s : impl_->sinks())
    if (s.index + 1 == id) return value = std::min(1.0f, s.volume), 0;
  return PA_ERR_NOENTITY;
}

int32_t PulseOutputBackend::mute(uint32_t id, uint32_t& value) {
  std::lock_guard lock(impl_->mutex);
  for (const auto& s : impl_->sinks())
    if (s.index + 1 == id) return value = s.muted ? 1 : 0, 0;
  return PA_ERR_NOENTITY;
}

std::vector<std::pair<std::string, std::string>> PulseOutputBackend::captureSources() {
  std::lock_guard lock(impl_->mutex);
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
