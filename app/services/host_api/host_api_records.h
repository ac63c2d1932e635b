#pragma once
// The five records that travel on the host-API channels, shared by the app
// logic and the host-side plugin. Every field may be absent on the wire.
// Plain C++: the host-side plugin links this without Qt.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Records travel inside channel values (std::any), also between the host and
// the plugins it loads: their type identity must hold in every shared library,
// whatever visibility that library is built with.
#define HOST_API_RECORD __attribute__((visibility("default")))

// Heads of a command or reply, in the order they were given.
class HeadMap {
 public:
  using Entry = std::pair<std::string, std::string>;
  HeadMap() = default;
  HeadMap(std::initializer_list<Entry> entries) : entries_(entries) {}
  // Replaces the value of an existing key in place, else appends.
  void set(const std::string& key, std::string value);
  const std::string* find(const std::string& key) const;
  bool erase(const std::string& key);
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void reserve(size_t n) { entries_.reserve(n); }
  // Appends without looking for an existing key (for callers that know it is new).
  void append(std::string key, std::string value) {
    entries_.emplace_back(std::move(key), std::move(value));
  }
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }
  bool operator==(const HeadMap& other) const = default;

 private:
  std::vector<Entry> entries_;
};

// A command for the host's TCP connection (tag 128).
struct HOST_API_RECORD BaseCommand {
  std::optional<int64_t> seq;
  std::optional<std::string> command;
  std::optional<HeadMap> commandHead;
  std::optional<std::string> superCommand;
  std::optional<std::string> version;
  std::optional<double> delayInMillis;
  std::optional<double> timeoutInMillis;
  std::optional<std::string> commandBody;
  bool operator==(const BaseCommand&) const = default;
};

// A reply to a command, or a notify when `type` is "N" (tag 129).
struct HOST_API_RECORD BaseResponse {
  std::optional<HeadMap> responseHead;
  std::optional<std::string> superCommand;
  std::optional<std::string> command;
  std::optional<std::string> commandBody;
  std::optional<std::string> type;
  std::optional<std::string> version;
  std::optional<int64_t> seq;
  std::optional<std::string> contentType;
  std::optional<int64_t> code;
  std::optional<int64_t> contentLength;
  std::optional<int64_t> logId;
  bool operator==(const BaseResponse&) const = default;
};

// A message from the app to the host (tag 130).
struct HOST_API_RECORD Front2NAMessage {
  std::optional<std::string> msgType;
  std::optional<std::string> event;
  std::optional<std::string> params;
  bool operator==(const Front2NAMessage&) const = default;
};

// A message from the host to the app (tag 131).
struct HOST_API_RECORD NA2FrontMessage {
  std::optional<std::string> event;
  std::optional<std::string> params;
  bool operator==(const NA2FrontMessage&) const = default;
};

// A user as the host knows it (tag 132).
struct HOST_API_RECORD User {
  std::optional<std::string> account;
  std::optional<int64_t> imid;
  std::optional<std::string> displayName;
  std::optional<std::string> head;
  std::optional<std::string> nickName;
  std::optional<std::string> commentName;
  std::optional<std::string> staffName;
  std::optional<std::string> staffEmail;
  std::optional<std::string> staffMobile;
  std::optional<int64_t> corpId;
  std::optional<bool> corpAuthed;
  std::optional<bool> hasLandline;
  std::optional<bool> staffTopMgr;
  std::optional<bool> allowPstn;
  std::optional<int64_t> personType;
  std::optional<bool> isAnonymous;
  std::optional<std::string> displayNameSkipComment;
  std::optional<std::string> roomId;
  std::optional<std::string> staffUserId;
  bool operator==(const User&) const = default;
};
