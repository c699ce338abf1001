// Linked into every program of a sanitizer build (BRYMORAL_SANITIZE): the leak suppressions that
// scripts/test names, as the programs' own default, so that a plain ctest run (or a program run by
// hand) reports leaks as scripts/test does. LSAN_OPTIONS, when set, still wins.

#ifndef BRYMORAL_LSAN_SUPPRESSIONS
#error "BRYMORAL_LSAN_SUPPRESSIONS names the leak suppressions file"
#endif

extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_options() {
  return "suppressions=\"" BRYMORAL_LSAN_SUPPRESSIONS "\":print_suppressions=0";
}
