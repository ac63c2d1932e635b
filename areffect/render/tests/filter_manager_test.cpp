/*
 * Drives the FilterManager singleton through its public calls, with ids as the handles for
 * filters. Filters are created and wired from the camera to the output, given properties directly
 * or from a JSON list, and drawn on a real GL context. Results are observed from three sides:
 * return values, the filter objects behind the ids, and the messages and pixels collected by small
 * recorders. A fixture makes a fresh manager for each test, because filters, readers and
 * connections live in the singleton.
 */
#include "areffect/render/manager/filter_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "areffect/engine/base/application/resource_manager.h"
#include "areffect/engine/base/math/ar_math.h"
#include "areffect/engine/bridge/ar_bridge.h"
#include "areffect/engine/bridge/map_data.h"
#include "areffect/render/filter/filter.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/pixel_info.h"
#include "areffect/render/gl/texture_object.h"
#include "areffect/render/output/pixel_reader.h"
#include "gl_test_context.h"

namespace {

using ae::FilterManager;

// One bridge message, reduced to the strings the tests compare. For type 1801 these are action_id,
// type and filter_action_id; for other types event_name and filter_name, with c left empty.
struct Sent {
  int type;
  std::string a, b, c;
};

// Stands in for the platform side of the bridge and keeps the messages in sending order. Work
// meant for the GL threads runs inline, on the calling thread, so its effects are visible as soon
// as the manager's call returns.
class Recorder : public ae::ArBridgeInterface {
 public:
  void send_message(int type, int, const ae::MapData& p, int) override {
    if (type == 1801) {
      sent.push_back({type, p.get_string("action_id"), p.get_string("type"),
                      p.get_string("filter_action_id")});
    } else {
      sent.push_back({type, p.get_string("event_name"), p.get_string("filter_name"), ""});
    }
  }
  void update_video_frame(const std::string&, int, const std::string&,
                          const std::string&) override {}
  void execute_on_gl_resload_thread(std::shared_ptr<ae::Runnable> u) override { u->run(); }
  void execute_on_gl_main_thread(std::shared_ptr<ae::Runnable> u) override { u->run(); }
  int count(int type) const {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const Sent& s : sent) n += s.type == type;
    return n;
  }
  std::vector<Sent> sent;
};

// Copies each delivered frame, because the tests look at the bytes after the callback has
// returned. A later frame replaces the bytes and the stamp, while the frame count goes on.
struct Collect : ae::OnPixelReadFinishCallback {
  bool on_pixel_read_finish(ae::PixelInfo* filled) override {
    bytes.assign(filled->get_frame_pixel(), filled->get_frame_pixel() + filled->buffer_size());
    stamp = filled->get_frame_time_stamp();
    ++frames;
    return true;
  }
  std::vector<unsigned char> bytes;
  int64_t stamp = 0;
  int frames = 0;
};

// Inverts the colours and forces alpha to 1, so a drawn pixel can be told from a passed-through
// one: a channel of 40 comes out as 215, and 200 as 55.
const char* kInvert =
    "varying vec2 v_tex_coord;\n"
    "uniform sampler2D color_map;\n"
    "void main() { vec4 c = texture2D(color_map, v_tex_coord); gl_FragColor = vec4(1.0 - c.rgb, "
    "1.0); }\n";

// Sets the recorder on the bridge before the first manager call, so that messages from creation
// are caught. TearDown releases the manager while the bridge and the GL context are still there,
// then takes the recorder off the bridge, which would otherwise keep a pointer to a destroyed
// member.
class FilterManagerTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    ae::ArBridge::get_instance()->set_bridge_platform_impl(&bus_);
    fm_ = FilterManager::get_instance();
    fm_->create_input_source(ae::SOURCE_TYPE_CAMERA, ae::NO_ROTATION, 0);
  }
  void TearDown() override {
    FilterManager::release_instance();
    ae::ArBridge::get_instance()->set_bridge_platform_impl(nullptr);
    GLTest::TearDown();
  }
  std::string fragment_filter(const std::string& type, const std::string& name, bool global) {
    return fm_->create_filter_by_fragment_shader(type, name, kInvert, 1, global);
  }

  Recorder bus_;
  FilterManager* fm_ = nullptr;
};

TEST_F(FilterManagerTest, GlobalFiltersAreReusedByTypeAndName) {
  const std::string a = fm_->create_filter("Tex2DFilter", "globalCopy", true);
  const std::string b = fm_->create_filter("Tex2DFilter", "globalCopy", true);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_EQ(fm_->filter_count(), 1u);
  // Searching backwards from position 0 can match just at the start, so this is a prefix test: an
  // id begins with the type, a dot, the name and another dot.
  EXPECT_EQ(a.rfind("Tex2DFilter.globalCopy.", 0), 0u);
  EXPECT_EQ(fm_->get_filter_id_by_name("globalCopy", true), a);
  // The global flag is part of the lookup: the same name asked for as a case filter finds nothing.
  EXPECT_EQ(fm_->get_filter_id_by_name("globalCopy", false), "");
  // Global filters are created without the 1901 message that case filters send.
  EXPECT_EQ(bus_.count(1901), 0);
  // Unknown classes and empty names make nothing.
  EXPECT_EQ(fm_->create_filter("NoSuchFilter", "x", true), "");
  EXPECT_EQ(fm_->create_filter("", "x", true), "");
  EXPECT_EQ(fm_->create_filter("Tex2DFilter", "", false), "");
  EXPECT_EQ(fm_->filter_count(), 1u);
  // Shader filters are never reused.
  EXPECT_NE(fragment_filter("Inv", "g", true), fragment_filter("Inv", "g", true));
  EXPECT_EQ(fm_->filter_count(), 3u);
}

