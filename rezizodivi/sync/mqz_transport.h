#pragma once
// The board's topic on a message-bus server, through the message-bus client. Names that do not
// fit the client's fixed fields (a topic of 128 bytes or more, an address over 510, a resource
// name over 383) are refused with an error line instead of being cut to another name.
#include "mqzclient/api/mqz_client.h"
#include "rezizodivi/sync/transport.h"

class MQZTransport : public Transport {
 public:
  explicit MQZTransport(TransportEvent* event);
  // Unsubscribes a topic still subscribed and gives back the share of the client that init took.
  ~MQZTransport() override;

  // Installs the client's log sink once per process, then starts (or joins) the client.
  int init() override;
  // The topic is the board; its record carries the room's conference user id as topic id.
  void subscribe(std::string url, std::string topic) override;
  // Reports onUnsubscribeSuccess whatever the client answers.
  void unsubscribe() override;
  void resubscribe() override;
  void changeUrl(std::string url) override;
  size_t broadcast(std::string&& bytes, bool urgent) override;
  int saveResourceToServer(const char* data, int length) override;
  int loadResourceFromServer(const char* name, int length) override;

  const MQZ_Topic& topic() const { return topic_; }

 private:
  static void dataCallback(const char* data, uint32_t length, void* user);
  static void eventCallback(MQZ_EVENT_TYPE event, const char* text, void* user);
  static void resourceCallback(uint32_t token, const char* data, uint32_t length, void* user);
  static void logCallback(int32_t level, const char* tag, const char* text, void* user);
  void doSubscribe();
  void doUnsubscribe();

  MQZ_Topic topic_;
  char stream_[MQZ_NAME_BUFFER_SIZE];
  bool started_ = false;
  bool subscribed_ = false;
};

// Listens to the conference side of this process on an in-process topic; sends nothing.
class WB2ConfTransport : public Transport {
 public:
  explicit WB2ConfTransport(TransportEvent* event);
  ~WB2ConfTransport() override;

  // 0, or -1 when the client did not start.
  int init() override;
  // The url is not used: the topic lives in this process.
  void subscribe(std::string url, std::string topic) override;
  // Reports nothing.
  void unsubscribe() override;
  void resubscribe() override {}
  void changeUrl(std::string) override {}
  size_t broadcast(std::string&&, bool) override { return 0; }
  int saveResourceToServer(const char*, int) override { return 0; }
  int loadResourceFromServer(const char*, int) override { return 0; }

 private:
  static void dataCallbackOfWB2Conf(const char* data, uint32_t length, void* user);
  static void eventCallbackOfWB2Conf(MQZ_EVENT_TYPE event, const char* text, void* user);

  MQZ_Topic topic_;
  char stream_[MQZ_NAME_BUFFER_SIZE];
  bool started_ = false;
  bool subscribed_ = false;
};
