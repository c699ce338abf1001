#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "updater/updater.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto job = talveri_updater::parse(args);
  if (!job) {
    std::fwrite(talveri_updater::usage.data(), 1, talveri_updater::usage.size(), stderr);
    return 1;
  }
  // Read before the run: the game's copy of this program is removed at the end, whatever the
  // outcome.
  const auto program = platform::program_path();
  const int code = talveri_updater::run(*job, talveri_updater::System::real());
  if (program) talveri_updater::remove_own_copy(*job, *program);
  return code;
}