// A case name stands for one filter at a time. The second creation gets a new id, the first id
// stops resolving and the count stays at 1, so callers must not hold on to the old id.
TEST_F(FilterManagerTest, CaseFilterOfTheSameNameReplacesTheOldOne) {
  const std::string first = fm_->create_filter("Tex2DFilter", "caseCopy", false);
  const std::string second = fm_->create_filter("Tex2DFilter", "caseCopy", false);
  ASSERT_FALSE(first.empty());
  ASSERT_NE(first, second);
  EXPECT_EQ(fm_->filter_count(), 1u);
  EXPECT_EQ(fm_->get_filter_by_id(first), nullptr);
  EXPECT_NE(fm_->get_filter_by_id(second), nullptr);
  ASSERT_EQ(bus_.count(1901), 2);
  EXPECT_EQ(bus_.sent[0].a, "case_filter_created");
  EXPECT_EQ(bus_.sent[0].b, "caseCopy");
  // Each creation also reports a switch.
  EXPECT_EQ(bus_.count(1801), 2);

  // A name with "." is recorded but never found.
  const std::string dotted = fm_->create_filter("Tex2DFilter", "a.b", false);
  // The extra dot gives the id one part more than usual, the same shape as the `id + ".1"` that
  // IdsResolveOnlyWhenRecorded expects to be rejected.
  EXPECT_FALSE(dotted.empty());
  EXPECT_EQ(fm_->filter_count(), 2u);
  EXPECT_EQ(fm_->get_filter_by_id(dotted), nullptr);
  EXPECT_EQ(fm_->get_filter_id_by_name("a.b", false), "");
}

TEST_F(FilterManagerTest, ShaderResourcesComeFromTheCaseFolder) {
  // The process id in the name keeps test runs in parallel processes out of each other's folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("fm_shaders_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "res/shader");
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the manager reads it.
  std::ofstream(dir / "res/shader/plain.vs")
      << "attribute vec4 position; attribute vec4 tex_coord; varying vec2 v_tex_coord;\n"
         "void main() { gl_Position = position; v_tex_coord = tex_coord.xy; }\n";
  std::ofstream(dir / "res/shader/invert.fs") << kInvert;
  ae::ResourceManager::get_instance()->init_data_path(dir.string());
  // Names that are no shader text themselves: only the case's files make a filter.
  const std::string id =
      fm_->create_filter_by_shader("Inv", "fromFiles", "plain.vs", "invert.fs", false);
  // The data path belongs to a singleton. It is reset and the folder deleted before the first
  // ASSERT, because a failing ASSERT leaves the test at once and would carry both over into later
  // tests.
  ae::ResourceManager::get_instance()->init_data_path("");
  std::filesystem::remove_all(dir);
  ASSERT_FALSE(id.empty());
  ae::Filter* f = fm_->get_filter_by_id(id);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->program(), nullptr);
  // The shaders came from the files: the program links.
  GLint linked = GL_FALSE;
  glGetProgramiv(f->program()->program_id(), GL_LINK_STATUS, &linked);
  EXPECT_EQ(linked, GL_TRUE);
}

TEST_F(FilterManagerTest, ArrayAndHandlePropertiesRegisterById) {
  const std::string id = fm_->create_filter("Tex2DFilter", "g", true);
  float weights[3] = {1, 2, 3};
  EXPECT_TRUE(fm_->register_property_array(id, "weights", weights, "w"));
  // Registering refuses a name the filter already has, and the next line an id that does not
  // resolve. The array behind an existing name is changed through update_property_array instead.
  EXPECT_FALSE(fm_->register_property_array(id, "weights", weights, "again"));
  EXPECT_FALSE(fm_->register_property_array("Tex2DFilter.g.1", "weights", weights, ""));
  float other[3] = {4, 5, 6};
  EXPECT_TRUE(fm_->update_property_array(id, "weights", other));
  // A handle text that names no float record registers nothing.
  EXPECT_FALSE(fm_->register_property_matrix(id, "m", "12345", ""));
  // Unlike the matrix call above, this one accepts a handle text that is no number; it fails on an
  // unknown filter id.
  EXPECT_TRUE(fm_->register_property_float_array_data(id, "d", "x", ""));
  EXPECT_FALSE(fm_->register_property_float_array_data("none", "d", "x", ""));

  // Names of the filters that feed something, as strings.
  const std::string down = fm_->create_filter("Tex2DFilter", "down", true);
  ASSERT_TRUE(fm_->connect_filters_by_id(id, down));
  const ae::ArrayData names = fm_->get_filter_name_list();
  // Of the two filters only the first has a target, so "down" is missing from the list.
  ASSERT_EQ(names.get_size(), 1);
  EXPECT_EQ(names.get_string(0), "g");
}

