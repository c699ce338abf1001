// Linked into the targets of the client's own readers: the client's loggers write nowhere, as
// the warnings about broken files would drown the fuzzer's output.

#include "client/shell/log_file.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  client::log_file::install({});
  return 0;
}
