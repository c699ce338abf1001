#include <cstdio>
#include <string>
#include <vector>

#include "updater/updater.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto job = talveri_updater::parse(args);
  if (!job) {
    std::fwrite(talveri_updater::usage.data(), 1, talveri_updater::usage.size(), stderr);
    return 1;
  }
  return talveri_updater::run(*job, talveri_updater::System::real());
}
