#pragma once
// How the rezizodivi's messages and images travel: a transport publishes canvases on the
// board's topic and moves image resources, and reports what comes back to its event sink.
// Implementations: MQZTransport (the message bus), WB2ConfTransport (the conference side of
// this process, listening only) and LoopbackTransport (no server; records and plays back).
#include <cstddef>
#include <string>

// What a transport reports. Every call comes on the transport's delivery thread; the data is
// valid only during the call.
class TransportEvent {
 public:
  virtual void onSubscribeSuccess() = 0;
  virtual void onSubscribeFailed() = 0;
  virtual void onUnsubscribeSuccess() = 0;
  virtual void onUnsubscribeFailed() = 0;
  virtual void onConnectionLost() = 0;
  // One message of the board's topic.
  virtual void onReceiveData(const char* data, size_t length) = 0;
  // The answer to a resource request with that token: the server name of an upload, the bytes
  // of a download (none when the server had nothing).
  virtual void onReceiveResource(int token, const char* data, size_t length) = 0;
  // One message of the conference topic "conf_2_rezizodivi".
  virtual void onReceiveDataFromConf(const char* data, size_t length) = 0;

 protected:
  // Not deleted through this interface: the sink outlives its transports.
  ~TransportEvent() = default;
};

class Transport {
 public:
  // A resource request refused for what it asks (an empty, missing or oversized name or
  // payload): asking again cannot succeed. The message bus's own code for it.
  static constexpr int kArgumentError = -3;

  // The sink is not owned and outlives the transport.
  explicit Transport(TransportEvent* event) : event_(event) {}
  virtual ~Transport() = default;
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  // 0 or positive on success, negative on failure.
  virtual int init() = 0;
  // The outcome comes through the sink.
  virtual void subscribe(std::string url, std::string topic) = 0;
  virtual void unsubscribe() = 0;
  // Subscribes again to the same topic, after a lost connection.
  virtual void resubscribe() = 0;
  virtual void changeUrl(std::string url) = 0;
  // Publishes one message; the number of bytes handed on, 0 when nothing was published.
  virtual size_t broadcast(std::string&& bytes, bool urgent) = 0;
  // A request token (the answer comes later with it) or a negative code.
  virtual int saveResourceToServer(const char* data, int length) = 0;
  virtual int loadResourceFromServer(const char* name, int length) = 0;

 protected:
  TransportEvent* event_;
};
