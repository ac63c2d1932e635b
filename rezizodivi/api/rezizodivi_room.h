#pragma once
// The process-wide identity of the rezizodivi session, built from the configuration when a
// rezizodivi is created (the key that fills each field beside it).
#include <cstdint>
#include <string>

struct RezizodiviRoom {
  bool annotate = false;  // "annotate": drawn over a transparent background
  // Prefix of every page name ("/1" is page 1); a received package's id replaces it.
  std::string package = "/";
  std::string userId;        // "localUserName": the local user, the user part of element ids
  std::string userNickname;  // "localUserNickname", shortened and escaped as XML markup
  std::string masterId;      // "sponsorUserName": the user who chairs the session
  std::string canvasId;      // "rezizodiviId": the board's topic
  std::string roomId;        // "roomId"
  std::string conferenceId;  // "confId"
  std::string conferenceUserId;  // "confUserId"
  std::string device;        // "devType"
  int32_t renderFps = 60;    // "renderFps"
  // "bIsFrontRender": draw into a pixel buffer the host shows instead of the native view.
  bool isFrontRender = false;

  // Byte for byte: user ids are opaque.
  bool isMaster() const { return userId == masterId; }
};
