#pragma once
// Images that users add travel inside the document as data URIs, so every participant shows
// them without another download. Large pictures are re-encoded as JPEG and then scaled down in
// halving steps until they fit the collaboration messages.
#include <memory>
#include <optional>
#include <tuple>

#include "platform/gfx/core/sk_data.h"
#include "rezizodivi/view/data_uri_info.h"

class SkCodec;

// Encoded images of at most this many bytes go into the URI unchanged.
constexpr size_t kDataUriByteLimit = 225055;

// Whether the path names an image type the board reads (by its ending, as the host filters).
bool isCodecSupported(const char* path);
// The file as a data URI; nothing (after an error line) when it cannot be read or made to fit.
std::optional<DataUriInfo> AsDataUri(const char* path);
// The image decoded at about scale times its size and encoded as JPEG; null and (0, 0) when
// decoding fails.
std::tuple<sk_sp<SkData>, int, int> rescaleImage(const sk_sp<SkData>& bytes, const std::unique_ptr<SkCodec>& codec,
                                                 float scale);
