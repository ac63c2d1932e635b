/*
 * Checks the object cache first with a plain counting type and then with real textures and
 * framebuffers, and ends with how contexts run jobs. An object is fetched with a size and
 * attributes, used, and then returned or released with true, which files it as idle in the group
 * for that size and attribute text. A later fetch from the same group takes it out again instead
 * of making a new one, and a purge deletes what is idle. The texture and framebuffer tests share
 * the caches of the process-wide context, which the GLTest fixture purges before and after each
 * test.
 */
#include <gtest/gtest.h>

#include "areffect/render/base/context.h"
#include "areffect/render/base/object_cacher.h"
#include "areffect/render/gl/framebuffer_object.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/texture_object.h"
#include "gl_test_context.h"

namespace {

using ae::TextureObject;

// A cached kind without GL, to watch the cache's own rules.
struct Probe : ae::Cacheable {
  struct Attributes : ae::Cacheable::Attributes {
    int tag = 0;
    std::string _get_hash() const override { return std::to_string(tag); }
  };
  // Shared by all probes, so a test sets both counters to zero first. A fetch served from the
  // cache leaves made unchanged.
  static inline int made = 0;
  static inline int destroyed = 0;
  // The cache calls this when a group has nothing idle. The cast requires attributes of this
  // struct's own type, and the tag is copied so that the probe does not depend on the caller's
  // object.
  static Probe* create(int w, int h, ae::Cacheable::Attributes* a) {
    auto* p = new Probe;
    p->width = w;
    p->height = h;
    p->attrs.tag = static_cast<Attributes*>(a)->tag;
    ++made;
    return p;
  }
  ~Probe() override { ++destroyed; }
  // Asked when the object is returned; on false the cache destroys it instead of filing it.
  bool need_be_cached() override { return cache_me; }
  const ae::Cacheable::Attributes* get_attributes() const override { return &attrs; }
  Attributes attrs;
  bool cache_me = true;
};

TEST(ObjectCacherTest, GroupsAreLastInFirstOut) {
  Probe::made = Probe::destroyed = 0;
  ae::ObjectCacher<Probe, ae::Cacheable::Attributes> cache;
  Probe::Attributes a;
  Probe* first = cache.fetch_object(4, 2, &a);
  EXPECT_EQ(first->get_reference_count(), 1);
  Probe* second = cache.fetch_object(4, 2, &a);
  EXPECT_EQ(Probe::made, 2);
  // The count is now 3, yet return_object files the object whatever its count; the fetch below has
  // to bring it back to 1.
  first->retain();
  first->retain();
  EXPECT_TRUE(cache.return_object(first));
  EXPECT_TRUE(cache.return_object(second));
  // second was returned last, so it comes out before first.
  EXPECT_EQ(cache.fetch_object(4, 2, &a), second);
  Probe* again = cache.fetch_object(4, 2, &a);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->get_reference_count(), 1);  // reset on the way out
  EXPECT_EQ(Probe::made, 2);
  // Another size or another attribute text is another group.
  Probe::Attributes b;
  b.tag = 1;
  // first is now idle under 4 x 2 with tag 0. The next two fetches differ in tag or in size, so
  // both make new probes and made goes from 2 to 4.
  cache.return_object(first);
  Probe* other = cache.fetch_object(4, 2, &b);
  EXPECT_NE(other, first);
  Probe* other_size = cache.fetch_object(2, 4, &a);
  EXPECT_NE(other_size, first);
  EXPECT_EQ(Probe::made, 4);

  EXPECT_FALSE(cache.return_object(nullptr));
  other->cache_me = false;
  // The refusal deletes the probe, so other must not be used after this line.
  EXPECT_FALSE(cache.return_object(other));
  EXPECT_EQ(Probe::destroyed, 1);
  // The idle one is first; second and other_size are still held by the test, so the purge destroys
  // one probe.
  EXPECT_EQ(cache.idle_count(), 1u);
  EXPECT_TRUE(cache.purge_cache());
  EXPECT_EQ(Probe::destroyed, 2);
  EXPECT_EQ(cache.idle_count(), 0u);
  // In use during the purge: untouched, and filed in the emptied cache.
  EXPECT_TRUE(cache.return_object(second));
  EXPECT_EQ(cache.fetch_object(4, 2, &a), second);
  // Fetched objects belong to the caller, so the test deletes the two it still holds.
  delete second;
  delete other_size;
}

