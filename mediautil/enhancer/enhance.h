#ifndef MEDIAUTIL_ENHANCER_ENHANCE_H_
#define MEDIAUTIL_ENHANCER_ENHANCE_H_

/* libvelacord_enhance_dynamic: sharpens video frames (a 3 x 3 unsharp mask of
 * amount 2) from the host's buffers into the host's buffers. Frames are
 * packed BGR (format 0), I420 sharpened whole (1, even sizes), or I420 of
 * which only the luma plane is sharpened (2, 3, 4: the planes at the record's
 * second part; chroma is copied unless input and output share it). Rows and
 * planes are tightly packed; the output's sizes are the input's. Results: 0,
 * -2 for a frame count other than 1, -1 for another format, a missing plane,
 * or sizes the frame cannot have (the output is then untouched). */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
  int32_t height;
  int32_t width;
} EnhancePlanes;

typedef struct {
  union {
    struct {
      uint8_t* data; /* rows x cols x 3 bytes, blue green red */
      int32_t rows;
      int32_t cols;
    } bgr;              /* format 0 */
    EnhancePlanes i420; /* format 1 */
  } head;
  uint8_t reserved[48];
  EnhancePlanes luma; /* formats 2, 3, 4 */
} EnhanceFrame;

#define OCU_EXPORT __attribute__((visibility("default")))

/* config is not read; null when no processor is made. */
OCU_EXPORT void* ocu_velacord_enhance_init(const char* config);
OCU_EXPORT int ocu_velacord_enhance_process_frame_ptr(void* handle, EnhanceFrame* in, int count,
                                                      int format, EnhanceFrame* out);
OCU_EXPORT int ocu_velacord_enhance_close(void* handle);

#ifdef __cplusplus
}
#endif

#endif /* MEDIAUTIL_ENHANCER_ENHANCE_H_ */
