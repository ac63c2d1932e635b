// The kit's side of the browser plug-in interface, linked into a bundle: the
// three exports, the instance calls, and the script object that carries a
// JSAPI to the page. Work the bundle posts on its main dispatch queue runs on
// the browser's plug-in thread: each post asks the browser for an async call
// that drains the queue, and the queue's next timer becomes a browser timer.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <mutex>
#include <set>

#include "platform/dispatch/queue.h"
#include "platform/npapi/browser_host.h"
#include "platform/npapi/display_layer.h"
#include "platform/npapi/jsapi_auto.h"
#include "platform/npapi/plugin_core.h"

#define NP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

NPNetscapeFuncs g_browser{};
FB::FactoryBasePtr g_factory;

struct Instance {
  std::string mimetype;
  FB::BrowserHostPtr host;
  FB::PluginCorePtr plugin;
  std::shared_ptr<FB::PluginWindowMac> window;
  std::shared_ptr<ca::Layer> rootLayer;
  bool coreAnimation = false;
  NPObject* scriptable = nullptr;
};

// The instances the main-queue pump may ask the browser through. Guarded:
// the wake-up comes from any posting thread.
std::mutex g_pumpMutex;
std::vector<NPP> g_live;
std::atomic<bool> g_drainPending{false};
uint32_t g_timer = 0;
NPP g_timerOwner = nullptr;

void drainMainQueue(void*);

// Runs what the bundle posted to its main queue. The browser's thread is no
// caller a task's failure can reach, and an exception must not unwind into
// the browser: a failed task is said on the console and the tasks after it
// still run.
void drainGuarded() {
  for (;;) {
    try {
      dispatch::mainQueue().drain();
      return;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "plug-in: a task of the main queue failed: %s\n", e.what());
    }
  }
}

void wakeMainQueue() {
  std::lock_guard lock(g_pumpMutex);
  if (g_live.empty() || !g_browser.pluginthreadasynccall) return;
  if (g_drainPending.exchange(true)) return;
  g_browser.pluginthreadasynccall(g_live.front(), drainMainQueue, nullptr);
}

void onTimer(NPP, uint32_t) { drainMainQueue(nullptr); }

void drainMainQueue(void*) {
  g_drainPending = false;
  drainGuarded();
  const auto next = dispatch::mainQueue().untilNextTimer();
  std::lock_guard lock(g_pumpMutex);
  if (g_timer && g_browser.unscheduletimer) g_browser.unscheduletimer(g_timerOwner, g_timer);
  g_timer = 0;
  if (next.count() >= 0 && !g_live.empty() && g_browser.scheduletimer) {
    g_timerOwner = g_live.front();
    g_timer = g_browser.scheduletimer(g_timerOwner, uint32_t(next.count()), false, onTimer);
  }
}

Instance* instanceOf(NPP npp) { return npp ? static_cast<Instance*>(npp->pdata) : nullptr; }

// The script object of a JSAPI.
struct ScriptObject : NPObject {
  std::weak_ptr<FB::JSAPI> api;
  std::weak_ptr<FB::BrowserHost> host;
};

std::string nameOf(NPIdentifier id) {
  if (!id || !g_browser.identifierisstring(id)) return {};
  NPUTF8* utf8 = g_browser.utf8fromidentifier(id);
  std::string name = utf8 ? utf8 : "";
  if (utf8) g_browser.memfree(utf8);
  return name;
}

NPObject* allocateScript(NPP, NPClass*) { return new ScriptObject(); }
void deallocateScript(NPObject* o) { delete static_cast<ScriptObject*>(o); }
void invalidateScript(NPObject* o) { static_cast<ScriptObject*>(o)->api.reset(); }

bool hasMethod(NPObject* o, NPIdentifier id) {
  auto api = static_cast<ScriptObject*>(o)->api.lock();
  return api && api->HasMethod(nameOf(id));
}