class ContextCacheTest : public GLTest {};

TEST_F(ContextCacheTest, TexturesComeBackByGroupAndWrapModesNeverMix) {
  ae::Context* ctx = ae::Context::get_instance();
  auto& texture_cache = *ctx->texture_cache();
  auto* defaults = const_cast<TextureObject::Attributes*>(&TextureObject::_s_default_texture_attributes);
  TextureObject* t = texture_cache.fetch_object(640, 480, defaults);
  const uint32_t name = t->get_texture();
  t->release(true);
  EXPECT_EQ(texture_cache.idle_count(), 1u);
  TextureObject::Attributes repeat = TextureObject::_s_default_texture_attributes;
  // The wrap modes are part of the attribute text, so this fetch cannot be served with the clamped
  // texture that is idle at the same size.
  repeat.wrap_s = repeat.wrap_t = GL_REPEAT;
  TextureObject* r = texture_cache.fetch_object(640, 480, &repeat);
  EXPECT_NE(r, t);
  r->get_texture();  // only a texture with its own GL name is cached
  TextureObject* back = texture_cache.fetch_object(640, 480, defaults);
  EXPECT_EQ(back, t);
  EXPECT_EQ(back->get_texture(), name);  // no new GL object after warm-up
  EXPECT_EQ(TextureObject::_s_default_texture_attributes._get_hash(),
            "9729:9729:33071:33071:6408:6408:5121:3553");
  back->release(true);
  r->release(true);
  EXPECT_EQ(texture_cache.idle_count(), 2u);
  ctx->purge();
  EXPECT_EQ(texture_cache.idle_count(), 0u);
  EXPECT_EQ(glIsTexture(name), GL_FALSE);
}

TEST_F(ContextCacheTest, FramebuffersShareOneSizelessGroup) {
  auto& cache = *ae::Context::get_instance()->framebuffer_cache();
  auto* defaults = const_cast<ae::FramebufferObject::Attributes*>(
      &ae::FramebufferObject::_s_default_framebuffer_attributes);
  // The size is 0 x 0 for every framebuffer here, so the attributes alone pick the group.
  ae::FramebufferObject* fb = cache.fetch_object(0, 0, defaults);
  // The count is 2, so the first release(true) only lowers it and the second one files the object.
  fb->retain();
  fb->release(true);  // still held once
  EXPECT_EQ(cache.idle_count(), 0u);
  fb->release(true);
  EXPECT_EQ(cache.idle_count(), 1u);
  EXPECT_EQ(cache.fetch_object(0, 0, defaults), fb);
  fb->release(false);  // plain release: deleted, not filed
  EXPECT_EQ(cache.idle_count(), 0u);
}

TEST(ContextTest, JobsRunInlineAndTheDispatcherSkipsAMissingSharedContext) {
  ae::ContextDispatcher* d = ae::ContextDispatcher::get_instance();
  ASSERT_NE(d->shared_context(), nullptr);
  EXPECT_NE(d->shared_context(), d->main_context());
  EXPECT_NE(d->shared_context()->texture_cache(), d->main_context()->texture_cache());
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id ran_on;
  // The job has finished, on the calling thread, by the time run_sync returns, so ran_on can be
  // read without a lock.
  d->run_sync([&] { ran_on = std::this_thread::get_id(); }, ae::CONTEXT_SHARED);
  EXPECT_TRUE(ran_on == caller);
  int done = 0;
  // The first function is the job and the second its completion callback; both have run before
  // run_async returns.
  d->run_async([] {}, [&] { ++done; }, 7, false);  // unknown type: the main context
  EXPECT_EQ(done, 1);
  ae::ContextDispatcher::flush_instance();
  // An empty std::function throws when it is called, and the exception reaches the caller of
  // run_sync.
  EXPECT_THROW(ae::Context::get_instance()->run_sync(std::function<void()>()),
               std::bad_function_call);

  ae::Context lone;  // no caches, no shared context behind it
  int ran = 0;
  lone.run_async([&] { ++ran; });
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(lone.texture_cache(), nullptr);
  lone.purge();  // absent caches are skipped
}

}  // namespace
