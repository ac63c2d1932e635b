/*
 * Plays the browser for a plug-in bundle, so that tests can load it, embed elements, send events
 * and call its script object. Browser loads the bundle, exchanges the function tables and runs the
 * main queue; each Page owns one instance and, when a display is connected, an X window that shows
 * its layer's picture. The plug-in's calls back arrive in the free functions here, which find
 * their state through g_browser and their page through the instance's address. Pages must be gone
 * before their Browser, since a Page unregisters itself there when it ends.
 */
#include "platform/npapi/testing/browser_harness.h"

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/dispatch/queue.h"
#include "platform/npapi/display_layer.h"

namespace npapi::testing {
namespace {

// The object's address serves as the NPIdentifier. The maps hold it by unique_ptr, so the address
// stays fixed as they grow.
struct Identifier {
  bool isString = true;
  std::string text;
  int32_t number = 0;
};

// A script function given to the plug-in as a listener. Deriving from NPObject lets the same
// pointer travel through the C interface and be cast back here.
struct HandlerObject : NPObject {
  Page::Impl* page = nullptr;
  std::string name;
};

// The interface's callbacks carry no browser pointer, and some no instance either, so they find
// their state here. That limits the process to one Browser at a time.
Browser::Impl* g_browser = nullptr;

}  // namespace

struct Browser::Impl {
  Options options;
  xcb_connection_t* x = nullptr;
  xcb_screen_t* screen = nullptr;
  void* library = nullptr;
  NPNetscapeFuncs browserFuncs{};
  NPPluginFuncs pluginFuncs{};
  NP_ShutdownFunc shutdown = nullptr;
  std::map<std::string, std::unique_ptr<Identifier>> strings;
  std::map<int32_t, std::unique_ptr<Identifier>> numbers;
  // The addresses handed out as identifiers. An unknown pointer is looked up here and rejected
  // without being dereferenced.
  std::set<const void*> identifiers;
  std::mutex liveMutex;
  // Instances that may still receive timers and async calls. An instance leaves this set in
  // destroy(), while its page stays in pages until the Page object ends.
  std::set<NPP> live;
  std::set<Page::Impl*> pages;
  std::map<uint32_t, dispatch::TimerId> timers;
  uint32_t nextTimer = 1;
  std::string exception;

  bool isLive(NPP npp) {
    std::lock_guard lock(liveMutex);
    return live.count(npp) != 0;
  }
};

// The plug-in knows the instance by the address of npp, so this object is held by pointer and must
// not be copied or moved.
struct Page::Impl {
  Browser::Impl* browser = nullptr;
  NPP_t npp{};
  std::string mimetype;
  // Holds one reference, obtained on first use and given back in destroy().
  NPObject* scriptable = nullptr;
  std::vector<Event> events;
  bool destroyed = false;
  // -1 until the plug-in chooses a model through setValue.
  int eventModel = -1, drawingModel = -1;
  xcb_window_t window = 0;
  int width = 0, height = 0;
  uint64_t shown = 0;  // the serial of the picture last drawn

