/*
 * Declares argument-free functions whose definitions sit beside static kernel registrars, so that
 * a caller can refer to a symbol in each kernel's object file. A linker takes an object out of a
 * static library only when it resolves a symbol, and nothing refers to a static registrar by name,
 * so without such a reference the registration would be missing at run time with no link error.
 * The names join op, target, precision, layout and alias without separators, the same parts the
 * kernel files write with commas in VISIONINFER_OPENCL_ANCHOR, and the two spellings have to
 * agree.
 */
#pragma once
// The anchors of the OpenCL kernels: calling them keeps each kernel file, and
// so its registrations, in the link.

namespace varsok::lite {

// Reads as leaky_relu, kOpenCL, kFP16, kImageDefault and the alias ImageDefault; the doubled
// ImageDefault is layout followed by alias, not a typing slip.
int touch_leaky_relukOpenCLkFP16kImageDefaultImageDefault();
int touch_swishkOpenCLkFP16kImageDefaultImageDefault();
int touch_expkOpenCLkFP16kImageDefaultImageDefault();
int touch_tanhkOpenCLkFP16kImageDefaultImageDefault();
int touch_relukOpenCLkFP16kImageDefaultImageDefault();
int touch_relu6kOpenCLkFP16kImageDefaultImageDefault();
int touch_sigmoidkOpenCLkFP16kImageDefaultImageDefault();
int touch_hard_sigmoidkOpenCLkFP16kImageDefaultImageDefault();
int touch_hard_swishkOpenCLkFP16kImageDefaultdef();
int touch_prelukOpenCLkFP16kImageDefaultdef();
int touch_shapekOpenCLkAnykAnydef();
int touch_io_copykOpenCLkAnykAnyhost_to_device();
int touch_io_copykOpenCLkAnykAnydevice_to_host();
int touch_io_copy_oncekOpenCLkAnykAnyhost_to_device();
int touch_io_copy_oncekOpenCLkAnykAnydevice_to_host();
// In the layout conversions the layout part agrees with the destination in the alias:
// kImageDefault here, kNCHW for ImageDefault_to_NCHW.
int touch_layoutkOpenCLkAnykImageDefaultNCHW_to_ImageDefault();
int touch_layout_oncekOpenCLkAnykImageDefaultNCHW_to_ImageDefault();
int touch_layoutkOpenCLkAnykNCHWImageDefault_to_NCHW();
int touch_layoutkOpenCLkAnykNCHWdef();
int touch_layout_oncekOpenCLkAnykNCHWImageDefault_to_NCHW();
int touch_elementwise_addkOpenCLkFP16kImageDefaultdef();
int touch_fusion_elementwise_add_activationkOpenCLkFP16kImageDefaultdef();
int touch_elementwise_subkOpenCLkFP16kImageDefaultdef();
int touch_fusion_elementwise_sub_activationkOpenCLkFP16kImageDefaultdef();
int touch_elementwise_mulkOpenCLkFP16kImageDefaultdef();
int touch_scalekOpenCLkFP16kImageDefaultdef();
int touch_reshapekOpenCLkFP16kImageDefaultimage2d();
int touch_reshape2kOpenCLkFP16kImageDefaultimage2d();
int touch_flattenkOpenCLkFP16kImageDefaultimage2d();
int touch_flatten2kOpenCLkFP16kImageDefaultimage2d();
int touch_transposekOpenCLkFP16kImageDefaultimage2d();
int touch_transpose2kOpenCLkFP16kImageDefaultimage2d();
int touch_concatkOpenCLkFP16kImageDefaultImageDefault();
int touch_splitkOpenCLkFP16kImageDefaultdef();
int touch_nearest_interpkOpenCLkFP16kImageDefaultImageDefault();
int touch_nearest_interp_v2kOpenCLkFP16kImageDefaultImageDefault();
int touch_bilinear_interpkOpenCLkFP16kImageDefaultImageDefault();
int touch_bilinear_interp_v2kOpenCLkFP16kImageDefaultImageDefault();
int touch_conv2dkOpenCLkFP16kImageDefaultimage2d();
int touch_depthwise_conv2dkOpenCLkFP16kImageDefaultimage2d();
// The image2d and image2d_pc aliases register the same class and differ in the target declared for
// filter and bias, kARM against kHost.
int touch_conv2dkOpenCLkFP16kImageDefaultimage2d_pc();
int touch_depthwise_conv2dkOpenCLkFP16kImageDefaultimage2d_pc();
int touch_pool2dkOpenCLkFP16kImageDefaultimage2d();
int touch_dropoutkOpenCLkFP16kImageDefaultimage2d();
int touch_pad2dkOpenCLkFP16kImageDefaultImageDefault();
int touch_box_coderkOpenCLkFP16kImageDefaultImageDefault();
int touch_grid_samplerkOpenCLkFP16kImageDefaultImageDefault();
int touch_lrnkOpenCLkFP16kImageDefaultImageDefault();
int touch_instance_normkOpenCLkFP16kImageDefaultImageDefault();
// Precision is part of the name, so one op and alias needs a separate anchor for each precision it
// is registered with.
int touch_slicekOpenCLkFloatkNCHWdef();
int touch_slicekOpenCLkInt32kNCHWdef();
int touch_slicekOpenCLkInt64kNCHWdef();
int touch_pixel_shufflekOpenCLkFP16kImageDefaultimage2d();
int touch_expandkOpenCLkFP16kImageDefaultimage2d();
int touch_shuffle_channelkOpenCLkFP16kImageDefaultdef();
int touch_batch_normkOpenCLkFP16kImageDefaultdef();
int touch_sync_batch_normkOpenCLkFP16kImageDefaultdef();
int touch_clipkOpenCLkFP16kImageDefaultdef();
int touch_sinkOpenCLkFP16kImageDefaultimage2d();
int touch_coskOpenCLkFP16kImageDefaultimage2d();
int touch_tankOpenCLkFP16kImageDefaultimage2d();
int touch_atankOpenCLkFP16kImageDefaultimage2d();
int touch_asinkOpenCLkFP16kImageDefaultimage2d();
int touch_acoskOpenCLkFP16kImageDefaultimage2d();
int touch_fckOpenCLkFloatkNCHWdef();
int touch_fckOpenCLkFloatkNCHWpc();
int touch_reduce_meankOpenCLkFP16kImageDefaultdef();
int touch_yolo_boxkOpenCLkAnykNCHWdef();

}  // namespace varsok::lite
