#pragma once
// Where the element model finds font managers and resource providers: the text layer's
// fontconfig manager and the codec layer's providers (link gfx_text and gfx_codec).
#include "platform/gfx/codec/sk_resources.h"
#include "platform/gfx/text/sk_font_mgr.h"
