/*
 * Turns the kernel's record for a socket into a verdict; a failed read becomes an empty optional,
 * which checkPeer() refuses.
 */
#include "platform/hostlink/peer_credentials.h"

#include <sys/socket.h>

namespace hostlink {

std::optional<ucred> readPeerCredentials(int fd) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  // The kernel writes back the length it filled in, so a shorter record counts as unreadable.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred))
    return std::nullopt;
  return cred;
}

PeerVerdict checkPeer(const std::optional<ucred>& peer, uid_t ownUid) {
  if (!peer) return {false, "peer credentials unavailable"};
  if (peer->uid != ownUid)
    return {false, "peer uid " + std::to_string(peer->uid) + " (pid " + std::to_string(peer->pid) +
                       ") is not the host's uid " + std::to_string(ownUid)};
  return {true, {}};
}

}  // namespace hostlink
