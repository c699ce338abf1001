#pragma once
// Levelled log lines to the terminal and to `client.log` in the settings folder, and the panic
// record: an uncaught exception, a call of std::terminate or a fatal signal is logged with the
// thread, the place, the message and a backtrace before the previous handler runs.

#include <memory>
#include <string_view>
#include <vector>

namespace spdlog {
class logger;
namespace sinks {
class sink;
}
}  // namespace spdlog

namespace client::log_file {

using SinkPtr = std::shared_ptr<spdlog::sinks::sink>;

// The file output of this run: moves last run's `client.log` to `client.previous.log` and opens
// a fresh `client.log`. None without a settings folder or when the folder or file can't be made.
SinkPtr layer();

// Sets up logging for the process: the terminal, and the file of `layer` when there is one.
void start();

// Sends every logger's lines, level info and above, to these outputs.
void install(std::vector<SinkPtr> sinks);

// The logger whose lines name `target`, the module path of the code that logs.
spdlog::logger& logger(std::string_view target);

// Installs the panic record in front of the terminate handler and the fatal-signal handlers
// in force now.
void record_panics();

}  // namespace client::log_file
