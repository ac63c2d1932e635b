// The entry points of a build without the recognition engine: no recogniser can be made, so
// shape recognition reports that it has none. An engine linked into the program replaces them.
#include "rezizodivi/hwsdk/hwsdk.h"

extern "C" {
__attribute__((weak)) ocr_engine::HwRecorIntface* hwsdk_create_hw_recor() { return nullptr; }
__attribute__((weak)) void hwsdk_destroy_hw_recor(ocr_engine::HwRecorIntface* recor) { delete recor; }
__attribute__((weak)) int hwsdk_set_logger(void (*)(int, const char*)) { return -1; }
__attribute__((weak)) void hwsdk_set_log_level(int) {}
__attribute__((weak)) int hwsdk_get_log_level() { return 0; }
}