  // Shows the picture of the layer tree in the page's X window, at its own size.
  void present() {
    xcb_connection_t* x = browser->x;
    if (!x || !window || destroyed) return;
    void* layer = nullptr;
    if (browser->pluginFuncs.getvalue(&npp, NPPVpluginCoreAnimationLayer, &layer) != NPERR_NO_ERROR)
      return;
    const ca::Picture* picture = static_cast<const ca::Layer*>(layer)->displayedPicture();
    // An unchanged serial means the picture is on screen already, so the copy is skipped. As shown
    // starts at 0, a picture with serial 0 is not drawn.
    if (!picture || picture->width <= 0 || picture->serial == shown) return;
    shown = picture->serial;
    // Crops to the smaller of picture and page. With a picture 800 wide in a page 640 wide, each
    // line copies 2560 bytes while the source advances by 3200.
    const int w = std::min(picture->width, width), h = std::min(picture->height, height);
    const size_t row = size_t(picture->width) * 4;
    // Strips that fit one request.
    const size_t maxBytes = size_t(xcb_get_maximum_request_length(x)) * 4 - 64;
    // X counts request length in units of 4 bytes, and 64 bytes are kept back for the request's
    // header. With a limit of 65535 units, 262076 bytes remain; at 640 pixels a row takes 2560, so
    // a strip has 102 rows, and 480 rows go out as four strips of 102 and one of 72. The minimum
    // of 1 keeps the loop moving.
    const int rows = std::max(1, int(maxBytes / (size_t(w) * 4)));
    xcb_gcontext_t gc = xcb_generate_id(x);
    xcb_create_gc(x, gc, window, 0, nullptr);
    std::vector<uint8_t> strip;
    for (int y = 0; y < h; y += rows) {
      const int n = std::min(rows, h - y);
      strip.resize(size_t(w) * 4 * n);
      for (int r = 0; r < n; ++r)
        std::memcpy(strip.data() + size_t(r) * w * 4, picture->bgra.data() + size_t(y + r) * row,
                    size_t(w) * 4);
      xcb_put_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, uint16_t(w), uint16_t(n), 0,
                    int16_t(y), 0, browser->screen->root_depth, uint32_t(strip.size()),
                    strip.data());
    }
    xcb_free_gc(x, gc);
    xcb_flush(x);
  }
  void openWindow() {
    xcb_connection_t* x = browser->x;
    // Does nothing without a display, with a window already open or with an empty size, so
    // setWindow can call it each time.
    if (!x || window || width <= 0 || height <= 0) return;
    window = xcb_generate_id(x);
    const uint32_t values[] = {browser->screen->black_pixel};
    xcb_create_window(x, XCB_COPY_FROM_PARENT, window, browser->screen->root, 0, 0, uint16_t(width),
                      uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      browser->screen->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(x, window);
    xcb_flush(x);
  }
  void closeWindow() {
    if (browser->x && window) {
      xcb_destroy_window(browser->x, window);
      xcb_flush(browser->x);
    }
    window = 0;
  }

  // Strings are copied by length, so the result outlives the variant. Void, null and object values
  // all become monostate.
  ScriptValue fromVariant(const NPVariant& v) const {
    switch (v.type) {
      case NPVariantType_Bool:
        return v.value.boolValue;
      case NPVariantType_Int32:
        return v.value.intValue;
      case NPVariantType_Double:
        return v.value.doubleValue;
      case NPVariantType_String:
        return std::string(v.value.stringValue.UTF8Characters, v.value.stringValue.UTF8Length);
      default:
        return std::monostate{};
    }
  }
  NPError destroy() {
    // Makes a second call harmless: removeElement() may have run before the Page or the Browser is
    // torn down. The flag is set before the plug-in is called, so a nested call returns here too.
    if (destroyed) return NPERR_NO_ERROR;
    closeWindow();
    destroyed = true;
    // The reference goes back while the instance still exists, before the plug-in's destroy takes
    // it down.
    if (scriptable) browser->browserFuncs.releaseobject(scriptable);
    scriptable = nullptr;
    const NPError error = browser->pluginFuncs.destroy(&npp, nullptr);
    // The lock is taken after the plug-in's destroy returns. Held across that call, it would
    // deadlock if the plug-in's code led back to isLive(), as the mutex is not recursive. Until
    // the erase the instance counts as live.
    std::lock_guard lock(browser->liveMutex);
    browser->live.erase(&npp);
    return error;
  }
};

namespace {

// malloc(0) may return null, which a caller would read as out of memory, so at least one byte is
// requested.
void* memAlloc(uint32_t size) { return std::malloc(size ? size : 1); }
void memFree(void* p) { std::free(p); }

// Answers are written as an NPBool, one byte. Core Animation support follows the options, so a
// test can act as a browser without it; variables not listed give an error and leave the value
// untouched.
NPError getValue(NPP, NPNVariable variable, void* value) {
  if (!value) return NPERR_INVALID_PARAM;
  switch (variable) {
    case NPNVsupportsCocoaBool:
      *static_cast<NPBool*>(value) = true;
      return NPERR_NO_ERROR;
    case NPNVsupportsCoreAnimationBool:
      *static_cast<NPBool*>(value) = g_browser->options.coreAnimation;
      return NPERR_NO_ERROR;
    case NPNVsupportsCoreGraphicsBool:
      *static_cast<NPBool*>(value) = true;
      return NPERR_NO_ERROR;
    default:
      return NPERR_GENERIC_ERROR;
  }
}

// Compares addresses without reading through npp, so a pointer that belongs to no page gives null.
Page::Impl* pageOf(NPP npp) {
  for (Page::Impl* p : g_browser->pages)
    if (&p->npp == npp) return p;
  return nullptr;
}

NPError setValue(NPP npp, NPPVariable variable, void* value) {
  Page::Impl* page = pageOf(npp);
  if (!page) return NPERR_INVALID_INSTANCE_ERROR;
  // The model number is carried in the pointer itself and is not an address to read.
  const int v = int(reinterpret_cast<intptr_t>(value));
  if (variable == NPPVpluginEventModel) {
    if (v != NPEventModelCocoa) return NPERR_GENERIC_ERROR;
    page->eventModel = v;
    return NPERR_NO_ERROR;
  }
  if (variable == NPPVpluginDrawingModel) {
    // Refuses what getValue reports as unsupported, and leaves the page's earlier choice in place.
    if (v == NPDrawingModelCoreAnimation && !g_browser->options.coreAnimation)
      return NPERR_GENERIC_ERROR;
    page->drawingModel = v;
    return NPERR_NO_ERROR;
  }
  // Other variables are accepted and ignored.
  return NPERR_NO_ERROR;
}

NPIdentifier stringIdentifier(const NPUTF8* name) {
  if (!name) return nullptr;
  // Creates an empty slot on first use. A second request for the same name finds it filled and
  // returns the same pointer, which is what lets plug-ins compare identifiers by address.
  auto& slot = g_browser->strings[name];
  if (!slot) {
    slot = std::make_unique<Identifier>(Identifier{true, name, 0});
    g_browser->identifiers.insert(slot.get());
  }
  return slot.get();
}

NPIdentifier intIdentifier(int32_t number) {
  // Numbers have their own map, so the number 1 and the string "1" are different identifiers.
  auto& slot = g_browser->numbers[number];
  if (!slot) {
    slot = std::make_unique<Identifier>(Identifier{false, {}, number});
    g_browser->identifiers.insert(slot.get());
  }
  return slot.get();
}

const Identifier* identifier(NPIdentifier id) {
  return g_browser->identifiers.count(id) ? static_cast<const Identifier*>(id) : nullptr;
}

bool identifierIsString(NPIdentifier id) {
  const Identifier* i = identifier(id);
  return i && i->isString;
}

// Hands out a copy including the closing NUL, which the caller frees with memfree. Null means a
// number or an unknown identifier.
NPUTF8* utf8FromIdentifier(NPIdentifier id) {
  const Identifier* i = identifier(id);
  if (!i || !i->isString) return nullptr;
  auto* out = static_cast<NPUTF8*>(memAlloc(uint32_t(i->text.size() + 1)));
  std::memcpy(out, i->text.c_str(), i->text.size() + 1);
  return out;
}

int32_t intFromIdentifier(NPIdentifier id) {
  const Identifier* i = identifier(id);
  // Zero also stands for a string or an unknown identifier, so callers check identifierIsString
  // first.
  return i && !i->isString ? i->number : 0;
}

NPObject* createObject(NPP npp, NPClass* cls) {
  if (!cls) return nullptr;
  NPObject* o =
      cls->allocate ? cls->allocate(npp, cls) : static_cast<NPObject*>(memAlloc(sizeof(NPObject)));
  if (!o) return nullptr;
  o->_class = cls;
  // Set after allocate, so the class cannot choose another starting count. The one reference
  // belongs to the caller.
  o->referenceCount = 1;
  return o;
}

NPObject* retainObject(NPObject* o) {
  if (o) ++o->referenceCount;
  return o;
}

void releaseObject(NPObject* o) {
  if (!o || o->referenceCount == 0) return;
  if (--o->referenceCount) return;
  // Storage goes back the way it came: a class with its own deallocate frees it, otherwise memFree
  // does. After create, one retain and two releases the count goes 1, 2, 1, 0 and the object is
  // freed on the last.
  if (o->_class && o->_class->deallocate)
    o->_class->deallocate(o);
  else
    memFree(o);
}

bool invoke(NPP, NPObject* o, NPIdentifier name, const NPVariant* args, uint32_t count,
            NPVariant* result) {
  // A missing object, class or slot counts as a failed call.
  return o && o->_class && o->_class->invoke && o->_class->invoke(o, name, args, count, result);
}

bool invokeDefault(NPP, NPObject* o, const NPVariant* args, uint32_t count, NPVariant* result) {
  return o && o->_class && o->_class->invokeDefault &&
         o->_class->invokeDefault(o, args, count, result);
}

void releaseVariantValue(NPVariant* v) {
  if (!v) return;
  if (v->type == NPVariantType_String)
    memFree(const_cast<NPUTF8*>(v->value.stringValue.UTF8Characters));
  else if (v->type == NPVariantType_Object)
    releaseObject(v->value.objectValue);
  // With the type reset to void, releasing the same variant again does nothing.
  v->type = NPVariantType_Void;
}

void setException(NPObject*, const NPUTF8* message) {
  // Kept until the next Page::call, which clears it before invoking and reads it if the call
  // fails.
  g_browser->exception = message ? message : "";
}

void asyncCall(NPP npp, void (*func)(void*), void* data) {
  Browser::Impl* b = g_browser;
  if (!b || !func) return;
  // Calls for an instance that is gone are dropped, as browsers do.
  dispatch::mainQueue().async([b, npp, func, data] {
    // The order matters: comparing b with g_browser first means a browser that has ended is not
    // dereferenced by a late task.
    if (b == g_browser && b->isLive(npp)) func(data);
  });
}

// The plug-in gets an id of this harness, and timers maps it to the queue's own id. The id is
// taken before the task is made, so the task can look itself up when it fires.
uint32_t scheduleTimer(NPP npp, uint32_t interval, NPBool repeat, void (*func)(NPP, uint32_t)) {
  Browser::Impl* b = g_browser;
  const uint32_t id = b->nextTimer++;
  auto fire = [b, npp, id, func, repeat] {
    // The last test drops a firing whose timer has been unscheduled in the meantime.
    if (b != g_browser || !b->isLive(npp) || !b->timers.count(id)) return;
    // A one-shot timer is removed before its function runs, so unscheduling it from inside that
    // function finds nothing and returns.
    if (!repeat) b->timers.erase(id);
    func(npp, id);
  };
  const auto ms = dispatch::Millis(interval);
  b->timers[id] =
      repeat ? dispatch::mainQueue().every(ms, fire) : dispatch::mainQueue().after(ms, fire);
  return id;
}

void unscheduleTimer(NPP, uint32_t id) {
  const auto it = g_browser->timers.find(id);
  // An unknown or finished id is ignored.
  if (it == g_browser->timers.end()) return;
  dispatch::mainQueue().cancel(it->second);
  g_browser->timers.erase(it);
}

NPObject* allocateHandler(NPP, NPClass*) { return new HandlerObject(); }
// Matches the new in allocateHandler. The cast to the full type is needed for the name's
// destructor to run, since NPObject has no virtual one.
void deallocateHandler(NPObject* o) { delete static_cast<HandlerObject*>(o); }
bool handlerCall(NPObject* o, const NPVariant* args, uint32_t count, NPVariant* result) {
  auto* h = static_cast<HandlerObject*>(o);
  if (!h->page) return false;
  Page::Event event{h->name, {}};
  // The arguments belong to the plug-in for this call alone, so the event keeps converted copies.
  for (uint32_t i = 0; i < count; ++i) event.args.push_back(h->page->fromVariant(args[i]));
  h->page->events.push_back(std::move(event));
  result->type = NPVariantType_Void;
  return true;
}

// Filled by position in NPClass order. The handler sits in invokeDefault: the object is called as
// a function, and it offers no named methods or properties.
NPClass g_handlerClass = {NP_CLASS_STRUCT_VERSION,
                          allocateHandler,
                          deallocateHandler,
                          nullptr,
                          nullptr,
                          nullptr,
                          handlerCall,
                          nullptr,
                          nullptr,
                          nullptr,
                          nullptr,
                          nullptr,
                          nullptr};

// A string is borrowed, not copied: the ScriptValue must outlive the variant, and the variant must
// not go to releaseVariantValue, which would free the string's own buffer.
NPVariant toVariant(const ScriptValue& value) {
  NPVariant v{};
  v.type = NPVariantType_Void;
  if (auto* b = std::get_if<bool>(&value)) {
    v.type = NPVariantType_Bool;
    v.value.boolValue = *b;
  } else if (auto* i = std::get_if<int32_t>(&value)) {
    v.type = NPVariantType_Int32;
    v.value.intValue = *i;
  } else if (auto* d = std::get_if<double>(&value)) {
    v.type = NPVariantType_Double;
    v.value.doubleValue = *d;
  } else if (auto* s = std::get_if<std::string>(&value)) {
    v.type = NPVariantType_String;
    v.value.stringValue = {s->c_str(), uint32_t(s->size())};
  }
  return v;
}

template <class F>
F symbol(void* library, const char* name) {
  // Null when the library has no such symbol; the constructor checks all three before using them.
  return reinterpret_cast<F>(dlsym(library, name));
}

}  // namespace

// Loads the bundle, fills the browser's table, connects to X, then calls NP_Initialize and
// NP_GetEntryPoints in that order. Each failure undoes what was set up before it and throws
// LoadError, since the destructor does not run for an object whose constructor threw.
Browser::Browser(const std::string& bundlePath, Options options) : impl_(std::make_unique<Impl>()) {
  if (g_browser) throw LoadError("a browser is running already");
  impl_->options = options;
  // Kept mapped after the last dlclose, as browsers keep plug-in modules: the
  // bundle's process-wide services (its log) outlive its instances.
  impl_->library = dlopen(bundlePath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!impl_->library) throw LoadError(std::string("cannot load the bundle: ") + dlerror());
  auto initialize = symbol<NP_InitializeFunc>(impl_->library, "NP_Initialize");
  auto entryPoints = symbol<NP_GetEntryPointsFunc>(impl_->library, "NP_GetEntryPoints");
  impl_->shutdown = symbol<NP_ShutdownFunc>(impl_->library, "NP_Shutdown");
  if (!initialize || !entryPoints || !impl_->shutdown) {
    dlclose(impl_->library);
    throw LoadError("the bundle lacks an entry point");
  }
  NPNetscapeFuncs& f = impl_->browserFuncs;
  // The table started zero-filled, so functions this harness does not offer remain null for the
  // plug-in to test.
  f.size = sizeof f;
  f.version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
  f.memalloc = memAlloc;
  f.memfree = memFree;
  f.getvalue = getValue;
  f.setvalue = setValue;
  f.getstringidentifier = stringIdentifier;
  f.getintidentifier = intIdentifier;
  f.identifierisstring = identifierIsString;
  f.utf8fromidentifier = utf8FromIdentifier;
  f.intfromidentifier = intFromIdentifier;
  f.createobject = createObject;
  f.retainobject = retainObject;
  f.releaseobject = releaseObject;
  f.invoke = invoke;
  f.invokeDefault = invokeDefault;
  f.releasevariantvalue = releaseVariantValue;
  f.setexception = setException;
  f.pluginthreadasynccall = asyncCall;
  f.scheduletimer = scheduleTimer;
  f.unscheduletimer = unscheduleTimer;
  if (!options.display.empty()) {
    impl_->x = xcb_connect(options.display.c_str(), nullptr);
    // xcb_connect returns a connection object even on failure, and that object must still be
    // disconnected. The harness then carries on without a display, and pages get no X window.
    if (xcb_connection_has_error(impl_->x)) {
      xcb_disconnect(impl_->x);
      impl_->x = nullptr;
    } else {
      impl_->screen = xcb_setup_roots_iterator(xcb_get_setup(impl_->x)).data;
    }
  }
  // Set before NP_Initialize because the plug-in may call back from inside it, and the callbacks
  // read g_browser.
  g_browser = impl_.get();
  NPError err = initialize(&f);
  if (err == NPERR_NO_ERROR) {
    impl_->pluginFuncs.size = sizeof impl_->pluginFuncs;
    err = entryPoints(&impl_->pluginFuncs);
  }
  // An instance cannot be made or ended without newp and destroy, so a table lacking either is
  // refused even when the error code is 0.
  if (err != NPERR_NO_ERROR || !impl_->pluginFuncs.newp || !impl_->pluginFuncs.destroy) {
    impl_->shutdown();
    dlclose(impl_->library);
    if (impl_->x) xcb_disconnect(impl_->x);
    g_browser = nullptr;
    throw LoadError("the bundle refused the browser (error " + std::to_string(err) + ")");
  }
}

Browser::~Browser() {
  // Instances end before NP_Shutdown, since their destroy runs the plug-in's code. Walking a copy
  // keeps the loop valid if that code alters the set.
  for (Page::Impl* p : std::set<Page::Impl*>(impl_->pages)) p->destroy();
  impl_->shutdown();
  // Cancels timers the plug-in left running, so that none fires into a bundle that has been
  // closed.
  for (const auto& [id, timer] : impl_->timers) dispatch::mainQueue().cancel(timer);
  impl_->timers.clear();
  // Async calls still queued find no live instance and do nothing.
  dispatch::mainQueue().drain();
  dlclose(impl_->library);
  if (impl_->x) xcb_disconnect(impl_->x);
  g_browser = nullptr;
}

std::unique_ptr<Page> Browser::embed(const std::string& mimetype,
                                     const std::map<std::string, std::string>& params,
                                     NPError* error) {
  auto impl = std::make_unique<Page::Impl>();
  impl->browser = impl_.get();
  impl->mimetype = mimetype;
  // The interface wants writable char pointers, so the parameters are copied. Both lists are
  // complete before any address is taken, because a growing vector moves its strings and would
  // leave the pointers dangling.
  std::vector<std::string> names, values;
  for (const auto& [k, v] : params) {
    names.push_back(k);
    values.push_back(v);
  }
  std::vector<char*> argn, argv;
  for (size_t i = 0; i < names.size(); ++i) {
    argn.push_back(names[i].data());
    argv.push_back(values[i].data());
  }
  // Registered before newp because the plug-in may call back from inside it: setValue must find
  // the page to record the chosen models.
  impl_->pages.insert(impl.get());
  {
    std::lock_guard lock(impl_->liveMutex);
    impl_->live.insert(&impl->npp);
  }
  const NPError err =
      impl_->pluginFuncs.newp(mimetype.c_str(), &impl->npp, NP_EMBED, int16_t(argn.size()),
                              argn.data(), argv.data(), nullptr);
  if (error) *error = err;
  // An instance that failed to start is only unregistered; the plug-in's destroy is not called for
  // it.
  if (err != NPERR_NO_ERROR) {
    impl_->pages.erase(impl.get());
    std::lock_guard lock(impl_->liveMutex);
    impl_->live.erase(&impl->npp);
    return nullptr;
  }
  return std::unique_ptr<Page>(new Page(std::move(impl)));
}

bool Browser::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  // The browser composites between tasks: pictures reach the page windows then.
  return dispatch::mainQueue().runUntil(
      [&] {
        // Pictures are shown before the condition is tested, so when done() returns true the
        // windows have been offered the latest picture.
        for (Page::Impl* p : impl_->pages) p->present();
        return done();
      },
      timeout);
}

