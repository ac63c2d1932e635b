/*
 * Loads a plug-in bundle, brings up its driver interface and then plays the server's part towards
 * it, with the state behind the public class held in Impl. The constructor reads the property
 * list, opens the library, calls the factory, initialises the driver and starts the IO thread
 * last. Calls go out through the driver's table, while the plug-in calls back through the host
 * table, whose static functions find their Impl and record what arrived. Records are guarded by
 * one lock, the IO hand-over by another, and the link from table to harness by a process-wide one
 * taken before the record lock.
 */
#include "platform/coreaudio/harness/audio_server_harness.h"

#include <dlfcn.h>
#include <plist/plist.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/coreaudio/ca_dispatch.h"
#include "platform/coreaudio/ca_pthread.h"

namespace ca {
namespace {

// Gives an empty string for a null dict, a missing key or a value that is not a string, so callers
// need only test for empty. The library hands out an allocated copy, which is freed once it is in
// the std::string.
std::string plistString(plist_t dict, const char* key) {
  plist_t node = dict ? plist_dict_get_item(dict, key) : nullptr;
  if (!node || plist_get_node_type(node) != PLIST_STRING) return {};
  char* v = nullptr;
  plist_get_string_val(node, &v);
  std::string s = v ? v : "";
  std::free(v);
  return s;
}

// "443ABAB8-E7B3-491A-B985-BEB9187030DB" → bytes; false when malformed.
bool parseUUID(const std::string& text, CFUUIDBytes& out) {
  uint8_t b[16];
  size_t n = 0;
  // Takes two hex digits per byte and steps over dashes: "443ABAB8-E7B3" gives 44 3A BA B8 E7 B3.
  // The test on n keeps writes inside b.
  for (size_t i = 0; i < text.size() && n < 16;) {
    if (text[i] == '-') {
      ++i;
      continue;
    }
    // A lone last digit has no partner, so the text is malformed.
    if (i + 1 >= text.size()) return false;
    char hex[3] = {text[i], text[i + 1], 0};
    char* end;
    long v = std::strtol(hex, &end, 16);
    // strtol stops at the first character that is not a hex digit, so for "4G" end points at the G
    // and the text is refused.
    if (*end) return false;
    b[n++] = uint8_t(v);
    i += 2;
  }
  if (n != 16) return false;
  std::memcpy(&out, b, 16);
  return true;
}

// Loads a copy of the library at `path` as a library of its own; the copy's
// file is gone once it is mapped. Null (with dlerror set or errno) on failure.
void* openPrivateCopy(const std::string& path) {
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/plugin-copy-XXXXXX";
  // mkstemp replaces the X's in place, so name then holds the real path for dlopen and unlink. The
  // new file is a different one from the original, which is why the loader maps it separately,
  // with its own static data.
  const int fd = mkstemp(name.data());
  if (fd < 0) throw BundleLoadError("no private copy of " + path + ": " + std::strerror(errno));
  std::ifstream from(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(from)), std::istreambuf_iterator<char>());
  // A source that could not be opened leaves the stream failed without end of file, so nothing is
  // written and the throw below is reached.
  bool written = bool(from) || from.eof();
  for (size_t at = 0; written && at < bytes.size();) {
    // write may take fewer bytes than asked. With 10000 bytes and a first result of 4096, the next
    // call starts at 4096 and asks for 5904.
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0)
      written = false;
    else
      at += size_t(n);
  }
  ::close(fd);
  // Must come before the unlink, since dlopen opens the file by its path; once mapped, the library
  // no longer needs the name.
  void* library = written && !bytes.empty() ? dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  ::unlink(name.c_str());
  // Thrown only after the unlink, so a failed copy leaves no temporary file behind. A dlopen
  // failure is returned as null instead, and the constructor reports it with dlerror.
  if (!written || bytes.empty()) throw BundleLoadError("no private copy of " + path);
  return library;
}

}  // namespace