bool invoke(NPObject* o, NPIdentifier id, const NPVariant* args, uint32_t count,
            NPVariant* result) {
  auto* self = static_cast<ScriptObject*>(o);
  auto api = self->api.lock();
  auto host = self->host.lock();
  if (!api || !host || (count && !args)) return false;
  try {
    FB::VariantList in;
    for (uint32_t i = 0; i < count; ++i) in.push_back(host->toVariant(args[i]));
    *result = host->toNPVariant(api->Invoke(nameOf(id), in));
    return true;
  } catch (const std::exception& e) {
    host->setException(o, e.what());
    return false;
  }
}

bool invokeDefault(NPObject*, const NPVariant*, uint32_t, NPVariant*) { return false; }

bool hasProperty(NPObject* o, NPIdentifier id) {
  auto api = static_cast<ScriptObject*>(o)->api.lock();
  return api && api->HasProperty(nameOf(id));
}

bool getProperty(NPObject* o, NPIdentifier id, NPVariant* result) {
  auto* self = static_cast<ScriptObject*>(o);
  auto api = self->api.lock();
  auto host = self->host.lock();
  if (!api || !host) return false;
  *result = host->toNPVariant(api->GetProperty(nameOf(id)));
  return true;
}

bool setProperty(NPObject* o, NPIdentifier id, const NPVariant* value) {
  auto* self = static_cast<ScriptObject*>(o);
  auto api = self->api.lock();
  auto host = self->host.lock();
  if (!api || !host || !value) return false;
  try {
    api->SetProperty(nameOf(id), host->toVariant(*value));
    return true;
  } catch (const std::exception& e) {
    host->setException(o, e.what());
    return false;
  }
}

bool removeProperty(NPObject*, NPIdentifier) { return false; }

bool enumerate(NPObject* o, NPIdentifier** ids, uint32_t* count) {
  auto api = std::dynamic_pointer_cast<FB::JSAPIAuto>(static_cast<ScriptObject*>(o)->api.lock());
  if (!api || !ids || !count) return false;
  const auto& names = api->methodNames();
  *count = uint32_t(names.size());
  *ids = static_cast<NPIdentifier*>(
      g_browser.memalloc(uint32_t(sizeof(NPIdentifier) * names.size() + 1)));
  if (!*ids) return false;
  for (size_t i = 0; i < names.size(); ++i)
    (*ids)[i] = g_browser.getstringidentifier(names[i].c_str());
  return true;
}

NPClass g_scriptClass = {NP_CLASS_STRUCT_VERSION,
                         allocateScript,
                         deallocateScript,
                         invalidateScript,
                         hasMethod,
                         invoke,
                         invokeDefault,
                         hasProperty,
                         getProperty,
                         setProperty,
                         removeProperty,
                         enumerate,
                         nullptr};

NPError newInstance(const char* pluginType, NPP npp, uint16_t, int16_t argc, char* argn[],
                    char* argv[], void*) {
  if (!npp) return NPERR_INVALID_INSTANCE_ERROR;
  if (!g_factory) return NPERR_GENERIC_ERROR;
  auto inst = std::make_unique<Instance>();
  inst->mimetype = pluginType ? pluginType : "";
  std::map<std::string, std::string> params;
  for (int16_t i = 0; i < argc; ++i)
    if (argn && argn[i]) params[argn[i]] = argv && argv[i] ? argv[i] : "";
  NPBool cocoa = false, coreAnimation = false;
  if (g_browser.getvalue(npp, NPNVsupportsCocoaBool, &cocoa) != NPERR_NO_ERROR || !cocoa ||
      g_browser.setvalue(npp, NPPVpluginEventModel,
                         reinterpret_cast<void*>(intptr_t(NPEventModelCocoa))) != NPERR_NO_ERROR)
    return NPERR_INCOMPATIBLE_VERSION_ERROR;
  if (g_browser.getvalue(npp, NPNVsupportsCoreAnimationBool, &coreAnimation) == NPERR_NO_ERROR &&
      coreAnimation &&
      g_browser.setvalue(npp, NPPVpluginDrawingModel,
                         reinterpret_cast<void*>(intptr_t(NPDrawingModelCoreAnimation))) ==
          NPERR_NO_ERROR)
    inst->coreAnimation = true;
  try {
    inst->plugin = g_factory->createPlugin(inst->mimetype);
    if (!inst->plugin) return NPERR_GENERIC_ERROR;
    inst->host = std::make_shared<FB::BrowserHost>(npp, &g_browser);
    inst->plugin->SetHost(inst->host);
    inst->plugin->setParams(std::move(params));
  } catch (const std::exception&) {
    return NPERR_GENERIC_ERROR;
  }
  if (inst->coreAnimation) inst->rootLayer = std::make_shared<ca::Layer>();
  {
    std::lock_guard lock(g_pumpMutex);
    g_live.push_back(npp);
  }
  npp->pdata = inst.get();
  try {
    inst->plugin->onPluginReady();
  } catch (...) {
    // A refused instance is one the browser never destroys: it goes here.
    npp->pdata = nullptr;
    {
      std::lock_guard lock(g_pumpMutex);
      std::erase(g_live, npp);
    }
    inst->host->invalidate();
    throw;
  }
  inst.release();
  wakeMainQueue();
  return NPERR_NO_ERROR;
}

