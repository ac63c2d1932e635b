/*
 * Loads the plugin library, checks its entry point, ABI version and exports, and attaches its host
 * APIs to the link of each connected engine. wire() gives the library adapter objects that know
 * their engine or share the picture picker; calls from the app go through them to HostApiService,
 * the channel registry or the picker, and failures come back as MethodError values. unwire()
 * undoes this when the engine goes. The exports table is used until the last engine is unwired, so
 * the library has to stay loaded that long.
 */
#include "platform/host/domain_module_host.h"

#include <dlfcn.h>

#include <QLoggingCategory>

#include "app/services/host_api/host_api_codec.h"
#include "platform/host/command_router.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/picture_picker.h"
#include "plugins/domain_module/domain_module_plugin.h"

namespace devhost {

namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using channels::MethodError;
namespace dm = domain_module;

// These names are the keys the registry is searched with. forwardToRegistry's reply callback keeps
// the bare pointer, so the text needs static storage, as these literals have.
constexpr const char* kMeetingToHostCommand =
    "dev.front.hostapi.ZelkMeetingMainHostApi.toHostCommand";
constexpr const char* kMeetingToHostWithResponse =
    "dev.front.hostapi.ZelkMeetingMainHostApi.toHostWithResponse";

MethodError toMethodError(const HostApiError& e) { return {e.code, e.message, e.details}; }

// Used for null arguments: missing("sendCommand", "a BaseCommand") reads "sendCommand needs a
// BaseCommand".
MethodError missing(const char* operation, const char* what) {
  return {"bad_args", std::string(operation) + " needs " + what, {}};
}

MethodError notSupported(const std::string& what) {
  return {kNotSupported, "the dev host does not serve " + what, {}};
}

// Api2Host of one engine, answered by the host's HostApiService.
class EngineApi2Host : public dm::Api2Host {
 public:
  // The library's calls do not name an engine, so each engine gets its own object with the id
  // stored in it. `api` is held by reference and must outlive the object.
  EngineApi2Host(HostApiService& api, EngineId engine) : api_(api), engine_(engine) {}

  void toHostMessage(const Front2NAMessage* message,
                     dm::Completion<EncodableValue> completion) override {
    if (!message) {
      completion(std::nullopt, missing("toHostMessage", "a Front2NAMessage"));
      return;
    }
    // The completion moves into the callback, so it stays alive if the answer comes later. It
    // receives either an error or a value, with nullopt in the other place.
    api_.toHostMessage(engine_, *message,
                       [completion = std::move(completion)](EncodableValue result,
                                                            std::optional<HostApiError> error) {
                         if (error)
                           completion(std::nullopt, toMethodError(*error));
                         else
                           completion(std::move(result), std::nullopt);
                       });
  }

  void sendCommand(const BaseCommand* baseCommand, std::optional<MethodError>& error) override {
    if (!baseCommand) {
      error = missing("sendCommand", "a BaseCommand");
      return;
    }
    // A refused command becomes an error reply to the app. Only CommandRejected is caught; other
    // exceptions pass on to the caller.
    try {
      api_.sendCommand(engine_, *baseCommand);
    } catch (const CommandRejected& e) {
      error = MethodError{"command_rejected", e.what(), {}};
    }
  }

  void registerReceiver(const std::vector<std::string>* commandKeys,
                        std::optional<MethodError>& error) override {
    if (!commandKeys) {
      error = missing("registerReceiver", "a list of texts");
      return;
    }
    try {
      api_.registerReceiver(engine_, *commandKeys);
    } catch (const CommandRejected& e) {
      error = MethodError{"receiver_rejected", e.what(), {}};
    }
  }

  // The dev host knows no users beyond what later work gives it.
  EncodableValue getUsersInfoWith(const EncodableList* imids,
                                  std::optional<MethodError>& error) override {
    // Null ids set the error, yet the empty list is returned in both cases, since the signature
    // asks for a value.
    if (!imids) error = missing("getUsersInfoWith", "a list of ids");
    return EncodableList{};
  }

