/*
 * A reader pushes its input texture through a copy filter and a packing filter into a
 * PixelReadTarget, which reads the result into CPU memory and calls the receiver. The whole chain
 * runs inside BasePixelReader::update, so the receiver's answer is known when that call returns.
 * The subclasses map the info's pixel format to a packing filter. The caller's PixelInfo supplies
 * size, format and rotation, while the pixels go into three buffers held by the read target.
 */
#include "areffect/render/output/pixel_reader.h"

#include "areffect/render/base/context.h"
#include "areffect/render/filter/utility_filters.h"
#include "areffect/render/gl/framebuffer_object.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

PixelReadTarget::PixelReadTarget(PixelInfo* info, OnPixelReadFinishCallback* callback, bool use_pbo)
    : Target(1), use_pbo_(use_pbo), pixel_info_(info), finish_callback_(callback) {
  pixel_info_->retain();
  if (use_pbo_) gen_pbo();
  auto* cache = Context::get_instance()->pixel_info_cache();
  auto attributes = *static_cast<const PixelInfo::Attributes*>(info->get_attributes());
  for (PixelInfo*& b : buffers_) {
    b = cache->fetch_object(info->width, info->height, &attributes);
    b->source_id = info->source_id;
    b->user_value = info->user_value;
  }
}

PixelReadTarget::~PixelReadTarget() {
  pixel_info_->release(true);
  for (PixelInfo* b : buffers_) b->release(true);
  finish_callback_ = nullptr;
  if (use_pbo_) destroy_pbo();
}

void PixelReadTarget::gen_pbo() {
  GLuint ids[2] = {0, 0};
  glGenBuffers(2, ids);
  const int64_t bytes = PixelInfo::buffer_bytes(pixel_info_->get_pixel_format(), pixel_info_->width,
                                                pixel_info_->height);
  for (int i = 0; i < 2; ++i) {
    pbo_ids_[i] = ids[i];
    glBindBuffer(GL_PIXEL_PACK_BUFFER, ids[i]);
    glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STATIC_READ);
  }
  // While a pack buffer is bound, glReadPixels takes its pointer as an offset into that buffer, so
  // the binding is cleared.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

void PixelReadTarget::destroy_pbo() {
  const GLuint ids[2] = {pbo_ids_[0], pbo_ids_[1]};
  glDeleteBuffers(2, ids);
  pbo_ids_[0] = pbo_ids_[1] = 0;
}

void PixelReadTarget::update(int64_t time) {
  auto in = inputs_.find(0);
  if (in == inputs_.end() || in->second.texture == nullptr) return;
  TextureObject* t = in->second.texture;
  PixelInfo* buffer = get_buffer_from_cache();
  buffer->set_frame_time_stamp(time);
  auto fa = FramebufferObject::_s_default_framebuffer_attributes;
  FramebufferObject* fb = Context::get_instance()->framebuffer_cache()->fetch_object(0, 0, &fa);
  fb->bind_texture(t);
  fb->active();
  unsigned char* pixels = buffer->get_frame_pixel();
  // RGBA rows are multiples of 4 bytes, so this alignment adds no padding: a width of 3 gives 12
  // bytes a row.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // The packing filters size their output so that its RGBA bytes are the
  // buffer's; a texture that does not fit is not read into it.
  const int64_t bytes = static_cast<int64_t>(t->width) * t->height * 4;
  if (!use_pbo_ && bytes <= buffer->buffer_size()) {
    glReadPixels(0, 0, t->width, t->height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  }
  fb->inactive();
  fb->release(true);
  // The input texture is given back and the sources are told before the receiver runs, so the
  // receiver has to work from the buffer alone.
  un_prepare();
  notify_updated();
  notify_pixel_read_finished(buffer);
}

void PixelReadTarget::read_pixel(int w, int h, unsigned char* data, int) {
  if (data == nullptr || use_pbo_) return;
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, data);
}

PixelInfo* PixelReadTarget::get_buffer_from_cache() {
  // The index starts at -1, so frames use buffers 0, 1, 2, 0 and so on; a delivered buffer is
  // reused three frames later.
  read_index_ = (read_index_ + 1) % 3;
  return buffers_[read_index_];
}