NPError destroyInstance(NPP npp, void**) {
  Instance* inst = instanceOf(npp);
  if (!inst) return NPERR_INVALID_INSTANCE_ERROR;
  // The instance goes whatever its shutdown does: the browser will not ask
  // again. A failed shutdown is the call's error.
  NPError result = NPERR_NO_ERROR;
  try {
    inst->plugin->shutdown();
  } catch (const std::bad_alloc&) {
    result = NPERR_OUT_OF_MEMORY_ERROR;
  } catch (const std::exception&) {
    result = NPERR_GENERIC_ERROR;
  }
  inst->plugin->ClearWindow();
  if (inst->scriptable) {
    static_cast<ScriptObject*>(inst->scriptable)->api.reset();
    g_browser.releaseobject(inst->scriptable);
  }
  inst->host->invalidate();
  {
    std::lock_guard lock(g_pumpMutex);
    std::erase(g_live, npp);
    if (g_timer && g_timerOwner == npp) {
      g_browser.unscheduletimer(npp, g_timer);
      g_timer = 0;
    }
    // A drain asked through this instance will not come.
    g_drainPending = false;
  }
  inst->plugin.reset();
  delete inst;
  npp->pdata = nullptr;
  drainGuarded();
  wakeMainQueue();
  return result;
}

NPError setWindow(NPP npp, NPWindow* window) {
  Instance* inst = instanceOf(npp);
  if (!inst) return NPERR_INVALID_INSTANCE_ERROR;
  if (!window) {
    inst->plugin->ClearWindow();
    inst->window.reset();
    return NPERR_NO_ERROR;
  }
  if (!inst->window) inst->window = std::make_shared<FB::PluginWindowMac>(inst->rootLayer);
  inst->window->setWindowSize(window->width, window->height);
  if (inst->rootLayer)
    inst->rootLayer->setFrame({0, 0, double(window->width), double(window->height)});
  inst->plugin->SetWindow(inst->window);
  return NPERR_NO_ERROR;
}

int16_t handleEvent(NPP npp, void* event) {
  Instance* inst = instanceOf(npp);
  if (!inst || !event || !inst->window) return 0;
  return inst->window->HandleEvent(*static_cast<NPCocoaEvent*>(event)) ? 1 : 0;
}

// Texts handed to the browser stay valid while the bundle is loaded.
const char* keptText(const std::string& text) {
  static std::mutex mutex;
  static std::set<std::string> texts;
  std::lock_guard lock(mutex);
  return texts.insert(text).first->c_str();
}