 private:
  HostApiService& api_;
  EngineId engine_;
};

using Answer = std::function<void(std::optional<EncodableValue>, std::optional<MethodError>)>;

// Hands a call the library has checked to the host service that serves its
// channel in the host's registry, and takes that service's envelope apart.
// False when no service serves the channel.
bool forwardToRegistry(DevHost& host, EngineId engine, const char* channel, EncodableList args,
                       Answer answer) {
  const HostChannelHandler* handler = host.channels().find(channel);
  if (!handler) return false;
  // Registry handlers take encoded bytes, so the checked arguments are encoded again. The buffer
  // lives until this function returns; a handler that answers later must not keep the pointer.
  const channels::ByteBuffer bytes = host_api::codec().encode(EncodableValue(std::move(args)));
  // A copy, so the callable stays alive even if its registry entry is replaced while it runs.
  HostChannelHandler serve = *handler;
  serve(engine, bytes.data(), bytes.size(),
        [answer = std::move(answer), channel](const uint8_t* data, size_t size) {
          // Zero bytes are read as a call nobody handled and become not_supported with the
          // channel's name.
          if (size == 0) return answer(std::nullopt, notSupported(channel));
          EncodableValue envelope;
          try {
            envelope = host_api::codec().decode(data, size);
          } catch (const std::exception&) {
            // Bytes that do not decode, or need more memory than there is: answered below
            // like any other envelope that cannot be read.
          }
            const auto* list = envelope.getIf<EncodableList>();
            // One element is a result, three are an error's code, message and details: ["x"]
            // answers "x", while ["bad", null, null] answers the error "bad" without a message.
            // Other shapes, such as two elements or a code that is not text, fall through to
            // host-error.
            if (list && list->size() == 1) return answer((*list)[0], std::nullopt);
            if (list && list->size() == 3 && (*list)[0].is<std::string>()) {
              const auto* message = (*list)[1].getIf<std::string>();
              return answer(
                  std::nullopt,
                  MethodError{(*list)[0].as<std::string>(),
                              message ? std::optional(*message) : std::nullopt, (*list)[2]});
            }
          answer(std::nullopt, MethodError{"host-error", "a host service answered garbage", {}});
        });
  return true;
}

// Both places are filled even when a pointer is null, so the params stay second: a null command
// gives [null, {...}].
EncodableList meetingArguments(const std::string* command, const EncodableMap* params) {
  return {command ? EncodableValue(*command) : EncodableValue(),
          params ? EncodableValue(*params) : EncodableValue()};
}

// The meeting window's host API: calls go to the host service that serves
// them (the meeting relay), when there is one.
class EngineMeetingHostApi : public dm::ZelkMeetingMainHostApi {
 public:
  EngineMeetingHostApi(DevHost& host, EngineId engine) : host_(host), engine_(engine) {}

  void toHostCommand(const std::string* command, const EncodableMap* params,
                     std::optional<MethodError>& error) override {
    // The outer optional is set once the service has answered, and the inner one holds its error,
    // if any; success is thus a set outer with an empty inner. The slot is shared so that an
    // answer arriving after this method has returned still writes to live memory, where it is
    // ignored.
    auto outcome = std::make_shared<std::optional<std::optional<MethodError>>>();
    const bool served =
        forwardToRegistry(host_, engine_, kMeetingToHostCommand, meetingArguments(command, params),
                          [outcome](std::optional<EncodableValue>, std::optional<MethodError> e) {
                            *outcome = std::move(e);
                          });
    if (!served) {
      error = notSupported("the meeting command '" + (command ? *command : "") + "'");
    } else if (!outcome->has_value()) {
      // The outcome has to be known when this method returns, so a service that answers later
      // counts as an error even though it was handed the command.
      error = MethodError{"host-error", "the meeting command was not answered at once", {}};
    } else {
      error = std::move(**outcome);
    }
  }

  void toHostWithResponse(const std::string* command, const EncodableMap* params,
                          dm::Completion<EncodableMap> completion) override {
    // The callback and the branch for an unserved channel both need the completion, so it is
    // shared, not moved into one of them. They cannot both run: forwardToRegistry returns false
    // before it has called a service.
    auto shared = std::make_shared<dm::Completion<EncodableMap>>(std::move(completion));
    const bool served = forwardToRegistry(
        host_, engine_, kMeetingToHostWithResponse, meetingArguments(command, params),
        [shared](std::optional<EncodableValue> result, std::optional<MethodError> e) {
          if (e) return (*shared)(std::nullopt, std::move(e));
          // A result that is not a map counts as no result: the completion then gets neither a
          // value nor an error.
          if (const auto* map = result ? result->getIf<EncodableMap>() : nullptr)
            return (*shared)(*map, std::nullopt);
          (*shared)(std::nullopt, std::nullopt);
        });
    if (!served)
      (*shared)(std::nullopt,
                notSupported("the meeting request '" + (command ? *command : "") + "'"));
  }

