#pragma once
// The status exception of the Core Audio utility kit: a failure carrying the
// OSStatus an entry point returns to the audio server.
#include <cstdint>

class CAException {
 public:
  explicit CAException(int32_t error) : mError(error) {}
  int32_t GetError() const { return mError; }

 private:
  int32_t mError;
};

// Four characters of a status for logs ("!obj"), or the number when it has
// unprintable bytes. buffer needs 12 bytes.
const char* CAStatusFourCC(int32_t status, char* buffer);
