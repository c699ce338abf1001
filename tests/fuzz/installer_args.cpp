// The installer's command line, the arguments after the program name cut at zero bytes: a job
// comes out only for the ten arguments in their fixed order with a usable process id, and a
// job's own command line parses back to the same job.

#include <limits>

#include "fuzz.hpp"
#include "updater/updater.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  if (size > 0) {
    for (auto part : fuzz::split(fuzz::text({data, size}), '\0')) args.emplace_back(part);
  }
  auto job = talveri_updater::parse(args);
  if (!job) return 0;
  FUZZ_CHECK(args.size() == 10);
  FUZZ_CHECK(args[0] == "--wait" && args[2] == "--package" && args[4] == "--into" &&
             args[6] == "--start" && args[8] == "--log");
  FUZZ_CHECK(job->pid > 0 && job->pid <= static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max()));
  FUZZ_CHECK(job->package == args[3] && job->into == args[5] && job->start == args[7] && job->log == args[9]);

  const std::vector<std::string> own{"--wait", std::to_string(job->pid), "--package", job->package.string(),
                                     "--into", job->into.string(), "--start", job->start.string(),
                                     "--log", job->log.string()};
  FUZZ_CHECK(talveri_updater::parse(own) == job);
  return 0;
}
