#pragma once
// Who is on the other end of a Unix-domain socket, and whether the host lets
// them in: only processes of the host's own user may talk to it.
#include <sys/socket.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace hostlink {

// The kernel's record of the peer (SO_PEERCRED), or none when it cannot be read.
std::optional<ucred> readPeerCredentials(int fd);

struct PeerVerdict {
  bool accepted = false;
  std::string reason;  // why a peer was refused
};

// Accepts a peer whose credentials are known and whose uid is `ownUid`.
PeerVerdict checkPeer(const std::optional<ucred>& peer, uid_t ownUid);

}  // namespace hostlink