void Browser::runFor(std::chrono::milliseconds time) {
  // The condition stays false, so the queue runs until the time is up.
  runUntil([] { return false; }, time);
}

Page::Page(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Page::~Page() {
  impl_->destroy();
  // Unregisters before the Impl is freed; otherwise runUntil and pageOf would follow a dangling
  // pointer.
  impl_->browser->pages.erase(impl_.get());
}

NPError Page::removeElement() { return impl_->destroy(); }

NPError Page::setWindow(int width, int height) {
  NPWindow w{};
  w.width = uint32_t(width);
  w.height = uint32_t(height);
  // Top, left, bottom, right: 640 by 480 gives {0, 0, 480, 640}, so height comes before width. The
  // native handle in w stays null.
  w.clipRect = {0, 0, uint16_t(height), uint16_t(width)};
  w.type = NPWindowTypeWindow;
  impl_->width = width;
  impl_->height = height;
  // An open window is resized here and openWindow then returns at once; on the first call this is
  // skipped and openWindow creates it.
  if (impl_->window && impl_->browser->x) {
    const uint32_t size[] = {uint32_t(width), uint32_t(height)};
    xcb_configure_window(impl_->browser->x, impl_->window,
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  }
  impl_->openWindow();
  return impl_->browser->pluginFuncs.setwindow(&impl_->npp, &w);
}

NPError Page::clearWindow() {
  impl_->closeWindow();
  // Null tells the plug-in that its window is gone. The instance lives on and can be given another
  // with setWindow.
  return impl_->browser->pluginFuncs.setwindow(&impl_->npp, nullptr);
}

uint32_t Page::xWindow() const { return impl_->window; }

std::string Page::pluginName() const {
  const char* text = nullptr;
  impl_->browser->pluginFuncs.getvalue(&impl_->npp, NPPVpluginNameString, &text);
  // The plug-in keeps the text, which is copied here. If it gives none, the pointer stays null and
  // the result is empty.
  return text ? text : "";
}

std::string Page::pluginDescription() const {
  const char* text = nullptr;
  impl_->browser->pluginFuncs.getvalue(&impl_->npp, NPPVpluginDescriptionString, &text);
  return text ? text : "";
}

bool Page::windowed() const {
  NPBool windowed = false;
  impl_->browser->pluginFuncs.getvalue(&impl_->npp, NPPVpluginWindowBool, &windowed);
  return windowed;
}

static NPObject* scriptObject(Page::Impl& impl) {
  // The plug-in is asked until it gives an object, which is then cached. The reference that comes
  // with it is held until destroy().
  if (!impl.scriptable)
    impl.browser->pluginFuncs.getvalue(&impl.npp, NPPVpluginScriptableNPObject, &impl.scriptable);
  return impl.scriptable;
}

// Reports whether an object was already fetched, without asking for one.
bool Page::scripted() const { return impl_->scriptable != nullptr; }

Page::CallResult Page::call(const std::string& method, const std::vector<ScriptValue>& args) {
  CallResult out;
  NPObject* o = scriptObject(*impl_);
  if (!o) {
    out.exception = "the plug-in has no script object";
    return out;
  }
  std::vector<NPVariant> in;
  for (const auto& a : args) in.push_back(toVariant(a));
  NPVariant result{};
  result.type = NPVariantType_Void;
  // Clears the message of an earlier call, so that text found after a failure belongs to this one.
  impl_->browser->exception.clear();
  out.ok = o->_class->invoke(o, stringIdentifier(method.c_str()), in.data(), uint32_t(in.size()),
                             &result);
  if (out.ok) {
    // Converted before the release, which frees a string result. The arguments in in are not
    // released, as their strings belong to args.
    out.value = impl_->fromVariant(result);
    releaseVariantValue(&result);
  } else {
    out.exception = impl_->browser->exception.empty() ? "call failed" : impl_->browser->exception;
  }
  return out;
}

bool Page::hasMethod(const std::string& name) {
  NPObject* o = scriptObject(*impl_);
  return o && o->_class->hasMethod && o->_class->hasMethod(o, stringIdentifier(name.c_str()));
}

bool Page::listen(const std::string& name) {
  NPObject* o = scriptObject(*impl_);
  if (!o || !o->_class->setProperty) return false;
  auto* handler = static_cast<HandlerObject*>(createObject(&impl_->npp, &g_handlerClass));
  handler->page = impl_.get();
  handler->name = name;
  NPVariant v{};
  v.type = NPVariantType_Object;
  v.value.objectValue = handler;
  const bool ok = o->_class->setProperty(o, stringIdentifier(name.c_str()), &v);
  // Gives up the reference from createObject. The handler lives on if the plug-in retained it in
  // setProperty, and is deleted here if not.
  releaseObject(handler);
  return ok;
}

const std::vector<Page::Event>& Page::events() const { return impl_->events; }

// Picks events with exactly two string arguments and returns the second where the first equals
// kind. With kind "state", the arguments ("state", "playing") yield "playing", while ("state", 3)
// is skipped.
std::vector<std::string> Page::eventTexts(const std::string& name, const std::string& kind) const {
  std::vector<std::string> out;
  for (const auto& e : impl_->events)
    if (e.name == name && e.args.size() == 2 && std::get_if<std::string>(&e.args[0]) &&
        std::get<std::string>(e.args[0]) == kind && std::get_if<std::string>(&e.args[1]))
      out.push_back(std::get<std::string>(e.args[1]));
  return out;
}

bool Page::sendEvent(const NPCocoaEvent& event) {
  if (!impl_->browser->pluginFuncs.event) return false;
  // The plug-in takes a non-const pointer, so it gets a copy and the caller's event stays
  // unchanged.
  NPCocoaEvent copy = event;
  return impl_->browser->pluginFuncs.event(&impl_->npp, &copy) != 0;
}

const ca::Layer* Page::rootLayer() const {
  void* layer = nullptr;
  if (impl_->browser->pluginFuncs.getvalue(&impl_->npp, NPPVpluginCoreAnimationLayer, &layer) !=
      NPERR_NO_ERROR)
    return nullptr;
  return static_cast<const ca::Layer*>(layer);
}

NPCocoaEvent mouseEvent(NPCocoaEventType type, double x, double y, int32_t button) {
  NPCocoaEvent e{};
  e.type = type;
  e.data.mouse.pluginX = x;
  e.data.mouse.pluginY = y;
  e.data.mouse.buttonNumber = button;
  // A mouse-down counts as a single click; other mouse events carry 0.
  e.data.mouse.clickCount = type == NPCocoaEventMouseDown ? 1 : 0;
  return e;
}

NPCocoaEvent keyEvent(NPCocoaEventType type, uint16_t keyCode, bool repeat,
                      uint32_t modifierFlags) {
  NPCocoaEvent e{};
  e.type = type;
  e.data.key.keyCode = keyCode;
  e.data.key.isARepeat = repeat;
  e.data.key.modifierFlags = modifierFlags;
  return e;
}

NPCocoaEvent focusEvent(bool hasFocus) {
  NPCocoaEvent e{};
  e.type = NPCocoaEventFocusChanged;
  e.data.focus.hasFocus = hasFocus;
  return e;
}

NPCocoaEvent wheelEvent(double dx, double dy) {
  NPCocoaEvent e{};
  e.type = NPCocoaEventScrollWheel;
  // Scroll events share the mouse member, so the deltas go there; position and modifiers stay
  // zero.
  e.data.mouse.deltaX = dx;
  e.data.mouse.deltaY = dy;
  return e;
}

}  // namespace npapi::testing
