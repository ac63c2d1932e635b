#pragma once

// Looking at a video without compressing it: the MP4/MOV probe, the
// first-frame JPEG thumbnail, and the frame rotation helpers they and the
// compression task share. Everything logs through the transcoder log.

#include <string>

#include "mediautil/transcoder/mtx_transcode.h"

struct AVFrame;

namespace mtx {

// Size, rate, frame rate and duration of the first decodable video stream of
// an MP4 or MOV file: 0; -1 for a null record or an empty path; -8 for
// another container; -10 when the file cannot be read or has no such stream.
// The record is written only on success.
int check_file(const char* path, file_meta_info* info);

// The first decoded picture, turned upright, as a JPEG file at jpegPath: 0;
// -8 without a JPEG encoder or when the rotation gives no frame; -6 for every
// other failure, also when no frame decodes or the file cannot be written.
int get_video_thumb_pic(const char* videoPath, const char* jpegPath);

// The frame's display-matrix rotation in whole degrees (counter-clockwise,
// truncated), 0 without one.
int get_frame_angle(const AVFrame* frame);

// A new frame turned by ±90, ±180 or ±270 degrees, for yuv420p and the two
// 10-bit yuv420p formats; the caller frees it. Null (and an error line) for
// another angle, no frame, or a failed allocation.
AVFrame* rotate_frame_i420(const AVFrame* frame, int angle);

// The three planes of an I420 frame as raw bytes, whole lines.
void save_i420_to_file(const AVFrame* frame, const char* path);

// UTF-32 text to UTF-8; throws std::runtime_error when the conversion fails.
std::string ConvertToUTF8(const std::wstring& text);

}  // namespace mtx
