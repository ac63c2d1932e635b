#pragma once
// One anchor per host kernel key: calling it records the key with its source
// file and keeps that file, and so its registration, in every link.

namespace varsok::lite {

int touch_feedkHostkAnykAnydef();
int touch_fetchkHostkAnykAnydef();
int touch_reshapekHostkAnykAnydef();
int touch_reshape2kHostkAnykAnydef();
int touch_flattenkHostkAnykAnydef();
int touch_flatten2kHostkAnykAnydef();
int touch_squeezekHostkAnykAnydef();
int touch_squeeze2kHostkAnykAnydef();
int touch_unsqueezekHostkAnykAnydef();
int touch_unsqueeze2kHostkAnykAnydef();
int touch_shapekHostkAnykAnydef();
int touch_is_emptykHostkAnykAnydef();
int touch_lod_array_lengthkHostkAnykAnydef();
int touch_rangekHostkFloatkAnydef();
int touch_rangekHostkInt32kAnydef();
int touch_fill_constantkHostkAnykNCHWdef();
int touch_fill_constant_batch_size_likekHostkAnykNCHWdef();

}  // namespace varsok::lite