TEST_F(FilterManagerTest, IdsResolveOnlyWhenRecorded) {
  const std::string id = fm_->create_filter("Tex2DFilter", "g", true);
  ae::Filter* f = fm_->get_filter_by_id(id);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(FilterManager::get_filter_id(f), id);
  // In turn: a wrong last part, a missing one, an empty text, one part too many, and a zero.
  // Updates and connections go through the same lookup rule, so they must answer false for these
  // too.
  for (const std::string& bad : {std::string("Tex2DFilter.g.12345"), std::string("Tex2DFilter.g"),
                                 std::string(""), id + ".1", std::string("Tex2DFilter.g.0")}) {
    EXPECT_EQ(fm_->get_filter_by_id(bad), nullptr) << bad;
    EXPECT_FALSE(fm_->update_property_int(bad, "x", 1)) << bad;
    EXPECT_FALSE(fm_->connect_filter_to_camera(bad)) << bad;
  }
}

// The answer is false whether or not the ids resolve. The upstream lets go of
// the old filter altogether, its reference and its consumed notice with the
// link: a global old filter outlives a case upstream, and drawing it again
// once the case is dropped must not notify the freed upstream.
TEST_F(FilterManagerTest, ChangingAFilterRewiresAndAnswersFalse) {
  const std::string up = fragment_filter("Inv", "up", false);
  const std::string old_id = fragment_filter("Inv", "old", true);
  const std::string new_id = fragment_filter("Inv", "new", true);
  const std::string down = fragment_filter("Inv", "down", true);
  ASSERT_TRUE(fm_->connect_filters_by_id(up, old_id));
  ASSERT_TRUE(fm_->connect_filters_by_id(old_id, down));
  ae::Filter* u = fm_->get_filter_by_id(up);
  ae::Filter* o = fm_->get_filter_by_id(old_id);
  ae::Filter* n = fm_->get_filter_by_id(new_id);
  ae::Filter* d = fm_->get_filter_by_id(down);
  // The new id does not resolve, so nothing is rewired and the old link stays. As the answer is
  // false in both cases, the links themselves have to be checked.
  EXPECT_FALSE(fm_->change_filters_by_id(up, old_id, "Inv.none.1"));
  EXPECT_TRUE(u->has_target(o));
  EXPECT_FALSE(u->has_target(n));

  // The count is compared with its value just before the change, so the check holds however many
  // references the filter has from elsewhere. The link from the upstream accounts for exactly one.
  const int held = o->get_reference_count();
  EXPECT_FALSE(fm_->change_filters_by_id(up, old_id, new_id));
  EXPECT_FALSE(u->has_target(o));
  EXPECT_EQ(o->get_reference_count(), held - 1);
  EXPECT_TRUE(u->has_target(n));
  EXPECT_TRUE(n->has_target(d));
  EXPECT_TRUE(o->has_target(d));  // the old filter keeps its own targets

  // The case goes with its filters; the old filter is drawn from the camera.
  fm_->reset_pipeline();
  // The upstream was a case filter and is gone after the reset, while the old filter was created
  // as global and keeps both its id and its object.
  ASSERT_EQ(fm_->get_filter_by_id(up), nullptr);
  ASSERT_EQ(fm_->get_filter_by_id(old_id), o);
  ASSERT_TRUE(fm_->connect_filter_to_camera(old_id));
  constexpr int kW = 4, kH = 2;
  Collect drawn;
  ae::PixelInfo::Attributes attrs(ae::NO_ROTATION, 0, 1, 1.0f, 1.0f);
  auto info = std::make_unique<ae::PixelInfo>(kW, kH, &attrs);
  // The reader is attached to the filter with this id, so it receives what the old filter draws.
  info->source_id = old_id;
  fm_->create_pixel_reader(info.get(), &drawn);
  GLuint rgba = 0;
  glGenTextures(1, &rgba);
  glBindTexture(GL_TEXTURE_2D, rgba);
  const std::vector<unsigned char> px(kW * kH * 4, 200);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  fm_->update_source_texture(rgba, kW, kH, ae::NO_ROTATION);
  // The old filter draws here for the first time since its upstream was freed. Had the change left
  // a consumed notice behind, this frame would call into the freed filter.
  fm_->render(1);
  EXPECT_EQ(drawn.frames, 1);
  // The reader must go before the test ends, since it reports to `drawn`, which is a local.
  fm_->release_pixel_read_target_list();
  glDeleteTextures(1, &rgba);
}

