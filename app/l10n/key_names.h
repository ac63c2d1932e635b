// Whether the client runs on the Mac, where texts that have a form for the other desktops
// (a shortcut's key symbols, a key's name) take their Mac form.
#pragma once

namespace key_names {

#if defined(__APPLE__)
inline constexpr bool kMacKeys = true;
#else
inline constexpr bool kMacKeys = false;
#endif

}  // namespace key_names
