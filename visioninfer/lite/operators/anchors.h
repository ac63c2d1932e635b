#pragma once
// One anchor per operator type: calling it records the type with its source
// file and keeps that file, and so its registration, in every link.

namespace varsok::lite {

int touch_op_feed();
int touch_op_fetch();
int touch_op_io_copy();
int touch_op_io_copy_once();
int touch_op_layout();
int touch_op_layout_once();
int touch_op_reshape();
int touch_op_reshape2();
int touch_op_squeeze();
int touch_op_squeeze2();
int touch_op_unsqueeze();
int touch_op_unsqueeze2();
int touch_op_fill_constant();
int touch_op_fill_constant_batch_size_like();
int touch_op_range();
int touch_op_cast();
int touch_op_expand();
int touch_op_expand_as();
int touch_op_concat();
int touch_op_split();
int touch_op_stack();
int touch_op_reduce_mean();
int touch_op_arg_max();

}  // namespace varsok::lite