TEST_F(FilterManagerTest, TypedUpdatesCheckTheKind) {
  const std::string id = fm_->create_filter("Tex2DFilter", "g", true);
  EXPECT_TRUE(fm_->register_property_int(id, "count", 3, "n"));
  // A name has one kind for the whole filter: "count" is an int already, so it cannot be
  // registered again as a float.
  EXPECT_FALSE(fm_->register_property_float(id, "count", 1.0f, "again"));
  EXPECT_TRUE(fm_->register_property_float(id, "level", 0.25f, ""));
  EXPECT_TRUE(fm_->register_property_vec3(id, "tint", ae::ARVec3(1, 2, 3), ""));
  EXPECT_TRUE(fm_->register_property_string(id, "label", "a", ""));
  ae::ARMat33 m(ae::ARVec3(1, 2, 3), ae::ARVec3(4, 5, 6), ae::ARVec3(7, 8, 9));
  EXPECT_TRUE(fm_->register_property_mat33(id, "m", m, ""));

  EXPECT_FALSE(fm_->update_property_float(id, "count", 2.0f));
  EXPECT_TRUE(fm_->update_property_int(id, "count", 7));
  EXPECT_TRUE(fm_->update_property_float(id, "level", 0.5f));
  EXPECT_FLOAT_EQ(fm_->get_float_property_value(id, "level"), 0.5f);
  // Reading an int property as a float does not convert it: the stored 7 gives 0.
  EXPECT_FLOAT_EQ(fm_->get_float_property_value(id, "count"), 0.0f);
  // Sizes count as kinds as well. A vec2 does not fit a vec3 property, and below a 4 × 4 matrix
  // does not fit a 3 × 3 one.
  EXPECT_FALSE(fm_->update_property_vec2(id, "tint", ae::ARVec2(1, 1)));
  EXPECT_TRUE(fm_->update_property_vec3(id, "tint", ae::ARVec3(4, 5, 6)));
  EXPECT_TRUE(fm_->update_property_string(id, "label", "b"));
  EXPECT_FALSE(fm_->update_property_mat44(id, "m", ae::ARMat44()));

  ae::Filter* f = fm_->get_filter_by_id(id);
  int count = 0;
  ae::Vector3 tint;
  std::string label;
  ae::Matrix3 stored;
  ASSERT_TRUE(f->property_helper()->get_property("count", count));
  ASSERT_TRUE(f->property_helper()->get_property("tint", tint));
  ASSERT_TRUE(f->property_helper()->get_property("label", label));
  ASSERT_TRUE(f->property_helper()->get_property("m", stored));
  EXPECT_EQ(count, 7);
  EXPECT_FLOAT_EQ(tint.z, 6.0f);
  EXPECT_EQ(label, "b");
  // Stored element 3r + c is row r, column c; the matrix is kept column-major.
  EXPECT_FLOAT_EQ(stored.m[1], 4.0f);
  EXPECT_FLOAT_EQ(stored.m[3], 2.0f);
}

TEST_F(FilterManagerTest, StatisticsFollowTheRules) {
  const std::string face = fragment_filter("FaceFilter", "globalFace", true);
  ASSERT_TRUE(fm_->register_property_float(face, "babyFace", 0.0f, ""));
  ASSERT_TRUE(fm_->register_property_float(face, "eye", 0.2f, ""));
  // Cleared after the set-up, so that the counts below come from the updates alone.
  bus_.sent.clear();
  // Zero over a stored zero is no change and sends nothing; the step from 0 to 0.5 below sends one
  // message that names the property.
  fm_->update_property_float(face, "babyFace", 0.0f);
  EXPECT_EQ(bus_.count(1801), 0);
  fm_->update_property_float(face, "babyFace", 0.5f);
  ASSERT_EQ(bus_.count(1801), 1);
  EXPECT_EQ(bus_.sent[0].a, "filter_statistics");
  EXPECT_EQ(bus_.sent[0].b, "event_beautify_adjust");
  EXPECT_EQ(bus_.sent[0].c, "babyFace");
  fm_->update_property_float(face, "eye", 0.2f);  // unchanged
  EXPECT_EQ(bus_.count(1801), 1);

  const std::string lut = fragment_filter("LUTFilter", "globalLutFilter", true);
  ASSERT_TRUE(fm_->register_property_string(lut, "res_path", "", ""));
  bus_.sent.clear();
  fm_->update_property_string(lut, "res_path", "lut/warm.png");
  ASSERT_EQ(bus_.count(1801), 1);
  EXPECT_EQ(bus_.sent[0].b, "event_filter_switch");
  // The message carries the file name without folder and extension: "lut/warm.png" becomes "warm".
  EXPECT_EQ(bus_.sent[0].c, "warm");
  // The text differs from the stored path, yet no second message is sent.
  fm_->update_property_string(lut, "res_path", "warm.png");
  EXPECT_EQ(bus_.count(1801), 1);

  const std::string split = fragment_filter("SplitFilter", "s", true);
  bus_.sent.clear();
  // The test registers no split_type on this filter, and the update is reported all the same, with
  // the int as text.
  fm_->update_property_int(split, "split_type", 3);
  ASSERT_EQ(bus_.count(1801), 1);
  EXPECT_EQ(bus_.sent[0].b, "event_split_on");
  EXPECT_EQ(bus_.sent[0].c, "3");
}

