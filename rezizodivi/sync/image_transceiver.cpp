/*
 * Moves images to and from a server through a Transport, with at most one save and one load under
 * way, and keeps their data in a cache by name. Requests join a queue, doSave and doLoad send the
 * front item and keep its token, and onReceive matches a reply to that token, updates the cache,
 * informs the listener and sends the next. A token of 0 means that direction is idle. An item
 * stays at the front until its reply arrives, and lock_ guards this state.
 */
#include "rezizodivi/sync/image_transceiver.h"

#include <cstring>

#include "rezizodivi/api/logger.h"
#include "rezizodivi/sync/transport.h"
#include "rezizodivi/view/data_uri_info.h"

namespace {
constexpr char kServerPrefix[] = "mqz://res";
}  // namespace

// The listener is held by plain pointer and not owned; null is allowed and means no notifications.
ImageTransceiver::ImageTransceiver(ImageTransceiverEvent* event) : event_(event) {}

// Tokens belong to the transport that issued them, so both are cleared. Items still at the front
// of the queues are then sent again over the new one.
void ImageTransceiver::attachTransport(std::shared_ptr<Transport> transport) {
  std::lock_guard lock(lock_);
  logger::logI("<ImageTransceiver>: attach transport.");
  transport_ = std::move(transport);
  saveToken_ = 0;
  loadToken_ = 0;
  doSave();
  doLoad();
}

// The queues and the cache are kept, so requests made while detached wait for the next attach.
void ImageTransceiver::detachTransport() {
  std::lock_guard lock(lock_);
  logger::logI("<ImageTransceiver>: detach transport.");
  transport_.reset();
  saveToken_ = 0;
  loadToken_ = 0;
}

void ImageTransceiver::saveToServer(DataUriInfo& image) { save(image.fName, SkString(image.fUri), nullptr); }

// A name already in the cache is refused, and onCached is then not called. Otherwise it runs with
// lock_ held, after the data is cached and before the name is queued.
void ImageTransceiver::save(const std::string& name, SkString data, const std::function<void()>& onCached) {
  std::lock_guard lock(lock_);
  if (cache_.count(name)) {
    logger::logE("<ImageTransceiver>: saveToServer: image %s has already been cached!", name.c_str());
    return;
  }
  logger::logI("<ImageTransceiver>: saveToServer: pending image %s to saving queue.", name.c_str());
  cache_[name] = Entry{std::move(data), 0};
  if (onCached) onCached();
  saveQueue_.push_back(SkString(name.c_str()));
  doSave();
}

void ImageTransceiver::loadFromServer(const SkString& name) {
  // sizeof counts the closing null, so 10 - 1 = 9 characters are compared. Names without the
  // prefix are ignored silently.
  if (std::strncmp(name.c_str(), kServerPrefix, sizeof kServerPrefix - 1) != 0) return;
  std::lock_guard lock(lock_);
  if (cache_.count(name.c_str())) {
    logger::logI("<ImageTransceiver>: loadFromServer: image %s has already been cached!", name.c_str());
    return;
  }
  logger::logI("<ImageTransceiver>: loadFromServer: pending image %s to loading queue.", name.c_str());
  loadQueue_.push_back(name);
  doLoad();
}

// Each hit adds a reference that unloadFromCache takes back. A miss returns an empty string and
// counts nothing.
SkString ImageTransceiver::loadFromCache(const SkString& name) {
  std::lock_guard lock(lock_);
  auto it = cache_.find(name.c_str());
  if (it == cache_.end()) return SkString();
  ++it->second.refs;
  logger::logI("<ImageTransceiver>: loadFromCache: uri %s, ref %d", name.c_str(), it->second.refs);
  return it->second.data;
}

void ImageTransceiver::unloadFromCache(const SkString& name) {
  std::lock_guard lock(lock_);
  auto it = cache_.find(name.c_str());
  if (it == cache_.end()) return;
  // The count stops at 0, and the entry stays cached even then.
  if (it->second.refs > 0) --it->second.refs;
  logger::logI("<ImageTransceiver>: unloadFromCache: uri %s, ref %d", name.c_str(), it->second.refs);
}

