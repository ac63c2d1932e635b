/*
 * Splits the extra link traffic by direction. Calls on MVTolmPassthPositiveSocket go out as
 * messages made of a head and a body, while MVTolmPassthReverseSocket holds an MVAnaPassthTool
 * whose decoded results come back through private callbacks. MVTolmPassthConnection owns one
 * socket of each kind and privately implements both connection delegates, so progress, disconnects
 * and errors of the pair meet in one object. Each socket class has two observers, one for the
 * connection and one for its content. They are raw pointers that start null, so whoever sets one
 * must keep the object alive or reset the pointer first.
 */
#pragma once
// The passthrough channel of a link connection: two more TCP connections to
// the box's link port, each paired and sealed. On the request socket the
// sender sends passthrough messages and the box answers each with a status;
// on the event socket the box sends messages as requests and the sender
// answers "200 OK". MVTolmPassthConnection opens the two in a fixed order and
// reports when the pair is ready. MVTolmReverseSocket is the media player's
// event socket, on which the box reports the play state.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "casting/link/passth_tool.h"
#include "casting/link/tolm_base_socket.h"
#include "casting/session/receiver_records.h"

namespace casting {

// Tags mark the kind of a message inside this program. They are separate from the manifest types
// written in a message head, so the two sets of numbers need not agree. The values are distinct,
// and a new one has to be as well or two kinds of message could not be told apart.
inline constexpr int64_t kTagPassthConnect = 701;
inline constexpr int64_t kTagPassthError = 702;
inline constexpr int64_t kTagPassthPlayerInfo = 703;
inline constexpr int64_t kTagPassthMediaAsset = 704;
inline constexpr int64_t kTagPassthInternalUse = 705;
inline constexpr int64_t kTagPassthExternalUse = 706;
inline constexpr int64_t kTagPassthBarrage = 708;
inline constexpr int64_t kTagPassthUserInfo = 709;
inline constexpr int64_t kTagPassthOfficeDevices = 710;
inline constexpr int64_t kTagPassthRemoteDeviceList = 711;
inline constexpr int64_t kTagPassthReverseControl = 712;
inline constexpr int64_t kTagPassthReverse = 801;
inline constexpr int64_t kTagTolmReverse = 600;

class MVTolmPassthPositiveSocket;
class MVTolmPassthReverseSocket;
class MVTolmReverseSocket;

// Extends the common connection delegate, so one object receives both the shared socket events and
// the reply to the connect message. The empty default body lets an observer override only what it
// needs. Mark such overrides with "override", because a signature that differs slightly would
// otherwise compile and never be called.
class MVTolmPassthPositiveSocketDelegate : public MVTolmBaseSocketConnectionDelegate {
 public:
  virtual void tolmPassthPositiveSocketConnectReply(MVTolmPassthPositiveSocket& socket) {}
};

class MVTolmPassthPositiveSocketControlDelegate {
 public:
  virtual ~MVTolmPassthPositiveSocketControlDelegate() = default;
  virtual void tolmPassthPositiveSocketOnError(MVTolmPassthPositiveSocket& socket,
                                               const LinkError& error) {}
};

class MVTolmPassthPositiveSocket : public MVTolmBaseSocket {
 public:
  using MVTolmBaseSocket::MVTolmBaseSocket;

  bool wrongPassth = false;
  std::optional<std::string> uuId;
  MVTolmPassthPositiveSocketDelegate* passthDelegate = nullptr;
  MVTolmPassthPositiveSocketControlDelegate* controlDelegate = nullptr;

  void tolmPassthString(const std::string& text, int64_t tag);
  void passthConnect();
  // The error text is optional: the body builder leaves the key out when it is missing, and the
  // code is written either way.
  void passthErrorCode(int64_t code, const std::optional<std::string>& error);
  void passthPlayerInfoHeader(const defaults::Value& header,
                              const std::optional<MVPlayerAesModel>& aes, int64_t loopMode);
  // In the body builder a missing text leaves its key out, while an empty one is written as an
  // empty string.
  void passthMediaAssetiMediaId(const std::optional<std::string>& mediaId, int32_t mediaType,
                                const std::optional<std::string>& name,
                                const std::optional<std::string>& director,
                                const std::optional<std::string>& actor);
  // The builder makes no body from an empty object or a value that is not an object, and without a
  // body send() sends nothing.
  void passthMivoInternalUseDataDic(const defaults::Value& data, int32_t handlerType);
  // Needs a non-empty targetAppId as well as non-empty data, since the body builder refuses to
  // build without either. On the receiving side the same id decides whether an app accepts the
  // message.
  void passthThirdPartyExternalUseDataDic(const defaults::Value& data, int32_t handlerType,
                                          const std::optional<std::string>& targetAppId);
  void passthIndenpentBarrageSwch(bool swch, int32_t handlerType);
  void passthIndenpendentBarrageSpeed(uint64_t speed, int32_t handlerType) {}
  void passthUserInfoJobNum(const std::optional<std::string>& jobNum,
                            const std::optional<std::string>& department);
  // The builder writes the list only when it is a non-empty array. An empty list still gives a
  // message, which then carries msgType without the list.
  void passthOfficeRemoteDeviceAry(const defaults::Value& devices, int64_t msgType);
  void passthGetOfficeRemoteDeviceList();
  void passthEventReverseControl();

