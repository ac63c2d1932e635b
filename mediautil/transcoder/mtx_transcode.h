#pragma once

// The transcoder library's C interface: probe a video, write its first-frame
// thumbnail, and compress videos to H.264 in background tasks that report
// progress through a callback. Every function returns 0 (or a task id) on
// success and a negative code otherwise:
//   -1   no free task slot; no record or an empty path for the probe
//   -2   the library is not initialised
//   -6   the thumbnail could not be made; a task failed (notification)
//   -7   the id is outside 0..255 or its slot holds no task
//   -8   not MP4/MOV (probe); no JPEG encoder or the frame cannot be rotated
//        (thumbnail); the video is not H.264 (task)
//   -9   the audio is not AAC (notification)
//   -10  the file cannot be opened or probed, or has no usable video stream
//   -11  the video carries a rotation (notification)
//   -100 the source's rate is already below what compression would give
// The host calls these from one thread at a time; callbacks run on the task's
// worker thread and must not stop their own task.

#include <stdint.h>

#if defined(__GNUC__)
#define MTX_TRANS_EXPORT __attribute__((visibility("default")))
#else
#define MTX_TRANS_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The probe's result, owned by the caller.
typedef struct file_meta_info {
  int32_t width;     // pixels
  int32_t height;    // pixels
  int32_t bitrate;   // kbit/s of the video stream
  int32_t fps;       // truncated
  int32_t duration;  // seconds, rounded up
} file_meta_info;

// One progress report; it lives only for the call and belongs to the library.
typedef struct compress_notify_info {
  int32_t code;      // 0 running or done, the failure's code
  int32_t id;        // the task id
  int32_t progress;  // 0..99 running, 100 done, -1 failed
  int32_t width;
  int32_t height;
  int32_t bitrate;   // the target, bit/s
  int32_t duration;  // seconds
} compress_notify_info;

// kind is always 1.
typedef void (*compress_notify_func)(int32_t kind, compress_notify_info* info, void* user_data);

// Always 0; a second call keeps the first folder. An empty folder: no log file.
MTX_TRANS_EXPORT int32_t mtx_trans_init(const char* log_folder);
MTX_TRANS_EXPORT int32_t mtx_trans_check(const char* path, file_meta_info* info);
MTX_TRANS_EXPORT int32_t mtx_trans_get_video_thumb(const char* path, const char* jpeg_path);
// The new task's id 0..255, or a negative code (no task is left behind).
MTX_TRANS_EXPORT int32_t mtx_trans_compress_start(const char* source, const char* destination);
// Stops the task (waiting for its worker) and frees its slot.
MTX_TRANS_EXPORT int32_t mtx_trans_compress_stop(int32_t id);
// Replaces the task's callback and user data; a null callback is accepted.
MTX_TRANS_EXPORT int32_t mtx_trans_register_compress_notify(int32_t id, compress_notify_func func,
                                                            void* user_data);
// Stops every task, waiting for their workers, and shuts the log down. Always 0.
MTX_TRANS_EXPORT int32_t mtx_trans_destroy(void);

#ifdef __cplusplus
}
#endif