// A negative token is a refusal. An argument error would fail again, so that item is dropped;
// after other codes it stays at the front for a later try. The result is true in both cases, so
// callers look at the code again to choose between going on and stopping.
bool ImageTransceiver::refused(int token, std::deque<SkString>& queue, const char* what) {
  if (token >= 0) return false;
  logger::logE("<ImageTransceiver>: %s: %s refused by the transport, code %d", what, queue.front().c_str(), token);
  if (token == Transport::kArgumentError) queue.pop_front();
  return true;
}

// Expects lock_ to be held by the caller, as doLoad does.
void ImageTransceiver::doSave() {
  if (saveToken_ != 0 || !transport_) return;
  while (!saveQueue_.empty()) {
    auto it = cache_.find(saveQueue_.front().c_str());
    if (it == cache_.end()) {
      // The entry is no longer cached under this name, so there is nothing to send.
      saveQueue_.pop_front();
      continue;
    }
    const SkString& data = it->second.data;
    const int token = transport_->saveResourceToServer(data.c_str(), int(data.size()));
    if (refused(token, saveQueue_, "saveToServer")) {
      // Waiting for the next request or attach, unless the front was dropped.
      if (token == Transport::kArgumentError) continue;
      return;
    }
    saveToken_ = token;
    logger::logI("<ImageTransceiver>: saveToServer: saving %s, token %d", saveQueue_.front().c_str(), saveToken_);
    return;
  }
}

void ImageTransceiver::doLoad() {
  if (loadToken_ != 0 || !transport_) return;
  while (!loadQueue_.empty()) {
    // This refers into the queue, so it must not be used once the front is popped; the log below
    // runs only when the item stayed.
    const SkString& name = loadQueue_.front();
    if (cache_.count(name.c_str())) {
      // A name can be queued twice before its first load ends, and the second request is dropped
      // here.
      loadQueue_.pop_front();
      continue;
    }
    const int token = transport_->loadResourceFromServer(name.c_str(), int(name.size()));
    if (refused(token, loadQueue_, "loadFromServer")) {
      if (token == Transport::kArgumentError) continue;
      return;
    }
    loadToken_ = token;
    logger::logI("<ImageTransceiver>: loadFromServer: loading %s, token %d", name.c_str(), loadToken_);
    return;
  }
}

void ImageTransceiver::onReceive(int token, const char* data, size_t length) {
  logger::logI("<ImageTransceiver>: onReceive: token %d, length %d", token, int(length));
  std::lock_guard lock(lock_);
  if (saveToken_ != 0 && token == saveToken_ && !saveQueue_.empty()) {
    // Copied, because the front is popped before the listener gets the name.
    const SkString local = saveQueue_.front();
    const SkString server(data, data ? length : 0);
    auto it = cache_.find(local.c_str());
    if (it != cache_.end()) {
      // For a save the reply is the image's new URI. The entry moves to that key with its data and
      // count, so two references under the local name are still two under the server's.
      Entry entry = std::move(it->second);
      cache_.erase(it);
      cache_[server.c_str()] = std::move(entry);
    }
    logger::logI("<ImageTransceiver>: saveToServer: saved %s, now URI is %s", local.c_str(), server.c_str());
    saveQueue_.pop_front();
    // The token is still set during this call and is cleared just before the next save is started.
    if (event_) event_->onImageSaved(local, server);
    saveToken_ = 0;
    doSave();
  }
  if (loadToken_ != 0 && token == loadToken_ && !loadQueue_.empty()) {
    const SkString name = loadQueue_.front();
    // For a load the reply is the image data itself, cached with no references until loadFromCache
    // asks for it.
    cache_[name.c_str()] = Entry{SkString(data, data ? length : 0), 0};
    logger::logI("<ImageTransceiver>: loadFromServer: loaded %s", name.c_str());
    loadQueue_.pop_front();
    if (event_) event_->onImageLoaded(name);
    loadToken_ = 0;
    doLoad();
  }
}
