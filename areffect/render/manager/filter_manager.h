/*
 * Runs a graph of filters between one input source and a set of output targets, and lets callers
 * work with text ids in place of filter pointers. A creation method returns an id that is also
 * recorded in the `filters` map; the registration and update methods look the id up there to get
 * the pointer back before they touch the filter. The order of calls is therefore to create a
 * filter, register its properties, then update them, since a typed update is refused for a
 * property that has not been registered. The filter map, the output targets and the pixel readers
 * are state shared by the whole class, and each has a lock declared at the end.
 */
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "areffect/render/base/render_types.h"
#include "areffect/render/output/target_view.h"

// The one owner of the render pipeline: the input source, every filter made
// for it under a text id ("type.name.address"), the two ends of the chain,
// the output targets and the pixel readers. Global filters are shared by type
// and name; case filters belong to the loaded effect and are replaced by a
// newer one of the same name. All work runs on the caller's thread, which
// must have the library's GL context current.
namespace ae {

class Source;
class Target;
class Filter;
class TextureObject;
class PixelInfo;
class BasePixelReader;
class OnPixelReadFinishCallback;
class MapData;
class ArrayData;
struct ARVec2;
struct ARVec3;
struct ARVec4;
struct ARMat33;
struct ARMat44;

// The fixed uint32_t base is the same type as the manager's `source_type` field, whose starting
// value of 0 equals SOURCE_TYPE_TEXTURE.
enum SourceType : uint32_t {
  SOURCE_TYPE_TEXTURE = 0,
  SOURCE_TYPE_CAMERA = 1,
  SOURCE_TYPE_ABSOLUTE_SYNC = 2,
};

using InternalTexType = int;

// The protected, non-virtual destructor keeps other code from deleting an implementer through this
// interface. Whoever stores such a pointer only borrows it, so the implementer has to outlive its
// registration. The two listener classes after this one follow the same rule.
class OnAlgoCacheDataReadyCallback {
 public:
  virtual void on_algo_cache_data_ready() = 0;

 protected:
  ~OnAlgoCacheDataReadyCallback() = default;
};

class OnPixelRemovedCallback {
 public:
  virtual void on_pixel_removed() = 0;

 protected:
  ~OnPixelRemovedCallback() = default;
};

class onEffectFilterRegisterCallback {
 public:
  // Called at each register_filter_class, not just the first, so an implementation has to tolerate
  // repeats.
  virtual void on_filter_classes_registered() = 0;
  // Comes before create_filter_by_internal_filter makes a filter of `type`, which gives the
  // listener the moment to register a class for it with these shaders.
  virtual void on_filter_class_requested(const std::string& type, const std::string& vertex,
                                         const std::string& fragment) = 0;

 protected:
  ~onEffectFilterRegisterCallback() = default;
};

class FilterManager {
 public:
  static FilterManager* get_instance();
  static void release_instance();
  // The pointer is static and so shared by the class rather than kept per instance. Set it before
  // filters are created, because the creation methods are what trigger its calls. Null is a valid
  // value and switches the notifications off.
  static void set_effect_filter_register(onEffectFilterRegisterCallback* listener) {
    _effect_filter_register = listener;
  }
  void set_algo_data_ready_callback(OnAlgoCacheDataReadyCallback* listener) {
    algo_data_ready_callback = listener;
  }

  // Input source.
  bool create_input_source(SourceType kind, RotationMode rotation, InternalTexType tex_type);
  bool destroy_input_source();
  void set_input_source_rotation(RotationMode rotation);
  void set_source_sync_property(bool on);
  void update_source_data(const void* plane, const void* plane2, int width, int height,
                          RotationMode rotation);
  void update_source_texture(uint32_t luma, uint32_t chroma, int width, int height,
                             RotationMode rotation);
  void update_source_texture(uint32_t name, int width, int height, RotationMode rotation);
  // Null until there is a source. The caller borrows the pointer; ownership stays with the
  // manager.
  Source* get_input_source() const { return input_source; }

  // Wiring.
  bool connect_filter_to_camera(const std::string& id);
  bool connect_filter_to_output(const std::string& id);
  void connect_camera_with_targets();
  bool connect_filters_by_id(const std::string& from, const std::string& to);
  bool disconnect_filters_by_id(const std::string& from, const std::string& to);
  // Puts the new filter in the old one's place behind `upstream` when all
  // three ids resolve (the old filter keeps its own targets). Always false.
  bool change_filters_by_id(const std::string& upstream, const std::string& old_id,
                            const std::string& new_id);
  bool remove_all_filters_connections();
  // In the filter map false marks the filters of the loaded case, and the same value is passed
  // here as `global`.
  void reset_pipeline() { release_filters(false); }
  void release_filters(bool global);
  bool release_filter(Filter* filter);
  // Can turn null when a case filter is created: add_filter_to_list clears it if the filter it
  // points at is the one being replaced. The same holds for the output filter, so do not keep
  // either pointer across a creation.
  Filter* get_camera_filter() const { return camera_filter; }
  Filter* get_output_filter() const { return output_filter; }