 private:
  DevHost& host_;
  EngineId engine_;
};

// Beauty, AR cases and the user's preferences of the AR settings: no part of
// the dev host serves them. Pictures are picked by the host's script.
class EngineARSettingHostApi : public dm::ARSettingHostApi {
 public:
  explicit EngineARSettingHostApi(std::shared_ptr<PicturePicker> pictures)
      : pictures_(std::move(pictures)) {}

  // Setting `error` is the whole answer of these stubs; the getters also return an empty value
  // because their signature needs one.
  void setBeauty(const EncodableValue*, const EncodableValue*, Error& error) override {
    error = notSupported("setBeauty");
  }
  void startOrStopBeautiful(const EncodableValue*, Error& error) override {
    error = notSupported("startOrStopBeautiful");
  }
  EncodableValue getStringValueFromUserSharePref(const EncodableValue*, const EncodableValue*,
                                                 Error& error) override {
    error = notSupported("getStringValueFromUserSharePref");
    return {};
  }
  void setStringValueToUserSharePref(const EncodableValue*, const EncodableValue*,
                                     Error& error) override {
    error = notSupported("setStringValueToUserSharePref");
  }
  EncodableValue getBooleanValueFromUserSharePref(const EncodableValue*, const EncodableValue*,
                                                  Error& error) override {
    error = notSupported("getBooleanValueFromUserSharePref");
    return {};
  }
  void setBooleanValueToUserSharePref(const EncodableValue*, const EncodableValue*,
                                      Error& error) override {
    error = notSupported("setBooleanValueToUserSharePref");
  }
  void loadCase(int64_t, Error& error) override { error = notSupported("loadCase"); }
  void clearCase(Error& error) override { error = notSupported("clearCase"); }
  void updateBackground(Error& error) override { error = notSupported("updateBackground"); }
  void changeMirror(const EncodableValue*, Error& error) override {
    error = notSupported("changeMirror");
  }
  void closeBeauty(Error& error) override { error = notSupported("closeBeauty"); }
  void pickPicture(dm::Completion<std::string> completion) override {
    // Without a path, the pick's code and message go to the app as the error.
    PicturePicker::Pick picked = pictures_->pick();
    if (picked.path) return completion(std::move(picked.path), std::nullopt);
    completion(std::nullopt, MethodError{picked.code, picked.message, {}});
  }

 private:
  std::shared_ptr<PicturePicker> pictures_;
};

}  // namespace

// Handlers and pending replies the library made live inside the engine links,
// which may outlast this object; so the library stays mapped for the rest of
// the process (RTLD_NODELETE) and dlclose only drops the handle.
struct DomainModuleHost::Library {
  explicit Library(const std::string& path) {
    // RTLD_NOW resolves the library's symbols during the load, so an undefined function fails here
    // and not at a later call. RTLD_LOCAL keeps its symbols out of the lookup for libraries loaded
    // afterwards.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
      // dlerror() clears its message when read, so it is called once and kept; it can return null.
      // As the constructor throws, the destructor does not run and dlclose gets no null handle.
      const char* why = dlerror();
      throw DomainModuleLoadError("cannot load the domain_module plugin '" + path +
                                  "': " + (why ? why : "unknown error"));
    }
  }
  ~Library() { dlclose(handle); }
  void* handle = nullptr;
};

std::string defaultDomainModulePath() {
#ifdef VELACORD_DEFAULT_DOMAIN_MODULE
  return VELACORD_DEFAULT_DOMAIN_MODULE;
#else
  // A name without a slash makes dlopen search the loader's library paths.
  return "libdomain_module.so";
#endif
}