  bool parseSingleData(const MVWriteSingleData& item) override;

 private:
  // Joins head and body and sends them; a missing part sends nothing.
  void send(int32_t type, int64_t headVersion, uint32_t handler,
            const std::optional<std::string>& body, int64_t tag);
  void errorLackParam(const std::string& what);
};

class MVTolmPassthReverseSocketDelegate : public MVTolmBaseSocketConnectionDelegate {
 public:
  virtual void tolmPassthReverseSocketReverseReply(MVTolmPassthReverseSocket& socket) {}
};

// What the box sends on the event socket. Every call is optional.
class MVTolmPassthReverseSocketControlDelegate {
 public:
  virtual ~MVTolmPassthReverseSocketControlDelegate() = default;
  // An error the box itself reported, with a code from -5020 to -5016. The next callback is for a
  // message from the box that could not be used here, with a code from -5010 to -5007.
  virtual void tolmPassthReverseSocketResponseError(MVTolmPassthReverseSocket&, const LinkError&) {}
  virtual void tolmPassthReverseSocketReceivedDataError(MVTolmPassthReverseSocket&,
                                                        const LinkError&) {}
  // A number missing from the message arrives as 0, so 0 may also mean that the box did not give
  // it.
  virtual void tolmPassthReverseSocketHarassInfo(MVTolmPassthReverseSocket&, int64_t st,
                                                 int64_t std) {}
  // The data has already been decoded from the JSON text inside the body. The handler comes from
  // the message head and is 0 when the head has none.
  virtual void tolmPassthReverseSocketInternalData(MVTolmPassthReverseSocket&,
                                                   const defaults::Value& data, int32_t handler) {}
  // Arrives only when the app id in the message equals this app's bundle identifier; a message for
  // another app ends in the received-data error.
  virtual void tolmPassthReverseSocketExternalData(MVTolmPassthReverseSocket&,
                                                   const defaults::Value& data, int32_t handler) {}
  // The value is a default-constructed one when the body has no "data" key, so check its type
  // before reading it.
  virtual void tolmPassthReverseSocketOfficeRemoteDeviceCastStateSync(MVTolmPassthReverseSocket&,
                                                                      const defaults::Value&) {}
  virtual void tolmPassthReverseSocketOfficeRemoteDeviceCastList(MVTolmPassthReverseSocket&,
                                                                 const defaults::Value&) {}
  // Gets the whole body as parsed, without a check for particular keys.
  virtual void tolmPassthReverseSocketConnectBodyDic(MVTolmPassthReverseSocket&,
                                                     const defaults::Value&) {}
  virtual void tolmPassthReverseSocketEventReverseControlBodyDic(MVTolmPassthReverseSocket&,
                                                                 const defaults::Value&) {}
};

class MVTolmPassthReverseSocket : public MVTolmBaseSocket, private MVAnaPassthToolDelegate {
 public:
  // The other two sockets inherit the base constructors, but this one does not, so a constructor
  // added to the base has to be declared here too before it can be used.
  explicit MVTolmPassthReverseSocket(dispatch::Queue* queue = nullptr);

  MVTolmPassthReverseSocketDelegate* passthDelegate = nullptr;
  MVTolmPassthReverseSocketControlDelegate* controlDelegate = nullptr;

  void tolmPassthReverse();
  bool parseSingleData(const MVWriteSingleData& item) override;

 private:
  // The parser's callbacks carry no socket. Each has a counterpart in the control delegate that
  // adds the socket as first argument, so a new message kind needs an entry in both interfaces.
  void analysisPassthHarassInfo(int64_t st, int64_t std) override;
  void analysisPassthResponseError(const LinkError& error) override;
  void analysisPassthReceivedDataError(const LinkError& error) override;
  void analysisPassthInteralData(const defaults::Value& data, int32_t handlerType) override;
  void analysisPassthExternalData(const defaults::Value& data, int32_t handlerType) override;
  void analysisPassthOfficeDeviceCastStateSync(const defaults::Value& data) override;
  void analysisPassthOfficeRemoteDeviceList(const defaults::Value& data) override;
  void analysisPassthConnectBodyDic(const defaults::Value& body) override;
  void analysisPassthEventReverseControlBodyDic(const defaults::Value& body) override;

