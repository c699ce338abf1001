#pragma once
// An HTTP/1.1 server on 127.0.0.1 for tests: each path answers as it is told, one request per
// connection. It stops and joins its threads when destroyed.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_http {

struct Response {
  int status = 200;
  std::string body;
  bool content_length = true;  // without it the body ends when the connection closes
  bool never_answer = false;   // read the request and send nothing until the server stops
  // Send the body in pieces of `piece` bytes, waiting `between` after each.
  std::size_t piece = 0;
  std::chrono::milliseconds between{0};
  // After `hold_after` bytes, wait until release() is called (at most `hold_at_most`).
  std::size_t hold_after = static_cast<std::size_t>(-1);
  std::chrono::milliseconds hold_at_most{5000};
};

class Server {
 public:
  Server();
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // "http://127.0.0.1:{port}/"
  std::string base() const;
  void answer(const std::string& path, Response response);
  int requests(const std::string& path) const;
  // Lets held bodies go on.
  void release();
  // Whether a held body was released by release() rather than by its time limit.
  bool released() const { return released_; }
  // Bytes of bodies sent so far.
  std::size_t sent() const { return sent_; }

 private:
  void accept_loop();
  void serve(int fd);
  bool wait_stop(std::chrono::milliseconds duration);

  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> released_{false};
  std::atomic<std::size_t> sent_{0};
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, Response> responses_;
  std::map<std::string, int> requests_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace test_http
