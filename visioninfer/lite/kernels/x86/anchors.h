/*
 * Lets code name x86 kernels at link time without seeing their classes. A name is touch_ followed
 * by the operator, target, precision, layout and alias run together, so
 * "relu,kX86,kFloat,kNCHW,def" becomes touch_relukX86kFloatkNCHWdef. The kernel sources define
 * these functions through VISIONINFER_X86_ANCHOR, next to their registrations. A declaration that
 * nobody calls costs nothing, while calling one whose source is not built fails at link time.
 */
#pragma once
// One anchor per x86 kernel key: calling it records the key with its source
// file and keeps that file, and so its registration, in every link.

namespace varsok::lite {

// The anchors from here to relu6 are all defined in activation_compute.cpp, so calling one of them
// brings in the registrations of all eight activations.
int touch_squarekX86kFloatkNCHWdef();
int touch_relukX86kFloatkNCHWdef();
int touch_leaky_relukX86kFloatkNCHWdef();
int touch_tanhkX86kFloatkNCHWdef();
int touch_gelukX86kFloatkNCHWdef();
int touch_softsignkX86kFloatkNCHWdef();
int touch_sigmoidkX86kFloatkNCHWdef();
int touch_relu6kX86kFloatkNCHWdef();
int touch_scalekX86kFloatkNCHWdef();
int touch_castkX86kFloatkNCHWdef();
// Differs from the anchor above in its alias alone. Both are defined in cast_compute.cpp, so
// either call links both cast kernels.
int touch_castkX86kFloatkNCHWfp16_to_any();
// The four gather anchors cover each pairing of int32 and int64 in the alias; there is no "def"
// among them.
int touch_gatherkX86kFloatkNCHWint32int32();
int touch_gatherkX86kFloatkNCHWint64int64();
int touch_gatherkX86kFloatkNCHWint64int32();
int touch_gatherkX86kFloatkNCHWint32int64();
int touch_mulkX86kFloatkNCHWdef();
int touch_concatkX86kFloatkNCHWdef();
int touch_conv2dkX86kFloatkNCHWdef();
int touch_depthwise_conv2dkX86kFloatkNCHWdef();
int touch_pool2dkX86kFloatkNCHWdef();
int touch_elementwise_subkX86kFloatkNCHWdef();
int touch_elementwise_addkX86kFloatkNCHWdef();
int touch_elementwise_mulkX86kFloatkNCHWdef();
int touch_softmaxkX86kFloatkNCHWdef();
int touch_search_seq_softmaxkX86kFloatkNCHWdef();
int touch_batch_normkX86kFloatkNCHWdef();
int touch_reduce_sumkX86kFloatkNCHWdef();
int touch_reduce_meankX86kFloatkNCHWdef();
int touch_dropoutkX86kFloatkNCHWdef();
int touch_transposekX86kFloatkNCHWdef();
int touch_transpose2kX86kFloatkNCHWdef();
int touch_fill_constant_batch_size_likekX86kFloatkNCHWdef();
int touch_reshapekX86kFloatkNCHWdef();
int touch_reshape2kX86kFloatkNCHWdef();
// Same operator and alias as the line above; the precision part, kInt64, tells the two keys apart.
int touch_reshape2kX86kInt64kNCHWdef();
int touch_stackkX86kFloatkNCHWdef();
int touch_matmulkX86kFloatkNCHWdef();
int touch_bilinear_interpkX86kFloatkNCHWdef();
int touch_nearest_interpkX86kFloatkNCHWdef();
int touch_box_coderkX86kFloatkNCHWdef();
int touch_density_prior_boxkX86kFloatkNCHWdef();
int touch_layer_normkX86kFloatkNCHWdef();
int touch_slicekX86kFloatkNCHWdef();
int touch_grukX86kFloatkNCHWdef();
int touch_sequence_poolkX86kFloatkNCHWdef();
int touch_lookup_tablekX86kFloatkNCHWdef();
int touch_lookup_table_v2kX86kFloatkNCHWdef();
int touch_sequence_expand_askX86kFloatkNCHWdef();
int touch_sequence_convkX86kFloatkNCHWdef();
int touch_search_group_paddingkX86kFloatkNCHWdef();
int touch_sequence_reversekX86kFloatkNCHWdef();
int touch_sequence_reversekX86kInt64kNCHWdef();
int touch_sequence_reshapekX86kInt64kNCHWdef();
int touch_sequence_reshapekX86kFloatkNCHWdef();
int touch_sequence_concatkX86kFloatkNCHWdef();
int touch_sequence_arithmetickX86kFloatkNCHWdef();
int touch_search_seq_arithmetickX86kFloatkNCHWdef();
int touch_match_matrix_tensorkX86kFloatkNCHWdef();
int touch_search_seq_depaddingkX86kFloatkNCHWdef();
int touch_var_conv_2dkX86kFloatkNCHWdef();
int touch_search_seq_fckX86kFloatkNCHWdef();
int touch_sequence_topk_avg_poolingkX86kFloatkNCHWdef();
int touch_search_fckX86kFloatkNCHWdef();
int touch_search_grnnkX86kFloatkNCHWdef();
int touch_search_attention_padding_maskkX86kFloatkNCHWdef();
int touch_search_aligned_mat_mulkX86kFloatkNCHWdef();

}  // namespace varsok::lite