  // Held by value, so the parser lives no longer than the socket that implements its delegate
  // interface.
  MVAnaPassthTool passthDataTool_;
};

class MVTolmReverseSocketConnectionDelegate : public MVTolmBaseSocketConnectionDelegate {
 public:
  virtual void tolmReverseSocketReverseReply(MVTolmReverseSocket& socket,
                                             const defaults::Value& body) {}
};

class MVTolmReverseSocketControlDelegate {
 public:
  virtual ~MVTolmReverseSocketControlDelegate() = default;
  virtual void tolmReverseSocketPlayState(MVTolmReverseSocket& socket, uint64_t playState) {}
};

class MVTolmReverseSocket : public MVTolmBaseSocket {
 public:
  using MVTolmBaseSocket::MVTolmBaseSocket;

  std::optional<std::string> uuid;
  MVTolmReverseSocketConnectionDelegate* reverseDelegate = nullptr;
  MVTolmReverseSocketControlDelegate* controlDelegate = nullptr;

  void tolmReverse();
  bool parseSingleData(const MVWriteSingleData& item) override;
  // 1 loading, 2 playing, 3 paused, 5 stopped because it ended, 4 stopped
  // otherwise, 0 anything else.
  static uint64_t playStateOf(const std::string& state, const std::string& reason);
};

class MVTolmPassthConnection;

class MVTolmPassthConnectionDelegate {
 public:
  virtual ~MVTolmPassthConnectionDelegate() = default;
  virtual void tolmPassthConnectionOnError(MVTolmPassthConnection&, const LinkError&) {}
  virtual void tolmPassthConnectionDidConnectToDevice(MVTolmPassthConnection&,
                                                      const std::shared_ptr<MVInnerTolmDeviceModel>&) {}
  virtual void tolmPassthConnectionDisConnectToDevice(MVTolmPassthConnection&,
                                                      const std::shared_ptr<MVInnerTolmDeviceModel>&) {}
};

// Both bases derive from the common connection delegate, so this object contains that base twice.
// One override here serves both copies, but a direct conversion to the common base is ambiguous
// and has to go through one of the two socket delegates.
class MVTolmPassthConnection : private MVTolmPassthPositiveSocketDelegate,
                               private MVTolmPassthReverseSocketDelegate {
 public:
  explicit MVTolmPassthConnection(std::shared_ptr<MVInnerTolmDeviceModel> device = nullptr,
                                  MVTolmPassthConnectionDelegate* delegate = nullptr,
                                  dispatch::Queue* queue = nullptr);
  ~MVTolmPassthConnection() override;

  void connect();
  void connectWithInnerTolmDeviceModel(std::shared_ptr<MVInnerTolmDeviceModel> device);
  void disConnect();
  bool isConnected() const;

  std::shared_ptr<MVInnerTolmDeviceModel> deviceModel;
  // Has no default value, so the constructor must set it. The connection does not track the
  // lifetime of the object behind it.
  MVTolmPassthConnectionDelegate* delegate;
  std::string sessionId;
  // The references point into this object and become invalid when the connection is destroyed.
  MVTolmPassthPositiveSocket& passthPositiveSocket() { return positive_; }
  MVTolmPassthReverseSocket& passthReverseSocket() { return reverse_; }

 private:
  // The shared callbacks fire for either socket, so the socket argument is the only thing that
  // tells which of the two reports. The two reply callbacks further down belong to one socket type
  // each.
  void tolmBaseSocketConnectSucceedToHost(MVTolmBaseSocket& socket, const std::string& host,
                                          uint16_t port) override;
  void tolmBaseSocketDisconnect(MVTolmBaseSocket& socket) override;
  void tolmBaseSocketOnError(MVTolmBaseSocket& socket, const LinkError& error) override;
  void tolmBaseSocketVerifySecondReply(MVTolmBaseSocket& socket) override;
  void tolmPassthPositiveSocketConnectReply(MVTolmPassthPositiveSocket& socket) override;
  void tolmPassthReverseSocketReverseReply(MVTolmPassthReverseSocket& socket) override;
  void reportError(const LinkError& error);

  MVTolmPassthPositiveSocket positive_;
  MVTolmPassthReverseSocket reverse_;
};

}  // namespace casting
