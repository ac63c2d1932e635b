#pragma once
// The process-wide identity of the rezizodivi, filled when it is created: the package that
// prefixes every page name, the local user and the master of the session.
#include <string>

struct RezizodiviRoom {
  std::string packageName = "/";
  std::string localUserName;
  // Already shortened and escaped as XML markup.
  std::string localUserNickname;
  std::string sponsorUserName;
  bool annotate = false;
  bool bIsFrontRender = false;

  // Byte for byte: user ids are opaque.
  bool isMaster() const { return localUserName == sponsorUserName; }
};