  // One frame; a negative time is replaced by the wall clock in ms.
  void render(int64_t time);

  // Output targets, addressed by the decimal text of their address.
  std::string create_output_target(TextureObject* texture, RotationMode rotation, FillMode fill);
  bool remove_output_target_by_id(const std::string& id);
  bool release_output_targets();
  void set_output_target_size_by_addr(const std::string& id, int w, int h);
  void set_output_target_rotate_by_addr(const std::string& id, RotationMode rotation);
  void update_target_texture_by_addr(const std::string& id, TextureObject* texture);
  void set_watermark_tex(bool on, const std::string& id, const WatermarkTexInfo* info);
  // Hands the callback to the snapshot of the first output target (lowest
  // address) when that is a view.
  void get_snap_shot_pic(OnSnapShotFinishCallback* callback);
  size_t output_target_count();

  // Pixel readers. The manager owns them.
  void create_pixel_reader(PixelInfo* info, OnPixelReadFinishCallback* callback);
  void set_pixel_reader_rotation(RotationMode rotation);
  void set_pixel_reader_rotation(PixelInfo* info, RotationMode rotation);
  void reconfig_pixel_reader();
  bool is_target_pixel_reader(BasePixelReader* reader, PixelInfo* info) const;
  void release_pixel_read_target_list(PixelInfo* info, OnPixelRemovedCallback* callback);
  void release_pixel_read_target_list();
  size_t pixel_reader_count();
  BasePixelReader* pixel_reader_at(size_t i);

  void reset_filter_manager();

  // Filter classes, creation and lookup.
  static void register_filter_class();
  // Only passes the request on to the registered listener. Without a listener the call has no
  // effect.
  void register_filter_class_by_classname(const std::string& name, const std::string& vertex,
                                          const std::string& fragment);
  // An empty result means that nothing was created, because the type or name was empty or the type
  // yielded no filter. With `global` set, a recorded global filter of the same type and name is
  // returned in place of a new one.
  std::string create_filter(const std::string& type, const std::string& name, bool global);
  // With both shader texts empty this is the same as create_filter. Otherwise the texts are
  // offered to the listener first and then given to the new filter.
  std::string create_filter_by_internal_filter(const std::string& type, const std::string& name,
                                               const std::string& vertex,
                                               const std::string& fragment, bool global);
  // `fragment` may be the path of an asset or the shader text itself; an asset that can be read
  // takes precedence.
  std::string create_filter_by_fragment_shader(const std::string& type, const std::string& name,
                                               const std::string& fragment, int inputs,
                                               bool global);
  // Each shader argument may be a name under "res/shader/" or the shader text itself,
  // independently of the other.
  std::string create_filter_by_shader(const std::string& type, const std::string& name,
                                      const std::string& vertex, const std::string& fragment,
                                      bool global);
  // Type and name must be final before this call, because the id is built from them here and is
  // not updated later. A null filter is accepted and gives an empty id, so the creation methods
  // can pass on a failed creation unchecked.
  std::string add_filter_to_list(Filter* filter, bool global);
  static std::string get_filter_id(const Filter* filter);
  // Null for an id that is not recorded or does not split into exactly three parts. An id kept
  // from a replaced case filter therefore stops resolving.
  Filter* get_filter_by_id(const std::string& id);
  // Ids are searched in text order, so when filters of several types share the name, the one whose
  // id sorts first wins. Use the lookup by type and name where that matters.
  std::string get_filter_id_by_name(const std::string& name, bool global);
  std::string get_filter_id_by_type_and_name(const std::string& type, const std::string& name,
                                             bool global);
  // The names (strings) of the filters of both groups that feed something.
  ArrayData get_filter_name_list();
  // Covers case filters only: those that feed something, and those that the input source feeds
  // directly.
  std::list<std::string> get_filter_id_list();
  size_t filter_count();

  // Property registration by id.
  bool register_property_int(const std::string& id, const std::string& name, int value,
                             const std::string& comment);
  // False means that the id resolved to no filter or that the filter turned the property down; the
  // other registrations report in the same way.
  bool register_property_float(const std::string& id, const std::string& name, float value,
                               const std::string& comment);
  bool register_property_string(const std::string& id, const std::string& name,
                                const std::string& value, const std::string& comment);
  bool register_property_path(const std::string& id, const std::string& name,
                              const std::string& path, const std::string& comment);
  // Starts without a texture; the value text is not used.
  bool register_property_texture(const std::string& id, const std::string& name,
                                 const std::string& value, const std::string& comment);
  bool register_property_vec2(const std::string& id, const std::string& name, const ARVec2& v,
                              const std::string& comment);
  bool register_property_vec3(const std::string& id, const std::string& name, const ARVec3& v,
                              const std::string& comment);
  bool register_property_vec4(const std::string& id, const std::string& name, const ARVec4& v,
                              const std::string& comment);
  bool register_property_mat33(const std::string& id, const std::string& name, const ARMat33& m,
                               const std::string& comment);
  bool register_property_mat44(const std::string& id, const std::string& name, const ARMat44& m,
                               const std::string& comment);
  bool register_property_array(const std::string& id, const std::string& name, float* value,
                               const std::string& comment);
  // A "float*" property from a float-data handle text.
  bool register_property_matrix(const std::string& id, const std::string& name,
                                const std::string& handle, const std::string& comment);
  bool register_property_float_array_data(const std::string& id, const std::string& name,
                                          const std::string& handle, const std::string& comment);