struct AudioServerHarness::Impl {
  // The table the plug-in gets, with a way back to its owner. The plug-in
  // keeps the table for the life of the process and its worker threads may
  // call it after the harness is gone, so the table outlives the harness
  // and its owner is cleared (under hostLock) when the harness goes.
  struct Host {
    // Must stay the first member: the plug-in passes back only the table's address, and from()
    // casts that address to a Host.
    AudioServerPlugInHostInterface table;
    Impl* owner;
  };
  Host* host = new Host{};
  // Until the plug-in has the table, nothing else refers to it.
  bool hostHandedOut = false;
  ~Impl() {
    if (!hostHandedOut) delete host;
  }
  static std::mutex& hostLock() {
    // Allocated and not destroyed, so a plug-in thread that calls the host while the process is
    // exiting still finds a live mutex.
    static auto* m = new std::mutex;
    return *m;
  }
  std::mutex lock;
  std::vector<HostNotification> notifications;
  std::vector<HostConfigRequest> configRequests;
  void* library = nullptr;
  // Chooses the teardown: a private copy is unloaded and its host table deleted, while a shared
  // library stays loaded and its table is only detached.
  bool privateCopy = false;

  // The IO thread.
  std::thread ioThread;
  std::mutex ioLock;
  std::condition_variable ioWake;
  // Points at the caller's own function object, which stays alive because onIOThread blocks until
  // ioDone. Non-null means work is waiting or running.
  const std::function<void()>* ioWork = nullptr;
  bool ioDone = false;
  bool ioStop = false;
  bool ioRealTime = false;

  static Impl* from(AudioServerPlugInHostRef host) {
    return reinterpret_cast<const Host*>(host)->owner;
  }
  static OSStatus propertiesChanged(AudioServerPlugInHostRef host, AudioObjectID object, UInt32 n,
                                    const AudioObjectPropertyAddress* addresses) {
    // Held for the whole call, so the harness's destructor cannot detach and free the Impl between
    // reading owner and storing the record.
    std::lock_guard<std::mutex> owner(hostLock());
    Impl* me = from(host);
    if (!me) return kAudioHardwareNotRunningError;
    std::lock_guard<std::mutex> l(me->lock);
    // The addresses are copied, because the plug-in's array need only be valid during this call.
    me->notifications.push_back(
        {object, std::vector<AudioObjectPropertyAddress>(addresses, addresses + n)});
    return 0;
  }
  static OSStatus requestConfigChange(AudioServerPlugInHostRef host, AudioObjectID device,
                                      UInt64 action, void* info) {
    std::lock_guard<std::mutex> owner(hostLock());
    Impl* me = from(host);
    if (!me) return kAudioHardwareNotRunningError;
    std::lock_guard<std::mutex> l(me->lock);
    // The request is only recorded here; it is carried out when the test calls
    // performRequestedConfigChanges. The info pointer is kept as given and handed back then.
    me->configRequests.push_back({device, action, info});
    return 0;
  }
  // Storage is a stub that reports success: a read yields null, and writes and deletes are
  // accepted without effect, so a value written earlier still reads back as null.
  static OSStatus copyFromStorage(AudioServerPlugInHostRef, CFStringRef, CFPropertyListRef* out) {
    if (out) *out = nullptr;
    return 0;
  }
  static OSStatus writeToStorage(AudioServerPlugInHostRef, CFStringRef, CFPropertyListRef) {
    return 0;
  }
  static OSStatus deleteFromStorage(AudioServerPlugInHostRef, CFStringRef) { return 0; }

  void ioLoop() {
    // Set on the thread itself before it takes any work, and read only by work running on that
    // same thread, so it needs no lock.
    ioRealTime = makeCurrentThreadRealTime();
    std::unique_lock<std::mutex> l(ioLock);
    for (;;) {
      // Caller and IO thread share one condition variable, so each waits on its own predicate. A
      // stop request wins over pending work.
      ioWake.wait(l, [&] { return ioStop || ioWork; });
      if (ioStop) return;
      const std::function<void()>* work = ioWork;
      // The work runs unlocked, so ioLock is not held through plug-in calls. It must not call
      // onIOThread itself, as it would wait for the thread it is running on.
      l.unlock();
      (*work)();
      l.lock();
      // Cleared before the caller is woken, because the function it points at may be gone as soon
      // as onIOThread returns.
      ioWork = nullptr;
      ioDone = true;
      ioWake.notify_all();
    }
  }
};