TEST_F(FilterManagerTest, PayloadsBecomeArraysAndAttributes) {
  const std::string id = fm_->create_filter("Tex2DFilter", "g", true);
  ae::MapData points;
  points.put_vec2("0", ae::ARVec2(1, 2));
  points.put_vec2("1", ae::ARVec2(3, 4));
  // The filter is given this address and lives until TearDown, after the locals of the test are
  // gone, hence static. Four floats hold exactly the two points of two coordinates in the payload.
  static float storage[4] = {0, 0, 0, 0};
  ASSERT_TRUE(fm_->register_property_float(id, "unused", 0.0f, ""));
  ae::Filter* f = fm_->get_filter_by_id(id);
  ASSERT_TRUE(f->register_property("pts", storage, ""));
  EXPECT_TRUE(fm_->update_property_float_array_mapdata(id, "pts", points));
  EXPECT_FALSE(fm_->update_property_float_array_mapdata(id, "missing", points));
  EXPECT_TRUE(fm_->update_property_point_mapdata(id, "pts", points));
  EXPECT_FALSE(fm_->update_property_attribute(id, "a_pos", ae::MapData()));
  EXPECT_FALSE(fm_->update_property_attribute(id, "a_pos", points));  // always false
  // The attribute was taken over although the call answered false: two points make two vertices.
  // The return value therefore says nothing about success here.
  EXPECT_EQ(f->property_helper()->vertex_count(), 2);
  ae::MapData indices;
  indices.put_float("0", 0), indices.put_float("1", 1), indices.put_float("2", 1.9f);
  fm_->update_property_indices(id, indices);
  EXPECT_EQ(f->property_helper()->index_count(), 3);
  // Truncated to 16-bit indices, numbers no index holds among them.
  const float given[] = {2.9f, -1.0f, 65537.5f, 1e30f, -1e30f, std::nanf("")};
  // Fractions are cut off and whole numbers wrap modulo 65536: 2.9 gives 2, -1 gives 65535, and
  // 65537.5 gives 65537 and then 1. The two huge numbers and the NaN become 0.
  const uint16_t expected[] = {2, 65535, 1, 0, 0, 0};
  ae::MapData wide;
  for (int i = 0; i < 6; ++i) wide.put_float(std::to_string(i), given[i]);
  fm_->update_property_indices(id, wide);
  // An ASSERT, because the read below asks for six indices of two bytes, and GL rejects a range
  // that goes past the end of the buffer.
  ASSERT_EQ(f->property_helper()->index_count(), 6);
  uint16_t stored[6] = {};
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, f->property_helper()->index_buffer());
  glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof(stored), stored);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(stored[i], expected[i]) << given[i];
  EXPECT_TRUE(fm_->update_property_draw_mode(id, 2));
  EXPECT_EQ(f->property_helper()->_draw_mode, 2);
  EXPECT_FALSE(fm_->update_property_draw_mode("x.y.1", 2));
}