  // Typed updates: the property must exist with the matching kind.
  bool update_property_int(const std::string& id, const std::string& name, int value);
  bool update_property_float(const std::string& id, const std::string& name, float value);
  bool update_property_array(const std::string& id, const std::string& name, float* value);
  bool update_property_byte_array(const std::string& id, const std::string& name,
                                  unsigned char* value);
  bool update_property_vec2(const std::string& id, const std::string& name, const ARVec2& v);
  bool update_property_vec3(const std::string& id, const std::string& name, const ARVec3& v);
  bool update_property_vec4(const std::string& id, const std::string& name, const ARVec4& v);
  bool update_property_mat33(const std::string& id, const std::string& name, const ARMat33& m);
  bool update_property_mat44(const std::string& id, const std::string& name, const ARMat44& m);
  bool update_property_string(const std::string& id, const std::string& name,
                              const std::string& value);
  // This update and the four after it check only that the name is registered, not its kind, before
  // the value goes to the property helper.
  bool update_property_texture(const std::string& id, const std::string& name,
                               const std::string& path);
  bool update_property_texture_handle(const std::string& id, const std::string& name,
                                      const std::string& handle);
  bool update_property_float_handle(const std::string& id, const std::string& name,
                                    const std::string& handle);
  bool update_property_matrix(const std::string& id, const std::string& name,
                              const std::string& text);
  bool update_property_float_array_mapdata(const std::string& id, const std::string& name,
                                           const MapData& payload);
  // Returns 0 both for a stored 0 and for an id or property that cannot be read, so the result
  // cannot tell the two apart.
  float get_float_property_value(const std::string& id, const std::string& name);
  // Has no result, so a wrong id or name goes unreported; update_property_string does the same
  // write and returns whether it succeeded.
  void update_property_path(const std::string& id, const std::string& name,
                            const std::string& path);
  bool update_property_draw_mode(const std::string& id, int mode);
  // An id that does not resolve is ignored.
  void update_filter_blend_func(const std::string& id, int src, int dst);
  void update_filter_blend_func_separate(const std::string& id, int src_rgb, int dst_rgb,
                                         int src_alpha, int dst_alpha);
  bool update_property_attribute(const std::string& id, const std::string& name,
                                 const MapData& payload);
  bool update_property_indices(const std::string& id, const MapData& payload);
  bool update_property_point_mapdata(const std::string& id, const std::string& name,
                                     const MapData& payload);
  static void statistics_update_filter_property(const std::string& event,
                                                const std::string& detail);

  // The case property list ("property_list.json").
  std::string update_property_by_case_path(const std::string& folder);
  std::string update_property_by_json_path(const std::string& path);
  // Gives empty text for a file that cannot be opened as well as for an empty one.
  static std::string get_file_contents(const std::string& path);

  ~FilterManager();

 private:
  FilterManager() = default;
  Filter* recorded_filter(const std::string& id);
  void attach_pixel_reader(BasePixelReader* reader);
  void detach_pixel_reader(BasePixelReader* reader);
  // With folder empty, path values are used as written.
  std::string apply_property_list(const std::string& text, const std::string& folder,
                                  bool relative);

  bool released = false;
  std::list<BasePixelReader*> pixel_readers;
  Source* input_source = nullptr;
  // Being a set of pointers, it holds a target once and iterates by address, not in the order of
  // creation.
  std::set<Target*> output_targets;
  // Both chain ends are plain pointers to filters, null while unset. Code that releases a filter
  // must clear them if they point at it.
  Filter* camera_filter = nullptr;
  Filter* output_filter = nullptr;
  // Maps an id to its group: true for global, false for case. The address inside the key is how a
  // filter is found again, so resolve the pointer before erasing an entry whose filter is still to
  // be released.
  std::map<std::string, bool> filters;
  uint32_t source_type = 0;
  OnAlgoCacheDataReadyCallback* algo_data_ready_callback = nullptr;

  static FilterManager* _instance;
  static std::mutex _instance_lock;
  // Recursive because methods that hold it call others that take it again, for example
  // get_filter_id_list calling get_filter_by_id for each entry. A plain mutex would deadlock
  // there.
  static std::recursive_mutex _pipeline_lock;
  static std::mutex _output_targets_lock;
  static std::mutex _pixel_readers_lock;
  static onEffectFilterRegisterCallback* _effect_filter_register;
};

}  // namespace ae
