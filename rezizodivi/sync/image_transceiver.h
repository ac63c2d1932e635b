#pragma once
// The images of the board travel apart from the canvases: local image data is uploaded as a
// resource and the elements refer to the server's name for it ("mqz://res..."), which the other
// participants download. One request of each kind is outstanding at a time; answers are matched
// by token. Every image's data stays cached under its name for rendering and export.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/gfx/core/sk_string.h"

class SkSVGNode;
class Transport;
struct DataUriInfo;
template <typename T>
class sk_sp;

class ImageTransceiverEvent {
 public:
  // An upload finished: the image now has the server name.
  virtual void onImageSaved(const SkString& local, const SkString& server) = 0;
  // A download finished: the cache holds the data under that name.
  virtual void onImageLoaded(const SkString& name) = 0;

 protected:
  ~ImageTransceiverEvent() = default;
};

// Every operation holds the transceiver's lock for its whole duration, calls into the transport
// and the sink included: a sink must not call back into the transceiver on the same thread.
class ImageTransceiver {
 public:
  explicit ImageTransceiver(ImageTransceiverEvent* event);
  // Without a sink (the holder's first use before a session made one): events go nowhere.
  ImageTransceiver() : ImageTransceiver(nullptr) {}

  // Restarts both queues from their fronts, so a request interrupted by a detach goes again.
  void attachTransport(std::shared_ptr<Transport> transport);
  // Answers to the requests outstanding now are ignored; the queues stay.
  void detachTransport();

  // Caches the data under the image's name and queues its upload; a name that is cached
  // already is refused with an error line.
  void saveToServer(DataUriInfo& image);
  // The same for an image element, named by its id: its data URI is cached and its reference
  // becomes the id (a non-local reference). Anything but an image element is ignored.
  // Defined with the serializer (rezizodivi_sync), which knows the element model.
  void saveToServer(sk_sp<SkSVGNode>& element);
  // Queues the download of a server image ("mqz://res..."), unless it is cached; other names
  // are ignored.
  void loadFromServer(const SkString& name);
  // The cached data, counting a use; empty when nothing is cached under the name.
  SkString loadFromCache(const SkString& name);
  // Gives a use back; the data stays cached.
  void unloadFromCache(const SkString& name);
  // One resource answer from the transport.
  void onReceive(int token, const char* data, size_t length);

 private:
  struct Entry {
    SkString data;
    int32_t refs = 0;
  };
  // Caches data under name and queues its upload (onCached runs in between, under the lock);
  // a name cached already is refused with the error line.
  void save(const std::string& name, SkString data, const std::function<void()>& onCached);
  void doSave();
  void doLoad();
  // A refused request: the queue waits for the next request or attach, or, when asking again
  // cannot succeed, moves on without the front.
  bool refused(int token, std::deque<SkString>& queue, const char* what);

  ImageTransceiverEvent* event_;
  std::shared_ptr<Transport> transport_;
  int32_t saveToken_ = 0;
  int32_t loadToken_ = 0;
  std::deque<SkString> saveQueue_;
  std::deque<SkString> loadQueue_;
  std::mutex lock_;
  std::unordered_map<std::string, Entry> cache_;
};
