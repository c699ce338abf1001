// For the programs whose tests open windows.
#include <cstdlib>

// AddressSanitizer's __tls_get_addr hook records each thread's dynamic TLS blocks. For the GL
// driver's TLS it can record bounds that are no addresses at all (LeakSanitizer's thread log
// showed "DTLS 20 at 0x000000001e17-0x001800002f19"), and LeakSanitizer's check at exit crashes
// reading them ("Tracer caught signal 11"). Whether it does depends on the memory layout, so on
// the size of the environment: one build folder failed every run, another never. Without the
// hook the blocks are still found through the threads' own pointers to them. ASAN_OPTIONS still
// takes precedence.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace {

// No shader cache on disk for test windows. Set before main, so before any GL driver is loaded;
// a value already in the environment stays.
[[maybe_unused]] const bool shader_cache_off = ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 0) == 0;

}  // namespace
