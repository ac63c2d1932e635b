// The text-box editor takes whatever the keyboard, the input method, the clipboard and the
// mouse hand it, in any order: no sequence may crash it or select more than its text.
// Each input is a list of commands; the first byte of each says what it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/gfx/raster/sk_surface.h"
#include "platform/gfx/text/sk_font_mgr.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/svg/sk_text_editor.h"

namespace {

using SkPlainTextEditor::MouseState;
using SkPlainTextEditor::TextEditor;

struct Reader {
  const uint8_t* p;
  const uint8_t* end;
  bool more() const { return p < end; }
  uint8_t byte() { return p < end ? *p++ : 0; }
  int16_t word() { return int16_t(uint16_t(byte()) | uint16_t(byte()) << 8); }
  std::string text() {
    size_t n = std::min<size_t>(byte() % 24, size_t(end - p));
    std::string s(reinterpret_cast<const char*>(p), n);
    p += n;
    return s;
  }
};

std::string gClipboard = "pasted\ttext";

void attachClipboard() {
  auto io = std::make_unique<rodezi::WindowEventIO>();
  io->getClipboardText = [](void*) -> const char* { return gClipboard.c_str(); };
  // Kept short: select-all, copy and paste would otherwise double the text at every round.
  io->setClipboardText = [](void*, const char* t) { gClipboard = std::string(t).substr(0, 64); };
  io->releaseClipboardText = [](void*, const char**) {};
  Singleton<rodezi::WindowEventIO>::replace(std::move(io));
}

const rodezi::Key kKeys[] = {rodezi::kHome, rodezi::kBack, rodezi::kEnd,    rodezi::kUp, rodezi::kDown,
                             rodezi::kLeft, rodezi::kRight, rodezi::kTab,   rodezi::kDelete, rodezi::kC,
                             rodezi::kV,    rodezi::kX,    rodezi::kOK};

// Positions may go stale (a replaced text keeps the caret where it was, to be normalised when
// next used), but whatever they select must lie within the text.
void checkSelection(const TextEditor& e) {
  size_t total = 0;
  for (const auto& line : e.editor().lines()) total += line.fText.size() + 1;
  TextEditor::TextPosition anchor = e.anchor().isNone() ? e.caret() : e.anchor();
  if (e.editor().copy(e.caret(), anchor) > total) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const sk_sp<SkTypeface> face = SkFontMgr::RefDefault()->legacyMakeTypeface("DejaVu Sans", SkFontStyle());
  attachClipboard();
  TextEditor e;
  e.setFont(SkFont(face, 16));
  e.setCoords(4, 3, 10, 10, 120);
  e.focus();
  auto surface = SkSurface::MakeRasterN32Premul(160, 120);
  Reader in{data, data + size};
  for (int steps = 0; in.more() && steps < 256; ++steps) {
    switch (in.byte() % 8) {
      case 0: {
        rodezi::Key key = kKeys[in.byte() % std::size(kKeys)];
        e.onKey(key, rodezi::ModifierKey(in.byte() & 0xf));
        break;
      }
      case 1: e.onTextInput(in.text()); break;
      case 2: {
        std::string t = in.text();
        e.onTextEdit(t, in.word(), 0);
        break;
      }
      case 3: {
        int x = in.word(), y = in.word();
        e.onMouse(x, y, MouseState(in.byte() % 3), rodezi::ModifierKey(in.byte() & 0xf));
        break;
      }
      case 4: e.updateContent(SkString(in.text().c_str())); break;
      case 5: e.setCoords(in.byte() % 20, in.byte() % 20, in.word(), in.word(), in.byte()); break;
      case 6: e.onPaint(surface->getCanvas()); break;
      case 7:
        if (e.isContentChanged()) e.updateContent(e.content());
        e.GetTextInputPos();
        break;
    }
    checkSelection(e);
  }
  e.onPaint(nullptr);
  e.getBounds();
  Singleton<rodezi::WindowEventIO>::replace(nullptr);
  return 0;
}