NPError getValue(NPP npp, NPPVariable variable, void* value) {
  Instance* inst = instanceOf(npp);
  if (!value) return NPERR_INVALID_PARAM;
  switch (variable) {
    case NPPVpluginNameString:
    case NPPVpluginDescriptionString: {
      if (!g_factory) return NPERR_GENERIC_ERROR;
      const std::string mime = inst ? inst->mimetype : std::string();
      *static_cast<const char**>(value) =
          keptText(variable == NPPVpluginNameString ? g_factory->getPluginName(mime)
                                                    : g_factory->getPluginDescription(mime));
      return NPERR_NO_ERROR;
    }
    case NPPVpluginWindowBool:
      if (!inst) return NPERR_INVALID_INSTANCE_ERROR;
      *static_cast<NPBool*>(value) = !inst->plugin->isWindowless();
      return NPERR_NO_ERROR;
    case NPPVpluginScriptableNPObject: {
      if (!inst) return NPERR_INVALID_INSTANCE_ERROR;
      if (!inst->scriptable) {
        FB::JSAPIPtr api;
        try {
          api = inst->plugin->getRootJSAPI();
        } catch (const std::exception&) {
        }
        if (!api) return NPERR_GENERIC_ERROR;
        auto* o = static_cast<ScriptObject*>(g_browser.createobject(npp, &g_scriptClass));
        if (!o) return NPERR_OUT_OF_MEMORY_ERROR;
        o->api = api;
        o->host = inst->host;
        inst->scriptable = o;
      }
      // The browser owns the reference it is given.
      *static_cast<NPObject**>(value) = g_browser.retainobject(inst->scriptable);
      return NPERR_NO_ERROR;
    }
    case NPPVpluginCoreAnimationLayer:
      if (!inst) return NPERR_INVALID_INSTANCE_ERROR;
      if (!inst->rootLayer) return NPERR_GENERIC_ERROR;
      *static_cast<void**>(value) = inst->rootLayer.get();
      return NPERR_NO_ERROR;
    default:
      return NPERR_GENERIC_ERROR;
  }
}

NPError setValue(NPP, NPNVariable, void*) { return NPERR_GENERIC_ERROR; }

// The instance calls as the browser gets them: nothing thrown in the
// plug-in's work crosses into the browser; an allocation that failed is the
// call's out-of-memory error, any other failure its generic error.
template <auto Call, typename... Args>
NPError guarded(Args... args) noexcept {
  try {
    return Call(args...);
  } catch (const std::bad_alloc&) {
    return NPERR_OUT_OF_MEMORY_ERROR;
  } catch (const std::exception&) {
    return NPERR_GENERIC_ERROR;
  }
}

// An event whose handling failed is one not handled.
int16_t guardedEvent(NPP npp, void* event) noexcept {
  try {
    return handleEvent(npp, event);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

NP_EXPORT NPError NP_Initialize(NPNetscapeFuncs* browser) {
  if (!browser) return NPERR_INVALID_FUNCTABLE_ERROR;
  if ((browser->version >> 8) > NP_VERSION_MAJOR) return NPERR_INCOMPATIBLE_VERSION_ERROR;
  if (browser->size < sizeof(NPNetscapeFuncs)) return NPERR_INVALID_FUNCTABLE_ERROR;
  g_browser = *browser;
  try {
    g_factory = getFactoryInstance();
    if (!g_factory) return NPERR_MODULE_LOAD_FAILED_ERROR;
    g_factory->globalPluginInitialize();
  } catch (const std::exception&) {
    return NPERR_MODULE_LOAD_FAILED_ERROR;
  }
  dispatch::mainQueue().setWakeHandler(wakeMainQueue);
  return NPERR_NO_ERROR;
}

NP_EXPORT NPError NP_GetEntryPoints(NPPluginFuncs* funcs) {
  if (!funcs) return NPERR_INVALID_FUNCTABLE_ERROR;
  std::memset(funcs, 0, sizeof *funcs);
  funcs->size = sizeof *funcs;
  funcs->version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
  funcs->newp = guarded<newInstance, const char*, NPP, uint16_t, int16_t, char**, char**, void*>;
  funcs->destroy = guarded<destroyInstance, NPP, void**>;
  funcs->setwindow = guarded<setWindow, NPP, NPWindow*>;
  funcs->event = guardedEvent;
  funcs->getvalue = guarded<getValue, NPP, NPPVariable, void*>;
  funcs->setvalue = setValue;
  return NPERR_NO_ERROR;
}

NP_EXPORT NPError NP_Shutdown(void) {
  dispatch::mainQueue().setWakeHandler(nullptr);
  dispatch::mainQueue().drain();
  if (g_factory) g_factory->globalPluginDeinitialize();
  g_factory.reset();
  return NPERR_NO_ERROR;
}
