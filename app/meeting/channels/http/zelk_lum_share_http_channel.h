#pragma once
// The number of chat records of a knowledge share, over HTTP.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <string>

class ZelkLumShareHttpChannel {
 public:
  static constexpr char kTag[] = "ZelkLumShareHttpChannel";
  // 0 on any failure (logged); the HTTP status is not looked at.
  static QCoro::Task<int64_t> queryLumShareChatRecordList(std::string token);
};
