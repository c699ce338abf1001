// For the programs whose tests open windows.
#include <cstdlib>

// AddressSanitizer records each thread's dynamic TLS blocks from its __tls_get_addr hook. For a
// block it cannot place (not from its own heap, not in static TLS) it reads a header that older
// C libraries put before the block; the GL driver's TLS, loaded with the driver, has no such
// header, so the record takes whatever lies there, and LeakSanitizer's check at exit follows it
// and crashes ("Tracer caught signal 11") - whether it does depends on the memory layout, so on
// the environment's size. Without the hook the blocks are still found through the threads' own
// pointers to them. Variables in ASAN_OPTIONS still take precedence.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace {

// No shader cache on disk for test windows. Set before main, so before any GL driver is loaded;
// a value already in the environment stays.
[[maybe_unused]] const bool shader_cache_off = ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 0) == 0;

}  // namespace
