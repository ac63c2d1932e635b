#include "platform/hostlink/peer_credentials.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hostlink {
namespace {

// Another uid cannot be made in a test without privileges, so the refusal is
// shown on credentials as the kernel would report them for such a peer.
TEST(PeerCredentialsTest, AcceptsOnlyTheOwnUser) {
  struct Case {
    const char* name;
    std::optional<ucred> peer;
    uid_t own;
    bool accepted;
  };
  const Case cases[] = {
      {"same uid", ucred{1234, 1000, 1000}, 1000, true},
      {"same uid, other group", ucred{1234, 1000, 0}, 1000, true},
      {"other uid", ucred{1234, 1001, 1000}, 1000, false},
      {"root peer for a user host", ucred{1, 0, 0}, 1000, false},
      {"user peer for a root host", ucred{1, 1000, 1000}, 0, false},
      {"unknown peer", std::nullopt, 1000, false},
  };
  for (const auto& c : cases) {
    PeerVerdict v = checkPeer(c.peer, c.own);
    EXPECT_EQ(v.accepted, c.accepted) << c.name;
    EXPECT_EQ(v.reason.empty(), c.accepted) << c.name;
  }
}

TEST(PeerCredentialsTest, ReadsTheKernelRecordOfARealPeer) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  std::optional<ucred> cred = readPeerCredentials(fds[0]);
  ASSERT_TRUE(cred.has_value());
  EXPECT_EQ(cred->uid, getuid());
  EXPECT_EQ(cred->pid, getpid());
  EXPECT_TRUE(checkPeer(cred, getuid()).accepted);
  close(fds[0]);
  close(fds[1]);
  EXPECT_FALSE(readPeerCredentials(fds[0]).has_value());
}

}  // namespace
}  // namespace hostlink
