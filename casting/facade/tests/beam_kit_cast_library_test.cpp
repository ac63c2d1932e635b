// The shared library: a program that links only it gets the facade and the
// layers beneath it from the library itself.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "casting/facade/beam_kit_cast.h"
#include "casting/facade/qr_code_image.h"
#include "casting/mirror/mirror_video_socket.h"
#include "casting/mirror/raop_socket_client.h"
#include "casting/mirror/udp_rtp_video_socket.h"

namespace casting {
namespace {

// Path of the loaded object that contains the address. An empty answer makes the callers' search
// for the library name fail, so an unresolved address cannot pass.
std::string libraryOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || !info.dli_fname) return {};
  return info.dli_fname;
}

TEST(BeamKitCastLibraryTest, TheFacadeAndItsLayersComeFromTheLibrary) {
  BeamKitCast& facade = BeamKitCast::shared();
  EXPECT_EQ(&facade, &BeamKitCast::shared());
  // Had the function been linked into the test program itself, the path found would be the
  // program's and the check would fail.
  EXPECT_NE(libraryOf(reinterpret_cast<const void*>(&BeamKitCast::shared)).find("libBeamKitCast.so"),
            std::string::npos);
  EXPECT_NE(libraryOf(reinterpret_cast<const void*>(&MVOfficeIPCast::sharedOfficeIPCast)).find("libBeamKitCast.so"),
            std::string::npos);
  // The shared facade's creation added the framework's file logger.
  const char* state = std::getenv("XDG_STATE_HOME");
  // The test needs XDG_STATE_HOME in its environment, and stops here without it because the path
  // below cannot be built from a null pointer.
  ASSERT_TRUE(state);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(state) / "velacord/BeamKitCast.log"));

  auto config = BKCConfig::instance();
  config->serverURL = "127.0.0.1:9";
  config->userName = "Lee";
  facade.initialConfiguration(config);
  facade.resetServerURL(std::string("127.0.0.1:10"));
  // Compares pointers: the facade must hold the very object it was given, so that the address set
  // by resetServerURL shows in it.
  ASSERT_EQ(facade.userConfig(), config);
  EXPECT_EQ(facade.userConfig()->serverURL, std::optional<std::string>("127.0.0.1:10"));

  // Level 4 is "H". The box is twice as wide as high, so the height limits the scale and the
  // square code may be at most 150 wide.
  const auto image = QRCodeImageWithMessageString("qrcode?boxip=127.0.0.1", BKTextEncoding::utf8, 4, {300, 150});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, image->height);
  EXPECT_LE(image->width, 150);
}

// A box on loopback over plain POSIX sockets, blocking, in a thread of its
// own; every call gives up after 5 seconds.
int boxSocket(int type, uint16_t& port) {
  // The port is left at zero for bind, so the system picks a free one, and getsockname reports it
  // afterwards. A failed bind or listen gives -1, which the callers assert against.
  const int fd = ::socket(AF_INET, type, 0);
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return -1;
  if (type == SOCK_STREAM && ::listen(fd, 1) != 0) return -1;
  socklen_t size = sizeof at;
  getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
  port = ntohs(at.sin_port);
  return fd;
}

// One request head, up to and with its empty line.
std::string readHead(int fd) {
  // Reads one byte at a time so that nothing after the empty line is taken from the socket; a
  // larger read could swallow the video bytes that follow the POST head. A timeout or a closed
  // connection returns what has arrived so far.
  std::string head;
  char c;
  while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1) head += c;
  return head;
}

// MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that would
// end the test program.
void writeText(int fd, const std::string& text) {
  ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

std::vector<uint8_t> readDatagram(int fd) {
  // Larger than any UDP payload, because recv discards whatever part of a datagram does not fit. A
  // failed read gives an empty vector.
  std::vector<uint8_t> buffer(65536);
  const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
  buffer.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return buffer;
}

// Sends its three bytes from within the announcement itself, which shows that the socket accepts
// video data at that moment.
struct VideoEvents : MirrorVideoSocketDelegate {
  void canSendVideoDataMirrorVideoSocket(MirrorVideoSocket& socket,
                                         const std::optional<defaults::Value>& dic) override {
    description = dic;
    ++announced;
    socket.sendData({0xAB, 0xCD, 0xEF}, 7);
  }
  std::optional<defaults::Value> description;
  int announced = 0;
};

struct RaopEvents : RaopSocketClientDelegate {
  void responseCastingOccupy(bool o) override { occupied.push_back(o); }
  std::vector<bool> occupied;
};

// The older transports (stream.xml mirroring, the RAOP client, plain UDP
// video) have no caller inside the framework; an embedding program creates
// them from the library alone and talks to a box with them.
TEST(BeamKitCastLibraryTest, TheOlderTransportsAreOfferedByTheLibrary) {
  EXPECT_NE(libraryOf(reinterpret_cast<const void*>(&MirrorSenderIdentity::current))
                .find("libBeamKitCast.so"),
            std::string::npos);
  EXPECT_NE(libraryOf(reinterpret_cast<const void*>(&RaopSocketClient::sdp))
                .find("libBeamKitCast.so"),
            std::string::npos);
  // Declared before the sockets, so it is destroyed after them. The main thread has to run it
  // through runUntil for queued work to proceed.
  dispatch::Queue queue{"main"};
  dispatch::ScopedMainQueue main{queue};
  // Atomic because the box's thread sets it while the main thread polls it.
  std::atomic<bool> boxDone{false};

  uint16_t mirrorPort = 0;
  const int mirrorBox = boxSocket(SOCK_STREAM, mirrorPort);
  ASSERT_GE(mirrorBox, 0);
  // Filled by the box's thread and read only after join, so they need no lock.
  std::string streamXml, postStream, video;
  // The box's side of one connection: it answers the request for stream.xml with a property list,
  // accepts the POST, and then expects raw video bytes.
  std::thread box([&] {
    const int fd = ::accept(mirrorBox, nullptr, nullptr);
    streamXml = readHead(fd);
    const std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
        "<key>width</key><integer>1920</integer></dict></plist>";
    writeText(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/x-apple-plist+xml\r\nContent-Length: " +
                      std::to_string(plist.size()) + "\r\n\r\n" + plist);
    postStream = readHead(fd);
    writeText(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    char bytes[3];
    // TCP may deliver the three bytes in pieces, and MSG_WAITALL waits for all of them. A short
    // read leaves the string empty and the comparison below fails.
    if (::recv(fd, bytes, 3, MSG_WAITALL) == 3) video.assign(bytes, 3);
    ::close(fd);
    boxDone = true;
  });
  VideoEvents videoEvents;
  MirrorVideoSocket mirror;
  // Set before connecting so that the announcement finds its receiver.
  mirror.delegate = &videoEvents;
  mirror.connectToServerWithIp("127.0.0.1", mirrorPort);
  EXPECT_TRUE(queue.runUntil([&] { return boxDone.load(); }));
  box.join();
  ::close(mirrorBox);
  // rfind with position 0 matches only at the start, which makes this a test of the request line.
  EXPECT_EQ(streamXml.rfind("GET /stream.xml HTTP/1.1\r\n", 0), 0u) << streamXml;
  EXPECT_EQ(postStream.rfind("POST /stream HTTP/1.1\r\n", 0), 0u) << postStream;
  ASSERT_EQ(videoEvents.announced, 1);
  ASSERT_TRUE(videoEvents.description);
  // The 1920 from the box's property list has come back through the delegate, so the description
  // was parsed and passed on.
  EXPECT_EQ(videoEvents.description->find("width")->intValue(), 1920);
  EXPECT_EQ(video, "\xAB\xCD\xEF");

  uint16_t raopPort = 0;
  const int raopBox = boxSocket(SOCK_STREAM, raopPort);
  ASSERT_GE(raopBox, 0);
  boxDone = false;
  std::string streamRequest;
  box = std::thread([&] {
    const int fd = ::accept(raopBox, nullptr, nullptr);
    streamRequest = readHead(fd);
    // The refusal that the client must report as a single occupied = false.
    writeText(fd, "RTSP/1.0 453 Not Enough Bandwidth\r\nContent-Length: 0\r\n\r\n");
    boxDone = true;
    char c;
    ::recv(fd, &c, 1, 0);  // until the client closes
    ::close(fd);
  });
  RaopEvents raopEvents;
  RaopSocketClient raop;
  raop.delegate = &raopEvents;
  raop.connectToServerWithIp("127.0.0.1", raopPort);
  EXPECT_TRUE(queue.runUntil([&] { return !raopEvents.occupied.empty(); }));
  // Has to come before join: the box's thread sits in recv until the client closes, and would
  // otherwise wait for its timeout.
  raop.disconnectTheCurrentNetwork();
  box.join();
  ::close(raopBox);
  EXPECT_EQ(streamRequest.rfind("GET /stream RTSP/1.0\r\n", 0), 0u) << streamRequest;
  EXPECT_EQ(raopEvents.occupied, std::vector<bool>{false});

  // No thread is needed here, since datagrams wait in the box's socket until they are read below.
  uint16_t udpPort = 0;
  const int udpBox = boxSocket(SOCK_DGRAM, udpPort);
  ASSERT_GE(udpBox, 0);
  UDPRtpVideoSocket udpVideo;
  udpVideo.connectToServerWithIp("127.0.0.1", udpPort);
  const std::vector<uint8_t> picture(1000, 0x5A);
  udpVideo.sendData(picture, 1);
  // Audio goes to the same port after the picture, so the two reads expect the datagrams in that
  // order.
  MirrorAudioSocket audio;
  audio.connectToServerWithIp("127.0.0.1", udpPort);
  audio.sendData({0x80, 0x60}, 2);
  // The condition is never true, so this simply runs the queue for 50 ms to let pending sends
  // finish.
  queue.runUntil([] { return false; }, dispatch::Millis(50));
  // Equality with the whole picture shows that its 1000 bytes travel as one datagram with nothing
  // added.
  EXPECT_EQ(readDatagram(udpBox), picture);
  EXPECT_EQ(readDatagram(udpBox), (std::vector<uint8_t>{0x80, 0x60}));
  ::close(udpBox);
}

}  // namespace
}  // namespace casting