// Adds a folder for property_list.json and two filters with the same four properties, so that one
// list can change the first and leave the second alone. The test name in the folder name keeps the
// tests of this class apart. The starting tint of 9 makes it visible when a component is
// overwritten with 0.
class PropertyListTest : public FilterManagerTest {
 protected:
  void SetUp() override {
    FilterManagerTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() /
           ("ae_plist_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    a_ = fm_->create_filter("Tex2DFilter", "fa", true);
    b_ = fm_->create_filter_by_fragment_shader("Inv", "fb", kInvert, 1, true);
    for (const std::string& id : {a_, b_}) {
      fm_->register_property_float(id, "level", 0, "");
      fm_->register_property_int(id, "count", 0, "");
      fm_->register_property_string(id, "lut", "", "");
      fm_->register_property_vec3(id, "tint", ae::ARVec3(9, 9, 9), "");
    }
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    FilterManagerTest::TearDown();
  }
  // Opening the stream truncates the file, so each call replaces the list, and the end of the
  // statement closes it before the manager reads.
  void write(const std::string& text) { std::ofstream(dir_ / "property_list.json") << text; }
  float level(const std::string& id) { return fm_->get_float_property_value(id, "level"); }
  // The id must resolve, since the filter pointer is used unchecked.
  std::string str(const std::string& id, const char* name) {
    std::string out;
    fm_->get_filter_by_id(id)->property_helper()->get_property(name, out);
    return out;
  }

  std::filesystem::path dir_;
  std::string a_, b_;
};

TEST_F(PropertyListTest, AppliesDefaultsAndDescribesAdjustables) {
  write(R"({"FilterList":[
    {"FilterType":"Tex2DFilter","FilterName":"fa","defaultUniformList":[
      {"PropertyName":"level","PropertyType":"float","PropertyValue":0.75},
      {"PropertyName":"count","PropertyType":"int","PropertyValue":4.9},
      {"PropertyName":"lut","PropertyType":"path","PropertyValue":"lut.png"},
      {"PropertyName":"tint","PropertyType":"vec3","PropertyValue":"0.5,1"},
      {"PropertyName":"level","PropertyType":"matrix","PropertyValue":"1"}],
     "adjustUniformList":[{"PropertyName":"level","PropertyType":"float","PropertyValue":0.5},
                          {"PropertyName":"lut","PropertyType":"path","PropertyValue":"x"}]},
    {"FilterType":"Inv","FilterName":"fb","defaultUniformList":[
      {"PropertyName":"level","PropertyValue":0.3},
      {"PropertyName":"count","PropertyType":"int","PropertyValue":2}]}]})");
  // The defaults are applied to the filters, while the adjustable entries are only described in
  // the returned text: the adjustable level of 0.5 does not replace the default of 0.75.
  const std::string desc = fm_->update_property_by_case_path(dir_.string());
  // The list names level twice. The second entry, of kind "matrix", has no effect on the float set
  // by the first.
  EXPECT_FLOAT_EQ(level(a_), 0.75f);
  EXPECT_EQ(str(a_, "lut"), dir_.string() + "/lut.png");
  int count = 0;
  fm_->get_filter_by_id(a_)->property_helper()->get_property("count", count);
  // A fraction given for an int property is cut off, 4.9 to 4.
  EXPECT_EQ(count, 4);
  ae::Vector3 tint;
  fm_->get_filter_by_id(a_)->property_helper()->get_property("tint", tint);
  EXPECT_FLOAT_EQ(tint.x, 0.5f);
  EXPECT_FLOAT_EQ(tint.y, 1.0f);
  // "0.5,1" has two numbers for three components. The missing one becomes 0 and does not keep the
  // 9 from the set-up.
  EXPECT_FLOAT_EQ(tint.z, 0.0f);
  // A property entry without its kind stops that filter's list only.
  EXPECT_FLOAT_EQ(level(b_), 0.0f);
  fm_->get_filter_by_id(b_)->property_helper()->get_property("count", count);
  EXPECT_EQ(count, 0);

  EXPECT_NE(desc.find("\"UniformList\""), std::string::npos);
  EXPECT_NE(desc.find("\"PropertyValue\":\t0.5"), std::string::npos) << desc;
  // Only one filter object carries adjustables; path kinds carry no value.
  EXPECT_EQ(desc.find("\"UniformList\"", desc.find("\"UniformList\"") + 1), std::string::npos);
  EXPECT_EQ(desc.find("\"x\""), std::string::npos);

  // A trailing "/" on the folder doubles it, as the join is literal.
  fm_->update_property_by_case_path(dir_.string() + "/");
  EXPECT_EQ(str(a_, "lut"), dir_.string() + "//lut.png");
}

TEST_F(PropertyListTest, BadEntriesAndFiles) {
  write(R"({"FilterList":[
    {"FilterType":"Tex2DFilter","FilterName":"fa","defaultUniformList":[
      {"PropertyName":"level","PropertyType":"float","PropertyValue":0.5}]},
    {"FilterType":"Inv","defaultUniformList":[]},
    {"FilterType":"Inv","FilterName":"fb","defaultUniformList":[
      {"PropertyName":"level","PropertyType":"float","PropertyValue":0.5}]}]})");
  // The second entry has no FilterName. Reading stops there with an empty result, but what came
  // before stays applied: the first filter has its 0.5, and the third entry is never reached.
  EXPECT_EQ(fm_->update_property_by_case_path(dir_.string()), "");
  EXPECT_FLOAT_EQ(level(a_), 0.5f);
  EXPECT_FLOAT_EQ(level(b_), 0.0f);

  write(R"({"FilterList":[{"FilterType":"Inv","FilterName":"fb","defaultUniformList":[
      {"PropertyName":"lut","PropertyType":"path","PropertyValue":"abs.png"}]}]})");
  // Given the file itself instead of the case folder, the manager leaves path values as written,
  // so "abs.png" gets no folder in front. A filter without adjustables is still described, just
  // without a UniformList.
  const std::string desc =
      fm_->update_property_by_json_path((dir_ / "property_list.json").string());
  EXPECT_EQ(str(b_, "lut"), "abs.png");
  EXPECT_EQ(desc.find("UniformList"), std::string::npos);
  EXPECT_NE(desc.find("\"FilterName\":\t\"fb\""), std::string::npos) << desc;

  // An empty file, broken JSON, a list at the top level, a FilterList that is no array and a
  // FilterType that is no string each give an empty answer.
  for (const char* text :
       {"", "{", "[1,2]", "{\"FilterList\":5}", "{\"FilterList\":[{\"FilterType\":1}]}"}) {
    write(text);
    EXPECT_EQ(fm_->update_property_by_case_path(dir_.string()), "") << text;
  }
  EXPECT_EQ(fm_->update_property_by_case_path(""), "");
  EXPECT_EQ(fm_->update_property_by_case_path((dir_ / "none").string()), "");
  EXPECT_EQ(FilterManager::get_file_contents(""), "");
  std::ofstream(dir_ / "two.txt") << "a\nb";
  // The contents are put together line by line with a newline after each, so a last line without
  // one gains it.
  EXPECT_EQ(FilterManager::get_file_contents((dir_ / "two.txt").string()), "a\nb\n");
}

