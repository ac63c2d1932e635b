// The engine's C entry points. They replace the weak stand-ins of a build without the engine,
// so they live in an object library: an archive member would never be pulled in for them.
#include <new>

#include "rezizodivi/hwsdk/hwsdk.h"
#include "rezizodivi/ocr_engine/detecter.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"

extern "C" {

ocr_engine::HwRecorIntface* hwsdk_create_hw_recor() { return new (std::nothrow) ocr_engine::Detecter(); }

void hwsdk_destroy_hw_recor(ocr_engine::HwRecorIntface* recor) { delete recor; }

int hwsdk_set_logger(void (*logger)(int level, const char* text)) { return ocr_engine::ocr_log_set_logger(logger); }

void hwsdk_set_log_level(int level) { ocr_engine::ocr_log_set_level(level); }

int hwsdk_get_log_level() { return ocr_engine::ocr_log_get_level(); }
}
