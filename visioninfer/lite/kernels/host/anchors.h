/*
 * Gives callers a function per kernel to refer to by name, so that a kernel can be pulled into a
 * program without naming its class. Each takes no argument and returns int, so a call can also
 * serve as the initializer of a namespace-scope variable. A linker takes an object file from a
 * static library when something refers to a symbol in it; one call is thus enough to bring in the
 * file's static registrars, which run at start-up.
 */
#pragma once
// One anchor per host kernel key: calling it records the key with its source
// file and keeps that file, and so its registration, in every link.

namespace varsok::lite {

// A name runs together op, target, precision, layout and alias, without separators: feed, kHost,
// kAny, kAny, def.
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
int touch_expandkHostkFloatkAnydef();
int touch_expandkHostkInt32kAnydef();
int touch_expand_askHostkFloatkAnydef();
int touch_stackkHostkFloatkAnydef();
int touch_stackkHostkInt32kAnydef();
int touch_unstackkHostkFloatkAnydef();
// Differs from the line above in the alias alone. With equal names the two would silently declare
// one function.
int touch_unstackkHostkFloatkAnyunstack_int32();
// The five arg_max anchors are defined by a macro in argmax_compute.cpp; a suffix changed on one
// side alone leaves a caller with an undefined symbol.
int touch_arg_maxkHostkAnykNCHWfp32();
int touch_arg_maxkHostkAnykNCHWint64();
int touch_arg_maxkHostkAnykNCHWint32();
int touch_arg_maxkHostkAnykNCHWint16();
int touch_arg_maxkHostkAnykNCHWuint8();
int touch_gatherkHostkFloatkNCHWint32int32();
int touch_gatherkHostkFloatkNCHWint64int64();
int touch_gatherkHostkFloatkNCHWint64int32();
int touch_gatherkHostkFloatkNCHWint32int64();
int touch_reduce_allkHostkFloatkNCHWdef();
int touch_multiclass_nmskHostkFloatkNCHWdef();
int touch_multiclass_nms2kHostkFloatkNCHWdef();
int touch_multiclass_nms3kHostkFloatkNCHWdef();
int touch_equalkHostkFloatkAnydef();
int touch_equalkHostkInt32kAnydef();
int touch_not_equalkHostkFloatkAnydef();
int touch_less_thankHostkFloatkAnydef();
int touch_less_thankHostkInt32kAnydef();
int touch_less_thankHostkInt64kAnydef();
int touch_less_equalkHostkFloatkAnydef();
int touch_greater_thankHostkFloatkAnydef();
int touch_greater_thankHostkInt64kAnydef();
int touch_greater_thankHostkInt32kAnydef();
int touch_greater_equalkHostkFloatkAnydef();
int touch_greater_equalkHostkInt64kAnydef();
int touch_logical_xorkHostkAnykAnydef();
int touch_logical_andkHostkAnykAnydef();
int touch_logical_orkHostkAnykAnydef();
int touch_logical_notkHostkAnykAnydef();
int touch_crf_decodingkHostkFloatkNCHWdef();
int touch_ctc_alignkHostkInt64kNCHWdef();
int touch_ctc_alignkHostkInt32kNCHWdef();
int touch_where_indexkHostkAnykAnydef();
int touch_pixel_shufflekHostkFloatkNCHWdef();
int touch_one_hotkHostkAnykAnydef();
int touch_one_hot_v2kHostkAnykAnydef();
int touch_one_hot_v2kHostkAnykAnyone_hot_v2_int32();
int touch_uniform_randomkHostkAnykAnydef();
int touch_printkHostkAnykAnydef();
int touch_shuffle_channelkHostkFloatkNCHWdef();
int touch_sinkHostkFloatkNCHWdef();
int touch_coskHostkFloatkNCHWdef();
int touch_flatten_contiguous_rangekHostkAnykAnydef();
int touch_deformable_convkHostkFloatkNCHWdef();
int touch_retinanet_detection_outputkHostkFloatkNCHWdef();

}  // namespace varsok::lite