// One frame through source -> invert filter -> output texture and a reader.
TEST_F(FilterManagerTest, RendersAFrameThroughTheWiredChain) {
  constexpr int kW = 8, kH = 4;
  Collect reader_out;
  ae::PixelInfo::Attributes attrs(ae::NO_ROTATION, 0, 1, 1.0f, 1.0f);
  auto* info = new ae::PixelInfo(kW, kH, &attrs);
  // The reader asks for the pipeline's output instead of a filter id. There is no output filter
  // yet, so it is counted but gets no frames.
  info->source_id = "target";

  const std::string inv = fragment_filter("Inv", "caseInvert", false);
  ASSERT_FALSE(inv.empty());
  fm_->create_pixel_reader(info, &reader_out);  // no output filter yet: unattached
  EXPECT_EQ(fm_->pixel_reader_count(), 1u);
  EXPECT_FALSE(fm_->connect_filter_to_output("x.y.1"));
  EXPECT_TRUE(fm_->connect_filter_to_camera(inv));
  EXPECT_TRUE(fm_->connect_filter_to_output(inv));
  // Attaches the reader made above, now that there is an output filter. A reader created before
  // the chain is wired needs this step.
  fm_->reconfig_pixel_reader();

  auto ta = ae::TextureObject::_s_default_texture_attributes;
  ae::TextureObject* out = ae::Context::get_instance()->texture_cache()->fetch_object(kW, kH, &ta);
  EXPECT_EQ(fm_->create_output_target(nullptr, ae::NO_ROTATION, ae::FILL_MODE_STRETCH), "");
  const std::string target = fm_->create_output_target(out, ae::NO_ROTATION, ae::FILL_MODE_STRETCH);
  ASSERT_FALSE(target.empty());
  fm_->set_output_target_size_by_addr(target, kW, kH);
  // A snapshot of the output is asked for; views take none, and the frame
  // below still draws.
  ae::OnSnapShotFinishCallback snapshot;
  fm_->get_snap_shot_pic(&snapshot);

  GLuint rgba = 0;
  glGenTextures(1, &rgba);
  glBindTexture(GL_TEXTURE_2D, rgba);
  std::vector<unsigned char> px(kW * kH * 4);
  for (int i = 0; i < kW * kH; ++i) {
    // Red differs from pixel to pixel, up to 31 * 7 = 217, which still fits a byte, so a flipped
    // or shifted picture shows. Green and blue are constant.
    px[4 * i] = static_cast<unsigned char>(i * 7), px[4 * i + 1] = 40, px[4 * i + 2] = 200;
    px[4 * i + 3] = 255;
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL's default minifying filter needs mipmaps, and this texture has none, so it would be
  // incomplete when sampled. NEAREST also keeps neighbouring reds from blending.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);

  fm_->update_source_texture(rgba, kW, kH, ae::NO_ROTATION);
  fm_->render(1234);
  ASSERT_EQ(reader_out.frames, 1);
  EXPECT_EQ(reader_out.stamp, 1234);
  // The loop below indexes 8 * 4 * 4 = 128 bytes, so a wrong size has to stop the test first.
  ASSERT_EQ(reader_out.bytes.size(), static_cast<size_t>(kW * kH * 4));
  for (int i = 0; i < kW * kH; ++i) {
    // Pixel 10 goes in with red 70 and comes out as 185; the tolerance of 2 allows for rounding in
    // the shader.
    EXPECT_NEAR(reader_out.bytes[4 * i], 255 - i * 7, 2) << i;
    EXPECT_NEAR(reader_out.bytes[4 * i + 1], 215, 2);
    EXPECT_NEAR(reader_out.bytes[4 * i + 2], 55, 2);
  }
  // The output texture got the same picture.
  std::vector<unsigned char> shown(kW * kH * 4);
  GLuint fb = 0;
  glGenFramebuffers(1, &fb);
  // The texture is attached to a framebuffer of its own because glReadPixels reads from the bound
  // framebuffer, not from a texture.
  glBindFramebuffer(GL_FRAMEBUFFER, fb);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, out->get_texture(),
                         0);
  glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fb);
  int matches = 0;
  for (int i = 0; i < kW * kH; ++i) matches += std::abs(shown[4 * i + 1] - 215) <= 2;
  EXPECT_EQ(matches, kW * kH);

  // A negative time is replaced by the wall clock.
  fm_->update_source_texture(rgba, kW, kH, ae::NO_ROTATION);
  fm_->render(-1);
  EXPECT_EQ(reader_out.frames, 2);
  // A value this large means milliseconds since the epoch; the same clock in seconds would be
  // about a thousand times smaller.
  EXPECT_GT(reader_out.stamp, 1600000000000LL);

  // The case switch drops the case filter and every connection: nothing draws.
  fm_->reset_pipeline();
  EXPECT_EQ(fm_->filter_count(), 0u);
  EXPECT_EQ(fm_->get_output_filter(), nullptr);
  EXPECT_TRUE(fm_->get_input_source()->get_targets().empty());
  fm_->update_source_texture(rgba, kW, kH, ae::NO_ROTATION);
  fm_->render(5000);
  EXPECT_EQ(reader_out.frames, 2);
  // The reader and the output target survive the case switch. They are merely unconnected, which
  // is why the frame count above stays at 2.
  EXPECT_EQ(fm_->pixel_reader_count(), 1u);
  EXPECT_EQ(fm_->output_target_count(), 1u);

  // A bare pipeline can still show the camera.
  fm_->connect_camera_with_targets();
  // With no filter in between, the source feeds the output target directly. Removing that target
  // below must also take it off the source.
  EXPECT_EQ(fm_->get_input_source()->get_targets().size(), 1u);
  EXPECT_FALSE(fm_->remove_output_target_by_id("12345"));
  EXPECT_TRUE(fm_->remove_output_target_by_id(target));
  EXPECT_TRUE(fm_->get_input_source()->get_targets().empty());

  fm_->reset_filter_manager();
  EXPECT_EQ(fm_->pixel_reader_count(), 0u);
  EXPECT_EQ(fm_->get_input_source(), nullptr);
  fm_->reset_filter_manager();  // a second reset does nothing
  // The texture is released after the target that draws into it is gone, and the reader's info is
  // deleted after the reset has dropped the reader.
  out->release();
  glDeleteTextures(1, &rgba);
  delete info;
}