DomainModuleHost::DomainModuleHost(DevHost& host, HostApiService& api,
                                   const std::string& libraryPath)
    : host_(host), api_(api) {
  pictures_ = std::make_shared<PicturePicker>(PicturePicker::fromEnvironment());
  const std::string path = libraryPath.empty() ? defaultDomainModulePath() : libraryPath;
  library_ = std::make_shared<Library>(path);
  auto getExports = reinterpret_cast<dm::DomainModuleGetExportsFunction>(
      dlsym(library_->handle, dm::kDomainModuleEntry));
  if (!getExports)
    throw DomainModuleLoadError("'" + path + "' is not the domain_module plugin: it has no " +
                                dm::kDomainModuleEntry);
  // The host passes the version it was built with and takes null as a refusal, so the table is not
  // read before both sides agree on it.
  exports_ = getExports(dm::kDomainModuleAbiVersion);
  if (!exports_)
    throw DomainModuleLoadError(
        "the domain_module plugin '" + path + "' does not speak ABI version " +
        std::to_string(dm::kDomainModuleAbiVersion) + " (rebuild it with this host)");
  // wire() and unwire() call these without a test, so a table with a gap is refused here, before
  // any engine is touched.
  if (!exports_->registerWith || !exports_->api2HostSetup ||
      !exports_->zelkMeetingMainHostApiSetup || !exports_->arSettingHostApiSetup ||
      !exports_->makeApi2Front || !exports_->makeZelkMeetingMainFrontApi)
    throw DomainModuleLoadError("the domain_module plugin '" + path + "' lacks an export");

  // Engines already connected sent their signal before this object was listening, so they are
  // wired here. One that is present but not yet connected waits for engineConnected.
  for (EngineId engine : host_.engines())
    if (EngineLink* link = host_.engine(engine); link && link->isConnected()) wire(engine);
  connect(&host_, &DevHost::engineConnected, this, [this](qint64 engine) { wire(engine); });
  connect(&host_, &DevHost::engineGone, this, [this](qint64 engine) { unwire(engine); });
}

// Each unwire() erases its entry, which ends the loop. It takes the id by value, because the key
// it comes from is destroyed on the way.
DomainModuleHost::~DomainModuleHost() {
  while (!engines_.empty()) unwire(engines_.begin()->first);
}

void DomainModuleHost::wire(EngineId engine) {
  EngineLink* link = host_.engine(engine);
  // An engine that is already wired is left alone, which keeps one registrar and one set of
  // senders per engine.
  if (!link || engines_.count(engine)) return;
  Wired wired;
  wired.link = link;
  wired.registrar = std::make_unique<channels::PluginRegistrar>(link);
  exports_->registerWith(*wired.registrar);
  exports_->api2HostSetup(link, std::make_shared<EngineApi2Host>(api_, engine));
  exports_->zelkMeetingMainHostApiSetup(link,
                                        std::make_shared<EngineMeetingHostApi>(host_, engine));
  exports_->arSettingHostApiSetup(link, std::make_shared<EngineARSettingHostApi>(pictures_));
  // The host owns the link; the senders only borrow it.
  const std::shared_ptr<channels::BinaryMessenger> borrowed(std::shared_ptr<void>(), link);
  // `borrowed` has an empty owner, so it points at the link but deletes nothing. The senders
  // therefore do not keep the link alive, which is why front() and meetingFront() test the
  // QPointer first.
  wired.front = exports_->makeApi2Front(borrowed);
  wired.meetingFront = exports_->makeZelkMeetingMainFrontApi(borrowed);
  engines_.emplace(engine, std::move(wired));
}

void DomainModuleHost::unwire(EngineId engine) {
  auto it = engines_.find(engine);
  if (it == engines_.end()) return;
  // Moved out and erased first, so front() returns null while the parts are taken down. The
  // registrar goes last, when `wired` leaves scope.
  Wired wired = std::move(it->second);
  engines_.erase(it);
  wired.front.reset();
  wired.meetingFront.reset();
  // The QPointer is null once the link has been deleted, and then there is nothing to clear. While
  // the link lives, its handlers must go, since the adapters behind them refer to api_ and host_.
  if (EngineLink* link = wired.link.data()) {
    exports_->api2HostSetup(link, nullptr);
    exports_->zelkMeetingMainHostApiSetup(link, nullptr);
    exports_->arSettingHostApiSetup(link, nullptr);
    // The setups above clear their own APIs when given null; the plugin's own channel is cleared
    // directly on the link.
    link->setMessageHandler(dm::DomainModulePlugin::kChannel, nullptr);
  }
}

// The pointer is borrowed: unwire() destroys the sender, so ask again for each use and do not
// store it.
dm::Api2Front* DomainModuleHost::front(EngineId engine) const {
  auto it = engines_.find(engine);
  return it == engines_.end() || !it->second.link ? nullptr : it->second.front.get();
}

dm::ZelkMeetingMainFrontApi* DomainModuleHost::meetingFront(EngineId engine) const {
  auto it = engines_.find(engine);
  return it == engines_.end() || !it->second.link ? nullptr : it->second.meetingFront.get();
}

}  // namespace devhost