AudioServerHarness::AudioServerHarness(const std::string& bundleDirectory, PlugInCopy copy)
    : mImpl(std::make_unique<Impl>()) {
  // The owner and the whole table must be filled in before Initialize, since the plug-in may call
  // the host from inside it.
  mImpl->host->owner = mImpl.get();
  mImpl->host->table.PropertiesChanged = &Impl::propertiesChanged;
  mImpl->host->table.CopyFromStorage = &Impl::copyFromStorage;
  mImpl->host->table.WriteToStorage = &Impl::writeToStorage;
  mImpl->host->table.DeleteFromStorage = &Impl::deleteFromStorage;
  mImpl->host->table.RequestDeviceConfigurationChange = &Impl::requestConfigChange;

  std::string infoPath = bundleDirectory + "/Contents/Info.plist";
  std::ifstream in(infoPath, std::ios::binary);
  if (!in) throw BundleLoadError("no property list at " + infoPath);
  std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  plist_t info = nullptr;
  plist_from_xml(xml.data(), uint32_t(xml.size()), &info);
  if (!info || plist_get_node_type(info) != PLIST_DICT) {
    // A property list whose root is some other type still has to be freed; a failed parse leaves
    // info null.
    if (info) plist_free(info);
    throw BundleLoadError("unreadable property list " + infoPath);
  }
  mIdentifier = plistString(info, "CFBundleIdentifier");
  std::string executable = plistString(info, "CFBundleExecutable");
  // CFPlugInTypes: type UUID → [factory UUID]; CFPlugInFactories: factory UUID → function.
  std::string factoryName;
  plist_t types = plist_dict_get_item(info, "CFPlugInTypes");
  plist_t factories = plist_dict_get_item(info, "CFPlugInFactories");
  if (types && factories && plist_get_node_type(types) == PLIST_DICT) {
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(types, &it);
    for (;;) {
      char* key = nullptr;
      plist_t val = nullptr;
      // The library allocates key, which is freed on each pass, but val still belongs to the tree.
      // A null key marks the end of the dictionary.
      plist_dict_next_item(types, it, &key, &val);
      if (!key) break;
      CFUUIDBytes type;
      bool isServerType =
          parseUUID(key, type) && std::memcmp(&type, &kAudioServerPlugInTypeUUIDBytes, 16) == 0;
      std::free(key);
      if (isServerType && val && plist_get_node_type(val) == PLIST_ARRAY &&
          plist_array_get_size(val) > 0) {
        // Only the first factory listed for the server type is used. Its UUID text is then the key
        // in CFPlugInFactories that gives the symbol name passed to dlsym.
        plist_t f = plist_array_get_item(val, 0);
        char* fid = nullptr;
        if (plist_get_node_type(f) == PLIST_STRING) plist_get_string_val(f, &fid);
        if (fid) {
          factoryName = plistString(factories, fid);
          std::free(fid);
        }
      }
    }
    std::free(it);
  }
  // The strings needed later are std::string copies by now, so the tree can go before the checks
  // that may throw.
  plist_free(info);
  // A slash in the executable's name, as in "../other", would lead out of Contents/MacOS, so it is
  // refused along with missing entries.
  if (mIdentifier.empty() || executable.empty() || factoryName.empty() ||
      executable.find('/') != std::string::npos)
    throw BundleLoadError("incomplete property list " + infoPath);

  std::string libraryPath = bundleDirectory + "/Contents/MacOS/" + executable;
  if (copy == PlugInCopy::fresh) {
    mImpl->library = openPrivateCopy(libraryPath);
    mImpl->privateCopy = true;
  } else {
    // Opening the same path again gives the library already loaded, with its static state as
    // earlier harnesses left it.
    mImpl->library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (!mImpl->library) throw BundleLoadError(std::string("dlopen: ") + dlerror());
  mFactory = reinterpret_cast<AudioServerPlugInFactory>(dlsym(mImpl->library, factoryName.c_str()));
  if (!mFactory) throw BundleLoadError("no factory " + factoryName);
  // Done before the factory runs, so the plug-in can already look up its own bundle by identifier
  // from its first call.
  CFBundleRegisterForIdentifier(mIdentifier.c_str(), bundleDirectory.c_str());

  void* unknown = mFactory(nullptr, kAudioServerPlugInTypeUUID);
  if (!unknown) throw BundleLoadError("the factory returned nothing");
  auto** iunknown = static_cast<AudioServerPlugInDriverInterface**>(unknown);
  LPVOID driver = nullptr;
  HRESULT hr =
      (*iunknown)->QueryInterface(unknown, kAudioServerPlugInDriverInterfaceUUIDBytes, &driver);
  if (hr != 0 || !driver) throw BundleLoadError("the driver interface was refused");
  mDriver = static_cast<AudioServerPlugInDriverRef>(driver);
  // The server keeps the interface reference and drops the factory's.
  (*mDriver)->Release(mDriver);
  // Set before Initialize rather than after it succeeds: a plug-in that fails may already have
  // kept the table, so ~Impl must not delete it from here on.
  mImpl->hostHandedOut = true;
  OSStatus s = (*mDriver)->Initialize(mDriver, &mImpl->host->table);
  if (s != 0) throw BundleLoadError("Initialize failed: " + std::to_string(s));

  // Started last because a throw in the constructor skips the destructor, and destroying a
  // std::thread that was not joined ends the process.
  mImpl->ioThread = std::thread([impl = mImpl.get()] { impl->ioLoop(); });
}

AudioServerHarness::~AudioServerHarness() {
  {
    std::lock_guard<std::mutex> l(mImpl->ioLock);
    // Changed under ioLock so that the IO thread cannot miss it between testing its predicate and
    // going to sleep.
    mImpl->ioStop = true;
  }
  mImpl->ioWake.notify_all();
  mImpl->ioThread.join();
  // Queued blocks may run the plug-in's code and call the host, so they must finish before the
  // library is unloaded or the table detached.
  drain();
  if (mImpl->privateCopy) {
    // Its work is drained and it has no threads: nothing refers to the copy
    // or to the host table any more.
    dlclose(mImpl->library);
    delete mImpl->host;
    return;
  }
  std::lock_guard<std::mutex> owner(Impl::hostLock());
  // Taking hostLock waits for a callback in progress. Later callbacks find a null owner and get
  // kAudioHardwareNotRunningError.
  mImpl->host->owner = nullptr;
  // The library stays loaded: its objects live as long as the process, as in the server.
}

void AudioServerHarness::drain() {
  // Twice: a block on one queue may queue work on the other.
  for (int i = 0; i < 2; ++i) {
    CADispatchQueue::GetGlobalSerialQueue().Drain();
    CADispatchQueue::GetGlobalDefaultQueue().Drain();
  }
}

std::vector<HostNotification> AudioServerHarness::notifications() {
  std::lock_guard<std::mutex> l(mImpl->lock);
  return mImpl->notifications;
}

std::vector<HostConfigRequest> AudioServerHarness::configRequests() {
  std::lock_guard<std::mutex> l(mImpl->lock);
  return mImpl->configRequests;
}

void AudioServerHarness::clearHostRecords() {
  // Drained before taking the lock: queued blocks may call propertiesChanged, which needs that
  // lock, so draining while holding it could hang.
  drain();
  std::lock_guard<std::mutex> l(mImpl->lock);
  mImpl->notifications.clear();
  mImpl->configRequests.clear();
}

OSStatus AudioServerHarness::performRequestedConfigChanges() {
  drain();
  std::vector<HostConfigRequest> requests;
  {
    std::lock_guard<std::mutex> l(mImpl->lock);
    // Takes the whole list and leaves an empty one, so the plug-in can request further changes
    // while these are performed. Such new requests wait for the next call.
    requests.swap(mImpl->configRequests);
  }
  OSStatus first = 0;
  for (auto& r : requests) {
    OSStatus s = table().PerformDeviceConfigurationChange(mDriver, r.deviceID, r.action, r.info);
    // A failure does not stop the rest: statuses 0, -1, -2 perform all three requests and return
    // -1.
    if (s != 0 && first == 0) first = s;
  }
  return first;
}

Boolean AudioServerHarness::has(AudioObjectID object, UInt32 selector, UInt32 scope) {
  AudioObjectPropertyAddress a{selector, scope, 0};
  return table().HasProperty(mDriver, object, getpid(), &a);
}

OSStatus AudioServerHarness::settable(AudioObjectID object, UInt32 selector, bool& out,
                                      UInt32 scope) {
  AudioObjectPropertyAddress a{selector, scope, 0};
  Boolean b = 0;
  OSStatus s = table().IsPropertySettable(mDriver, object, getpid(), &a, &b);
  out = b != 0;
  return s;
}

OSStatus AudioServerHarness::size(AudioObjectID object, UInt32 selector, UInt32& out, UInt32 scope,
                                  UInt32 qualifierSize, const void* qualifier) {
  AudioObjectPropertyAddress a{selector, scope, 0};
  out = 0;
  return table().GetPropertyDataSize(mDriver, object, getpid(), &a, qualifierSize, qualifier, &out);
}

OSStatus AudioServerHarness::get(AudioObjectID object, UInt32 selector, UInt32 room,
                                 std::vector<uint8_t>& out, UInt32 scope, UInt32 qualifierSize,
                                 const void* qualifier) {
  AudioObjectPropertyAddress a{selector, scope, 0};
  // A guard past the room shows writes beyond it.
  std::vector<uint8_t> buffer(size_t(room) + 16, 0xA5);
  UInt32 written = 0;
  OSStatus s = table().GetPropertyData(mDriver, object, getpid(), &a, qualifierSize, qualifier,
                                       room, &written, buffer.data());
  for (size_t i = room; i < buffer.size(); ++i)
    if (buffer[i] != 0xA5) throw std::runtime_error("the plug-in wrote past the room it was given");
  // Checked before the copy below, so that copy cannot reach into the guard. On a failure status
  // out is left empty, whatever size was reported.
  if (written > room) throw std::runtime_error("the plug-in reported more than the room");
  out.assign(buffer.begin(), buffer.begin() + (s == 0 ? written : 0));
  return s;
}

OSStatus AudioServerHarness::set(AudioObjectID object, UInt32 selector, const void* data,
                                 UInt32 dataSize, UInt32 scope) {
  AudioObjectPropertyAddress a{selector, scope, 0};
  return table().SetPropertyData(mDriver, object, getpid(), &a, 0, nullptr, dataSize, data);
}

OSStatus AudioServerHarness::setCF(AudioObjectID object, UInt32 selector, CFTypeRef value,
                                   UInt32 scope) {
  return set(object, selector, &value, UInt32(sizeof value), scope);
}

std::vector<UInt32> AudioServerHarness::readIDs(AudioObjectID object, UInt32 selector, UInt32 room,
                                                UInt32 scope) {
  std::vector<uint8_t> out;
  OSStatus s = get(object, selector, room, out, scope);
  if (s != 0) throw std::runtime_error("id list read failed");
  // room counts bytes, not IDs: a room of 12 gives at most three, and a result of 12 bytes becomes
  // 3 IDs.
  std::vector<UInt32> ids(out.size() / 4);
  if (!ids.empty()) std::memcpy(ids.data(), out.data(), ids.size() * 4);
  return ids;
}

CFTypeRef AudioServerHarness::readCF(AudioObjectID object, UInt32 selector, UInt32 scope) {
  std::vector<uint8_t> out;
  // Anything but exactly one reference's worth of bytes counts as failure, so a short answer is
  // not read as a pointer.
  if (get(object, selector, sizeof(CFTypeRef), out, scope) != 0 || out.size() != sizeof(CFTypeRef))
    return nullptr;
  CFTypeRef v;
  std::memcpy(&v, out.data(), sizeof v);
  return v;
}

OSStatus AudioServerHarness::addClient(AudioObjectID device, UInt32 clientID, pid_t pid,
                                       const char* bundleID) {
  CFStringRef bid =
      bundleID ? CFStringCreateWithCString(nullptr, bundleID, kCFStringEncodingUTF8) : nullptr;
  AudioServerPlugInClientInfo info{clientID, pid, 1, bid};
  OSStatus s = table().AddDeviceClient(mDriver, device, &info);
  // The harness drops its reference as soon as the call returns, so a plug-in that wants to keep
  // the bundle ID must retain it.
  if (bid) CFRelease(bid);
  return s;
}

OSStatus AudioServerHarness::removeClient(AudioObjectID device, UInt32 clientID, pid_t pid,
                                          const char* bundleID) {
  CFStringRef bid =
      bundleID ? CFStringCreateWithCString(nullptr, bundleID, kCFStringEncodingUTF8) : nullptr;
  AudioServerPlugInClientInfo info{clientID, pid, 1, bid};
  OSStatus s = table().RemoveDeviceClient(mDriver, device, &info);
  if (bid) CFRelease(bid);
  return s;
}

OSStatus AudioServerHarness::startIO(AudioObjectID device, UInt32 clientID) {
  return table().StartIO(mDriver, device, clientID);
}

OSStatus AudioServerHarness::stopIO(AudioObjectID device, UInt32 clientID) {
  return table().StopIO(mDriver, device, clientID);
}

// Hands over one piece of work at a time: ioWork is a single slot, so calls from several threads
// must not overlap. ioDone is reset under the lock, or the wait would end on the previous call's
// result.
void AudioServerHarness::onIOThread(const std::function<void()>& work) {
  std::unique_lock<std::mutex> l(mImpl->ioLock);
  mImpl->ioDone = false;
  mImpl->ioWork = &work;
  mImpl->ioWake.notify_all();
  mImpl->ioWake.wait(l, [&] { return mImpl->ioDone; });
}

bool AudioServerHarness::ioThreadIsRealTime() {
  bool rt = false;
  // Asking through the IO thread also guarantees that its scheduling attempt has finished before
  // the flag is read.
  onIOThread([&] { rt = mImpl->ioRealTime; });
  return rt;
}

AudioServerPlugInIOCycleInfo makeCycleInfo(UInt32 frames, Float64 inputSampleTime,
                                           Float64 outputSampleTime) {
  // Value-initialised, so whatever is not set below stays zero.
  AudioServerPlugInIOCycleInfo info{};
  info.mNominalIOBufferFrameSize = frames;
  info.mInputTime.mSampleTime = inputSampleTime;
  info.mOutputTime.mSampleTime = outputSampleTime;
  return info;
}

// Runs on the calling thread; wrap it in onIOThread to issue the operation from the IO thread.
OSStatus AudioServerHarness::doIO(AudioObjectID device, AudioObjectID stream, UInt32 clientID,
                                  UInt32 operation, UInt32 frames, Float64 inputSampleTime,
                                  Float64 outputSampleTime, void* buffer) {
  AudioServerPlugInIOCycleInfo info = makeCycleInfo(frames, inputSampleTime, outputSampleTime);
  OSStatus s = table().BeginIOOperation(mDriver, device, clientID, operation, frames, &info);
  // An operation that did not begin is neither performed nor ended.
  if (s != 0) return s;
  s = table().DoIOOperation(mDriver, device, stream, clientID, operation, frames, &info, buffer,
                            nullptr);
  // Ended even when DoIOOperation failed, so each successful begin has its end. The operation's
  // own failure is returned first, and the end status only when the operation succeeded.
  OSStatus e = table().EndIOOperation(mDriver, device, clientID, operation, frames, &info);
  return s != 0 ? s : e;
}

}  // namespace ca