struct Ready : ae::OnAlgoCacheDataReadyCallback {
  void on_algo_cache_data_ready() override { ++calls; }
  int calls = 0;
};

struct Removed : ae::OnPixelRemovedCallback {
  void on_pixel_removed() override { ++calls; }
  int calls = 0;
};

TEST_F(FilterManagerTest, SourcesReadersAndListeners) {
  Ready ready;
  fm_->set_algo_data_ready_callback(&ready);
  fm_->destroy_input_source();
  fm_->render(-1);  // no source: only the listener
  EXPECT_EQ(ready.calls, 1);
  // The listener is a local and is unset as soon as it has been checked.
  fm_->set_algo_data_ready_callback(nullptr);

  const std::string inv = fragment_filter("Inv", "caseInvert", false);
  // False means that there is no source to connect to yet. The wish is kept, and the next created
  // source gets the filter as its target.
  EXPECT_FALSE(fm_->connect_filter_to_camera(inv));  // recorded for later
  EXPECT_TRUE(fm_->create_input_source(ae::SOURCE_TYPE_CAMERA, ae::NO_ROTATION, 0));
  EXPECT_TRUE(fm_->get_input_source()->has_target(fm_->get_filter_by_id(inv)));
  EXPECT_EQ(fm_->get_filter_id_list().size(), 1u);
  EXPECT_TRUE(fm_->create_input_source(ae::SOURCE_TYPE_TEXTURE, ae::NO_ROTATION, 1));
  // An unknown type does not leave the old source in place: the texture source made above is gone
  // and there is none afterwards.
  EXPECT_FALSE(fm_->create_input_source(static_cast<ae::SourceType>(7), ae::NO_ROTATION, 0));
  EXPECT_EQ(fm_->get_input_source(), nullptr);

  ae::PixelInfo::Attributes rgb(ae::NO_ROTATION, 2, 1, 1.0f, 1.0f);
  // Differs from the attributes above in the second argument alone; with 7 no reader is made.
  ae::PixelInfo::Attributes bad(ae::NO_ROTATION, 7, 1, 1.0f, 1.0f);
  ae::PixelInfo info(8, 4, &rgb);
  info.source_id = inv;
  info.user_value = 9;
  ae::PixelInfo other(8, 4, &bad);
  Collect sink;
  fm_->create_pixel_reader(&other, &sink);
  EXPECT_EQ(fm_->pixel_reader_count(), 0u);
  fm_->create_pixel_reader(&info, &sink);
  ASSERT_EQ(fm_->pixel_reader_count(), 1u);
  // The reader carries the caller's value over from the info it was created with.
  EXPECT_EQ(fm_->pixel_reader_at(0)->user_value, 9);
  EXPECT_TRUE(fm_->get_filter_by_id(inv)->has_target(fm_->pixel_reader_at(0)));
  EXPECT_TRUE(fm_->is_target_pixel_reader(fm_->pixel_reader_at(0), &info));
  EXPECT_FALSE(fm_->is_target_pixel_reader(nullptr, &info));

  Removed removed;
  fm_->release_pixel_read_target_list(&other, &removed);  // no match: callback once
  EXPECT_EQ(removed.calls, 1);
  EXPECT_EQ(fm_->pixel_reader_count(), 1u);
  fm_->release_pixel_read_target_list(&info, &removed);
  // The count still stands at 1 from the call without a match: when a reader does match, the
  // listener is not called before this call returns.
  EXPECT_EQ(removed.calls, 1);
  EXPECT_EQ(fm_->pixel_reader_count(), 0u);
  // Removing the reader also detaches it from the filter it was reading, so the filter keeps no
  // pointer to it.
  EXPECT_TRUE(fm_->get_filter_by_id(inv)->get_targets().empty());
}

}  // namespace
