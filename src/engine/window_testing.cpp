// For the programs whose tests open windows: no shader cache on disk. With Mesa's cache on,
// LeakSanitizer's check at exit now and then crashes in its thread bookkeeping ("Tracer caught
// signal 11"), most often while other windowed tests run on the same display. Set before main,
// so before any GL driver is loaded; a value already in the environment stays.
#include <cstdlib>

namespace {

[[maybe_unused]] const bool shader_cache_off = ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 0) == 0;

}  // namespace
