// GIF through giflib: the first frame over a transparent canvas of the screen's size. Only
// the records up to that frame are read, so an animation's later frames cost nothing.
#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "platform/gfx/codec/codec_formats.h"

namespace gfx::codec {
namespace {

// Cursor over the encoded bytes for giflib's read callback. It only borrows them, so the SkData
// must outlive the Gif that holds it. offset never passes size, because readBytes advances it only
// by what it copied.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t offset = 0;
};

int readBytes(GifFileType* gif, GifByteType* out, int length) {
  auto* r = static_cast<Reader*>(gif->UserData);
  if (length <= 0) return 0;
  // Near the end fewer bytes than asked are copied (3 left of 10 asked gives 3), and the short
  // count is how giflib learns that the data has run out.
  size_t n = std::min(size_t(length), r->size - r->offset);
  std::memcpy(out, r->data + r->offset, n);
  r->offset += n;
  return int(n);
}

// An open GIF; closing it frees giflib's state.
struct Gif {
  Reader reader;
  GifFileType* file = nullptr;
  explicit Gif(const SkData& data) : reader{data.bytes(), data.size()} {
    int error = 0;
    // giflib keeps the address of reader as its UserData, so a Gif must stay where it was
    // constructed. On failure file is null, which callers test before using it.
    file = DGifOpen(&reader, readBytes, &error);
  }
  ~Gif() {
    int error = 0;
    if (file) DGifCloseFile(file, &error);
  }
};

// Reads up to the first image descriptor; the transparent index from a graphics control
// extension before it (-1 for none). False when the file ends first or is damaged.
bool findFirstImage(GifFileType* gif, int* transparent) {
  *transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
    if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) == GIF_OK;
    if (type == TERMINATE_RECORD_TYPE) return false;
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
    // block[0] is the sub-block's length, and a graphics control block needs four bytes after it.
    // A later control block replaces the index of an earlier one, and one without transparency
    // sets -1 again.
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
      GraphicsControlBlock gcb;
      if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) *transparent = gcb.TransparentColor;
    }
    // The remaining sub-blocks must be read up to the terminator, where block becomes null;
    // otherwise the next record type would be taken from the middle of the extension.
    while (block) {
      if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
    }
  }
}

class GifCodec final : public SkCodec {
 public:
  GifCodec(SkISize size, sk_sp<SkData> data) : SkCodec(size, false, SkEncodedImageFormat::kGIF, std::move(data)) {}

 protected:
  Result onDecode(SkISize size, uint8_t* bgra, size_t rowBytes) override {
    Gif gif(*data());
    if (!gif.file) return kInvalidInput;
    int transparent;
    if (!findFirstImage(gif.file, &transparent)) return kInvalidInput;
    const GifImageDesc& desc = gif.file->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif.file->SColorMap;
    if (!map || desc.Width <= 0 || desc.Height <= 0) return kInvalidInput;
    // MakeGif checked only the screen's size. The frame declares its own, which sets the size of
    // the line buffer and of the row order below.
    if (int64_t(desc.Width) * desc.Height > kMaxPixels) return kInvalidInput;
    std::vector<GifPixelType> line(size_t(desc.Width));
    // Interlaced frames arrive in four passes.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    // order[i] is the frame row of the i-th line read: a frame 10 rows high gives 0, 8, 4, 2, 6,
    // 1, 3, 5, 7, 9, so the third line goes to row 4.
    std::vector<int> order;
    if (desc.Interlace) {
      for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < desc.Height; y += kStep[pass]) order.push_back(y);
    }
    for (int i = 0; i < desc.Height; ++i) {
      if (DGifGetLine(gif.file, line.data(), desc.Width) != GIF_OK) return i ? kIncompleteInput : kInvalidInput;
      int y = desc.Interlace ? order[size_t(i)] : i;
      int dy = desc.Top + y;
      // A line outside the canvas is dropped only after it has been read, since the lines follow
      // one another in a single compressed stream.
      if (dy < 0 || dy >= size.fHeight) continue;
      uint8_t* row = bgra + size_t(dy) * rowBytes;
      for (int x = 0; x < desc.Width; ++x) {
        int dx = desc.Left + x;
        int index = line[size_t(x)];
        // Skipped pixels keep the zeros that getPixels put there and so stay transparent. When
        // transparent is -1 no index matches it, as line holds unsigned bytes.
        if (dx < 0 || dx >= size.fWidth || index == transparent || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        row[dx * 4 + 0] = c.Blue, row[dx * 4 + 1] = c.Green, row[dx * 4 + 2] = c.Red, row[dx * 4 + 3] = 255;
      }
    }
    return kSuccess;
  }
};

}  // namespace

std::unique_ptr<SkCodec> MakeGif(sk_sp<SkData> data, SkCodec::Result* result) {
  if (data->size() < 6 || (std::memcmp(data->bytes(), "GIF87a", 6) != 0 && std::memcmp(data->bytes(), "GIF89a", 6) != 0))
    return nullptr;
  Gif gif(*data);
  if (!gif.file) {
    *result = SkCodec::kErrorInInput;
    return nullptr;
  }
  if (!AcceptSize(gif.file->SWidth, gif.file->SHeight, "GIF")) {
    *result = SkCodec::kInvalidInput;
    return nullptr;
  }
  return std::make_unique<GifCodec>(SkISize{int(gif.file->SWidth), int(gif.file->SHeight)}, std::move(data));
}

}  // namespace gfx::codec
