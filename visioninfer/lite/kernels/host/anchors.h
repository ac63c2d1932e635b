#pragma once
// One anchor per host kernel key: calling it records the key with its source
// file and keeps that file, and so its registration, in every link.

namespace varsok::lite {

int touch_feedkHostkAnykAnydef();
int touch_fetchkHostkAnykAnydef();

}  // namespace varsok::lite
