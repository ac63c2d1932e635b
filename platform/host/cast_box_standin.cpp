/*
 * Runs a scripted receiver box on a serial queue and touches it only there. The constructor starts
 * it and copies its port out; later queries run on the queue and copy their result into a local
 * before returning it.
 */
#include "platform/host/cast_box_standin.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <stdexcept>

namespace devhost {
namespace {

bool isLoopback(const std::string& host) {
  in_addr address{};
  return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

}  // namespace

CastBoxStandin::CastBoxStandin(CastBoxSettings settings) : host_(settings.host) {
  // The box answers pairing with a secret; it never listens beyond this machine.
  if (!isLoopback(host_)) throw std::runtime_error("cast box host " + host_ + " is not loopback");
  casting::box::BoxSettings box;
  box.host = host_;
  box.screenCode = settings.screenCode;
  box.confirmStreams = true;
  box.answerProbe = true;
  box.reportAddedBoxes = true;
  bool started = false;
  queue_.sync([&] {
    box_ = std::make_unique<casting::box::ScriptedBox>(queue_.queue(), box);
    started = box_->start();
    port_ = box_->port();
  });
  // The destructor does not run when a constructor throws, so the box is released here, on its
  // queue.
  if (!started || port_ == 0) {
    queue_.sync([&] { box_.reset(); });
    throw std::runtime_error("cast box cannot listen on " + host_);
  }
}

CastBoxStandin::~CastBoxStandin() {
  queue_.sync([&] { box_.reset(); });
}

std::vector<casting::box::BoxMessage> CastBoxStandin::messages() {
  std::vector<casting::box::BoxMessage> out;
  queue_.sync([&] { out = box_->messages(); });
  return out;
}

size_t CastBoxStandin::openConnections() {
  size_t n = 0;
  queue_.sync([&] { n = box_->openConnections(); });
  return n;
}

size_t CastBoxStandin::videoFrames() {
  size_t n = 0;
  queue_.sync([&] { n = box_->media().videoFrames().size(); });
  return n;
}

CastBoxSettings CastBoxStandin::fromEnvironment() {
  CastBoxSettings settings;
  // An empty host variable keeps the default address, while an empty code is stored as it is.
  if (const char* host = std::getenv("VELACORD_CAST_BOX_HOST"); host && *host) settings.host = host;
  if (const char* code = std::getenv("VELACORD_CAST_SCREEN_CODE")) settings.screenCode = code;
  return settings;
}

}  // namespace devhost