void PixelReadTarget::notify_pixel_read_finished(PixelInfo* info) {
  current_frame_consumed_ = false;
  if (finish_callback_ != nullptr) {
    current_frame_consumed_ = finish_callback_->on_pixel_read_finish(info);
  }
}

BasePixelReader::BasePixelReader(PixelInfo* info, OnPixelReadFinishCallback* callback)
    : Target(1), info_(info) {
  on_size_changed(info->width, info->height);
  source_id_ = info->source_id;
  read_target_ = new PixelReadTarget(info, callback, false);
  pixel_attributes_ = const_cast<PixelInfo::Attributes*>(
      static_cast<const PixelInfo::Attributes*>(info->get_attributes()));
}

BasePixelReader::~BasePixelReader() {
  // After this release the copy filter still holds the packing filter, until its own
  // remove_all_targets below.
  if (format_filter_ != nullptr) {
    format_filter_->remove_all_targets();
    format_filter_->Source::release();
  }
  if (convert_filter_ != nullptr) {
    convert_filter_->remove_all_targets();
    convert_filter_->Source::release();
  }
  // The filters' references on it are gone; this is the last one.
  read_target_->Target::release();
}

void BasePixelReader::build_chain(Filter* format) {
  format_filter_ = format;
  if (format_filter_ == nullptr) return;
  if (pixel_attributes_->tex_type != 0) {
    convert_filter_ = Tex2DFilter::create();
  } else {
    convert_filter_ = OESFilter::create(0);
  }
  // Only the first filter is given the info's size, so scaling happens there: with a 1280x720
  // input and a 640x360 info, the packing filter is fed 640x360.
  Filter* sized = convert_filter_ != nullptr ? convert_filter_ : format_filter_;
  if (convert_filter_ != nullptr) convert_filter_->add_target(format_filter_);
  sized->set_property("output_width", info_->width);
  sized->set_property("output_height", info_->height);
  format_filter_->add_target(read_target_);
}

void BasePixelReader::set_pixel_reader_rotation(RotationMode mode) {
  // This writes into the info's own attributes, which update reads for each frame, so the next
  // frame uses the new mode.
  if (pixel_attributes_ != nullptr) pixel_attributes_->rotation_mode = mode;
}

void BasePixelReader::update(int64_t time) {
  if (inputs_.empty()) return;
  current_frame_consumed_ = false;
  Filter* first = convert_filter_ != nullptr ? convert_filter_ : format_filter_;
  if (first != nullptr) {
    // The rotation comes from the info's attributes; the one the source passed along with the
    // texture is not used.
    first->set_input_texture_object(inputs_.begin()->second.texture,
                                    pixel_attributes_->rotation_mode, 0);
    first->update(time);
  }
  un_prepare();
  notify_updated();
  // Read after the chain has run, since the receiver answers during first->update.
  current_frame_consumed_ = read_target_->is_current_frame_consumed();
}

FourChannelPixelReader::FourChannelPixelReader(PixelInfo* info, OnPixelReadFinishCallback* callback)
    : BasePixelReader(info, callback) {
  const int format = info->get_pixel_format();
  // Another format builds no chain; update then just gives the input back and reports the frame as
  // not consumed.
  if (format == 0 || format == 1) build_chain(FourChannelFilter::create(format));
}

ThreeChannelPixelReader::ThreeChannelPixelReader(PixelInfo* info,
                                                 OnPixelReadFinishCallback* callback)
    : BasePixelReader(info, callback) {
  const int format = info->get_pixel_format();
  if (format == 2) build_chain(ThreeChannelFilter::create(THREE_CHANNEL_BGR));
  if (format == 8) build_chain(ThreeChannelFilter::create(THREE_CHANNEL_RGB));
}

YUVPixelReader::YUVPixelReader(PixelInfo* info, OnPixelReadFinishCallback* callback)
    : BasePixelReader(info, callback) {
  const int format = info->get_pixel_format();
  // Formats 3, 4, 5 and 6 become filter modes 0, 1, 2 and 3.
  if (format >= 3 && format <= 6) build_chain(Rgb2YuvFilter::create(format - 3));
}

}  // namespace ae
