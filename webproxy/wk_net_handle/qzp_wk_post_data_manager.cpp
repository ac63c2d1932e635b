#include "webproxy/wk_net_handle/qzp_wk_post_data_manager.h"

#include <cstdio>
#include <map>
#include <set>

#include "platform/foundation/http_cookie.h"
#include "platform/foundation/percent_coding.h"
#include "webproxy/vqasv_foundation/vqasv_safe_method.h"

namespace webproxy {

using foundation::Bytes;
using foundation::URLRequest;

struct QZPWKPostDataManager::Tables {
  Dictionary post_datas;
  // Keys of bodies lost, for want of memory or because the page could not capture them,
  // beside post_datas and slice_posts, with the error their requests fail with.
  std::map<std::string, foundation::NSError> lost_bodies;
  Dictionary slice_posts;
  std::set<std::string> lost_slices;
  Dictionary delay_posts;
  std::map<std::string, std::function<void()>> delay_post_blocks;
  dispatch::SerialQueue post_data_queue{"tarvo.wk.postdata"};
  dispatch::SerialQueue slice_data_queue{"tarvo.wk.slicedata"};
  dispatch::SerialQueue delay_data_queue{"tarvo.wk.delaydata"};
};

namespace {

constexpr std::string_view kCheckMarker = "vqaNetHandleCheck";

bool isBodyMethod(const URLRequest& r) {
  std::string m = foundation::lowercased(r.HTTPMethod());
  return m == "post" || m == "put";
}

std::string urlText(const URLRequest& r) { return r.url() ? r.url()->absoluteString() : std::string(); }

// A lookup by URL takes the text as given and, when `table` holds nothing
// under it, its percent-decoded form; none when that does not decode.
std::optional<std::string> resolvedKey(const Dictionary& table, const std::string& url) {
  if (table.find(url)) return url;
  return foundation::removingPercentEncoding(url);
}
template <typename T>
std::optional<std::string> resolvedKey(const std::map<std::string, T>& keys, const std::string& url) {
  if (keys.count(url)) return url;
  return foundation::removingPercentEncoding(url);
}

// The Cookie head of a record filed from a page goes only to a request of that
// page's site, by the request's own host: forms that decode alike may name
// other hosts. A record the host filed itself names no page.
bool cookieMayGoTo(const Dictionary& record, const URLRequest& request) {
  const std::string* page = validStringForKey(record, "mainDocURL");
  if (!page) return true;
  const auto from = foundation::URL::fromString(*page);
  return from && request.url() && foundation::sameSite(*from, *request.url());
}

// Removes `record` from the entry under `key`: the whole entry for a single
// record or a list of just it.
void consume(Dictionary& table, const std::string& key, const Value& record) {
  Value* entry = table.find(key);
  if (!entry) return;
  if (List* list = entry->list(); list && list->size() > 1) {
    for (auto it = list->begin(); it != list->end(); ++it) {
      if (*it == record) {
        list->erase(it);
        return;
      }
    }
    return;
  }
  table.erase(key);
}

std::string byteLengthText(const Dictionary& record) {
  const Value* data = record.find("data");
  return std::to_string(data && data->bytes() ? data->bytes()->data.size() : 0);
}

}  // namespace

QZPWKPostDataManager::QZPWKPostDataManager() : t_(std::make_unique<Tables>()) {}
QZPWKPostDataManager::~QZPWKPostDataManager() = default;

QZPWKPostDataManager& QZPWKPostDataManager::sharedInstance() {
  static QZPWKPostDataManager instance;
  return instance;
}

void QZPWKPostDataManager::setDictonaryForURL(const Value& record, const std::string& url) {
  if (!VQASVSafeMethod::checkValidDictionary(&record)) return;
  t_->post_data_queue.sync([&] {
    t_->lost_bodies.erase(url);
    if (url.find(kCheckMarker) != std::string::npos) {
      const auto key = resolvedKey(t_->post_datas, url);
      Value* entry = key ? t_->post_datas.find(*key) : nullptr;
      if (entry && entry->dictionary()) {
        t_->post_datas.set(url, Value(List{*entry, record}));
        return;
      }
      if (entry && entry->list()) {
        entry->list()->push_back(record);
        return;
      }
    }
    t_->post_datas.set(url, record);
  });
  t_->delay_data_queue.sync([&] {
    if (t_->delay_posts.find(url)) {
      restartDelayed(url);
      t_->delay_posts.erase(url);
    }
  });
}

void QZPWKPostDataManager::setSliceDataForURL(const Value& body, const std::string& url) {
  if (!VQASVSafeMethod::checkValidDictionary(&body)) return;
  const Value* piece = body.dictionary()->find("data");
  if (!piece) return;
  t_->slice_data_queue.sync([&] {
    const auto key = resolvedKey(t_->slice_posts, url);
    if (!key) return;
    // A lost body takes no more pieces: they would start a cut one.
    if (t_->lost_slices.count(*key)) return;
    Value* entry = t_->slice_posts.find(*key);
    if (!entry || !entry->list()) {
      t_->slice_posts.set(*key, piece->list() ? *piece : Value(List{*piece}));
      return;
    }
    List& list = *entry->list();
    if (const List* pieces = piece->list()) {
      list.insert(list.end(), pieces->begin(), pieces->end());
    } else if (piece->text()) {
      const Value* first = body.dictionary()->find("elementfirstSlice");
      if ((first && first->boolValue()) || list.empty() || !list.back().text()) {
        list.push_back(*piece);
      } else {
        list.back().text()->append(*piece->text());
      }
    }
  });
}

std::optional<List> QZPWKPostDataManager::getSliceDataWithURL(const std::string& url,
                                                              bool* lost) const {
  std::optional<List> out;
  if (lost) *lost = false;
  t_->slice_data_queue.sync([&] {
    if (lost) *lost = t_->lost_slices.count(url) != 0;
    const Value* entry = t_->slice_posts.find(url);
    if (entry && entry->list()) out = *entry->list();
  });
  return out;
}

void QZPWKPostDataManager::deleteSliceDataWithURL(const std::string& url) {
  if (url.empty()) return;
  t_->slice_data_queue.sync([&] {
    t_->slice_posts.erase(url);
    t_->lost_slices.erase(url);
  });
}

void QZPWKPostDataManager::loseSliceDataWithURL(const std::string& url) {
  t_->slice_data_queue.sync([&] {
    const auto key = resolvedKey(t_->slice_posts, url);
    if (!key) return;
    t_->slice_posts.erase(*key);
    t_->lost_slices.insert(*key);
  });
}

foundation::NSError bodyTooLargeError() {
  return {foundation::NSURLErrorDomain, foundation::NSURLErrorDataLengthExceedsMaximum,
          "request body too large to hold"};
}

void QZPWKPostDataManager::setBodyLostForURL(const std::string& url) {
  // Filed, the body would have replaced the record of a plain URL, and joined
  // those of a tagged one, which stay for their own requests.
  loseBody(url, bodyTooLargeError(), url.find(kCheckMarker) == std::string::npos);
}

void QZPWKPostDataManager::setAnnouncedBodyNotCapturedForURL(const std::string& url) {
  bool announced = false;
  t_->delay_data_queue.sync([&] { announced = t_->delay_posts.find(url) != nullptr; });
  if (!announced) return;
  // Nothing of that body was filed: the bodies other requests of the URL were given stay theirs.
  loseBody(url, {foundation::NSURLErrorDomain, foundation::NSURLErrorRequestBodyStreamExhausted,
                 "the page could not read the request body"},
           false);
}

void QZPWKPostDataManager::loseBody(const std::string& url, foundation::NSError why, bool dropRecords) {
  t_->post_data_queue.sync([&] {
    if (dropRecords) t_->post_datas.erase(url);
    t_->lost_bodies.insert_or_assign(url, std::move(why));
  });
  // A task parked for this body goes on, to fail.
  t_->delay_data_queue.sync([&] {
    if (t_->delay_posts.find(url)) {
      restartDelayed(url);
      t_->delay_posts.erase(url);
    }
  });
}

std::optional<foundation::NSError> QZPWKPostDataManager::takeLostBodyForRequest(const URLRequest& request) {
  if (!isBodyMethod(request)) return std::nullopt;
  std::optional<foundation::NSError> lost;
  t_->post_data_queue.sync([&] {
    const auto key = resolvedKey(t_->lost_bodies, urlText(request));
    auto it = key ? t_->lost_bodies.find(*key) : t_->lost_bodies.end();
    if (it == t_->lost_bodies.end()) return;
    lost = std::move(it->second);
    t_->lost_bodies.erase(it);
  });
  return lost;
}

void QZPWKPostDataManager::setDelayBodyForURL(const Value& body, const std::string& url) {
  t_->delay_data_queue.sync([&] { t_->delay_posts.set(url, body); });
}

bool QZPWKPostDataManager::isDelayRestart(const URLRequest& request, std::function<void()> restart) {
  bool delayed = false;
  const std::string key = urlText(request);
  t_->delay_data_queue.sync([&] {
    const Value* announced = t_->delay_posts.find(key);
    if (VQASVSafeMethod::checkValidDictionary(announced)) {
      t_->delay_post_blocks[key] = std::move(restart);
      delayed = true;
    }
  });
  return delayed;
}

void QZPWKPostDataManager::restartDelayProtocolRequest(const std::string& url) { restartDelayed(url); }

void QZPWKPostDataManager::restartDelayed(const std::string& key) {
  // The continuation leaves the table as it is handed on, so it runs once and
  // holds nothing afterwards. Filing calls this from delay_data_queue already.
  t_->delay_data_queue.sync([&] {
    auto it = t_->delay_post_blocks.find(key);
    if (it == t_->delay_post_blocks.end()) return;
    auto block = std::move(it->second);
    t_->delay_post_blocks.erase(it);
    if (block) dispatch::globalAsync(dispatch::GlobalPriority::kDefault, std::move(block));
  });
}

void QZPWKPostDataManager::applyRecord(URLRequest& request, bool consumeRecord) {
  if (!isBodyMethod(request)) return;
  std::optional<Value> record;
  std::optional<std::string> key;
  t_->post_data_queue.sync([&] {
    key = resolvedKey(t_->post_datas, urlText(request));
    const Value* entry = key ? t_->post_datas.find(*key) : nullptr;
    if (!entry) return;
    if (entry->dictionary()) record = *entry;
    else if (const List* list = entry->list())
      if (const Value* chosen = findBodyWithReuqetRomdomInArray(request, *list)) record = *chosen;
  });
  if (!record || !record->dictionary()) return;
  const Dictionary& r = *record->dictionary();
  // A host may file a body stream; bytes, set after it, win over it.
  const Value* stream = r.find("stream");
  if (stream && stream->stream()) request.setHTTPBodyStream(*stream->stream());
  if (const Value* data = r.find("data"); data && data->bytes()) request.setHTTPBody(data->bytes()->data);
  const std::string* cookie = validStringForKey(r, "cookie");
  if (cookie && cookieMayGoTo(r, request)) {
    // Cookie pairs are joined by "; ", not by the comma of other lists.
    const std::string* present = request.valueForHTTPHeaderField("Cookie");
    request.setValueForHTTPHeaderField(present ? *present + "; " + *cookie : *cookie, "Cookie");
  }
  const std::string* enctype = validStringForKey(r, "enctype");
  if (enctype && *enctype == "multipart/form-data") {
    const std::string* boundary = validStringForKey(r, "boundary");
    const std::string* length = validStringForKey(r, "Content-Length");
    request.setValueForHTTPHeaderField(
        "multipart/form-data; boundary=" + (boundary ? *boundary : std::string()), "Content-Type");
    // A record without its length (only a host files one) takes the request's
    // away too, so the session sends the body's own.
    request.setValueForHTTPHeaderField(length ? std::optional<std::string>(*length) : std::nullopt,
                                       "Content-Length");
  } else {
    if (!request.valueForHTTPHeaderField("Content-Type") && enctype) {
      const std::string* encodeType = validStringForKey(r, "encodeType");
      request.setValueForHTTPHeaderField(encodeType ? *enctype + "; " + *encodeType : *enctype,
                                         "Content-Type");
    }
    // A stream's length is not known here: announcing "0" would cut its body
    // off, so it goes out without one (in chunks).
    if (!request.valueForHTTPHeaderField("Content-Length") && !request.HTTPBodyStream())
      request.setValueForHTTPHeaderField(byteLengthText(r), "Content-Length");
  }
  if (consumeRecord) t_->post_data_queue.sync([&] { consume(t_->post_datas, *key, *record); });
}

void QZPWKPostDataManager::buildPostRequestBodyForRequest(URLRequest& request) {
  applyRecord(request, true);
}

void QZPWKPostDataManager::buildPostRequestBodyAndCaculateForRequest(URLRequest& request) {
  applyRecord(request, false);
}

std::optional<std::string> QZPWKPostDataManager::getRequestRomdom(const URLRequest& request) const {
  if (const std::string* tag = request.valueForHTTPHeaderField("random")) return *tag;
  const std::string* acrh = request.valueForHTTPHeaderField("Access-Control-Request-Headers");
  if (!acrh) return std::nullopt;
  size_t start = 0;
  while (start <= acrh->size()) {
    size_t comma = acrh->find(',', start);
    std::string item = acrh->substr(start, comma == std::string::npos ? comma : comma - start);
    if (item.rfind("random%3d", 0) == 0) {
      auto decoded = foundation::removingPercentEncoding(item);
      if (!decoded || decoded->size() < 7) return std::nullopt;
      return decoded->substr(7);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return std::nullopt;
}

const Value* QZPWKPostDataManager::findBodyWithReuqetRomdomInArray(const URLRequest& request,
                                                                   const List& records) const {
  if (records.empty()) return nullptr;
  auto tag = getRequestRomdom(request);
  if (tag && !tag->empty()) {
    for (const auto& record : records) {
      const Dictionary* d = record.dictionary();
      const Value* random = d ? d->find("random") : nullptr;
      if (random && random->number() && foundation::numberText(*random->number()) == *tag)
        return &record;
    }
  }
  return &records[0];
}

QZPWKPostCheckObj QZPWKPostDataManager::checkBodyLengthWithRequest(const URLRequest& request) {
  QZPWKPostCheckObj result;
  result.postRequestType = 6;
  std::optional<Value> record;
  std::optional<std::string> key;
  t_->post_data_queue.sync([&] {
    key = resolvedKey(t_->post_datas, urlText(request));
    const Value* entry = key ? t_->post_datas.find(*key) : nullptr;
    if (!entry) return;
    if (entry->dictionary()) record = *entry;
    else if (const List* list = entry->list())
      if (const Value* chosen = findBodyWithReuqetRomdomInArray(request, *list)) record = *chosen;
  });
  if (!record || !record->dictionary()) return result;
  const Dictionary& r = *record->dictionary();
  const std::string* declared = request.valueForHTTPHeaderField("Content-Length");
  const std::string* enctype = validStringForKey(r, "enctype");
  // A multipart record without its length has no captured size: it never matches.
  std::optional<std::string> captured;
  if (enctype && *enctype == "multipart/form-data") {
    if (const std::string* length = validStringForKey(r, "Content-Length")) captured = *length;
  } else {
    captured = byteLengthText(r);
  }
  const Value* kind = r.find("requestType");
  t_->post_data_queue.sync([&] { consume(t_->post_datas, *key, *record); });
  if (declared && captured && *declared == *captured) {
    result.checkValid = true;
    result.postRequestType = 0;
  } else {
    result.checkValid = false;
    result.postRequestType = kind ? kind->integerValue() : 0;
    result.dataSize = captured;
  }
  return result;
}

void QZPWKPostDataManager::resetForTesting() {
  t_->post_data_queue.sync([&] {
    t_->post_datas = {};
    t_->lost_bodies.clear();
  });
  t_->slice_data_queue.sync([&] {
    t_->slice_posts = {};
    t_->lost_slices.clear();
  });
  t_->delay_data_queue.sync([&] {
    t_->delay_posts = {};
    t_->delay_post_blocks.clear();
  });
}

}  // namespace webproxy
