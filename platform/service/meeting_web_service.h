#pragma once
// The meeting side's HTTP endpoints of the embedded service, answered from
// the scenario world: booked-meeting lookups (by conference id, PIN or
// invitation signature), joining a booked meeting by its invitation id, the
// appointment's documents and the meeting timer list.
//
// A booked meeting's invitation id and PIN are its meeting number; its
// appointment id is its cid and its event id "ev-" + cid. Joining a video
// meeting whose creator has not joined answers 1008 (the waiting room).
//
// Answers can be held back by a set delay per path, and the timer list says
// how long the service worked on it and what its clock showed, so that a
// client's clock calibration can be checked.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/service/loopback_http_server.h"
#include "platform/service/scenario_world.h"

namespace service {

class MeetingWebService {
 public:
  // Runs the action after ms; a Qt single-shot timer unless set.
  using Later = std::function<void(int64_t ms, std::function<void()> action)>;

  MeetingWebService(LoopbackHttpServer& server, ScenarioWorld& world);

  void setLater(Later later) { later_ = std::move(later); }
  // Every answer on `path` waits this long; 0 answers at once.
  void setDelay(const std::string& path, int64_t ms) { delays_[path] = ms; }
  // The "costTime" the timer list claims, in ms.
  void setServerCost(int64_t ms) { serverCost_ = ms; }
  // How far the service's clock runs ahead of the world's.
  void setClockSkew(int64_t ms) { clockSkew_ = ms; }
  // The timer list (JSON data) of an event; an event without one has an
  // empty list of version 1.
  void setTimerList(const std::string& eventId, std::string dataJson) {
    timerLists_[eventId] = std::move(dataJson);
  }
  // Whether the meeting template of an appointment was edited (not by default).
  void setDocEdited(int64_t appointmentId, bool edited) { docEdited_[appointmentId] = edited; }

 private:
  using Answer = std::function<std::string(const HttpRequestRecord&)>;
  void serve(const std::string& path, Answer answer);
  std::string queryInfo(const WorldConference& conf) const;
  const WorldConference* byNumber(const std::string& number) const;
  std::string queryByCid(const HttpRequestRecord& r) const;
  std::string queryByNumber(const std::string& number) const;
  std::string join(const HttpRequestRecord& r) const;
  std::string documents(const HttpRequestRecord& r) const;
  std::string timerList(const HttpRequestRecord& r) const;

  LoopbackHttpServer& server_;
  ScenarioWorld& world_;
  Later later_;
  std::map<std::string, int64_t> delays_;
  std::map<std::string, std::string> timerLists_;
  std::map<int64_t, bool> docEdited_;
  int64_t serverCost_ = 0;
  int64_t clockSkew_ = 0;
};

}  // namespace service
