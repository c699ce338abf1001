/*
 * Serves canned HTTP responses on a loopback port, with one thread that accepts and a further
 * thread for each connection. A connection thread reads the request head, counts the path, copies
 * the stored Response under the mutex and then sends it without the lock, whole or in timed
 * pieces. The mutex guards the two maps and the list of threads; the one condition variable wakes
 * held bodies and timed waits alike. Waits for input are 20 ms polls, so the stop flag is seen
 * soon after the destructor sets it.
 */
#include "test_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace test_http {

Server::Server() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname reads back below.
  address.sin_port = 0;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 16) != 0) {
    throw std::runtime_error("test server: can't listen on 127.0.0.1");
  }
  socklen_t length = sizeof address;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

Server::~Server() {
  {
    // Setting the flag under the mutex keeps a waiter from missing the wake-up between its check
    // and its sleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // The acceptor must end first, since it appends to connections_ while it runs.
  acceptor_.join();
  for (auto& connection : connections_) connection.join();
  ::close(listen_fd_);
}

std::string Server::base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

void Server::answer(const std::string& path, Response response) {
  std::lock_guard lock(mutex_);
  responses_[path] = std::move(response);
}

int Server::requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto found = requests_.find(path);
  return found == requests_.end() ? 0 : found->second;
}

void Server::release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  wake_.notify_all();
}

bool Server::wait_stop(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  // True means the server is stopping, false that the full duration passed.
  return wake_.wait_for(lock, duration, [this] { return stop_.load(); });
}

void Server::accept_loop() {
  while (!stop_) {
    pollfd waiting{listen_fd_, POLLIN, 0};
    if (::poll(&waiting, 1, 20) <= 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

void Server::serve(int fd) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos && !stop_) {
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, 20) <= 0) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  std::string path;
  // "GET /a HTTP/1.1" has its next space at 6, so 6 - 4 = 2 characters give "/a". Other methods
  // leave the path empty and are counted under that key.
  if (request.starts_with("GET ")) path = request.substr(4, request.find(' ', 4) - 4);

  Response response;
  bool known = false;
  {
    std::lock_guard lock(mutex_);
    ++requests_[path];
    const auto found = responses_.find(path);
    if (found != responses_.end()) response = found->second, known = true;
  }
  if (!known) response = Response{404, "not here"};

  const auto send_all = [&](std::string_view bytes) {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL turns a client that has gone into a failed send instead of a SIGPIPE that
      // ends the test.
      const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  };

  if (response.never_answer) {
    wait_stop(std::chrono::minutes(5));
    ::close(fd);
    return;
  }
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " Status\r\nConnection: close\r\n";
  if (response.content_length) head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  head += "\r\n";
  if (send_all(head)) {
    const std::string_view body = response.body;
    const std::size_t piece = response.piece ? response.piece : body.size();
    for (std::size_t at = 0; at < body.size() && !stop_;) {
      if (at == response.hold_after) {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, response.hold_at_most, [this] { return stop_ || released_; });
      }
      std::size_t n = std::min(piece, body.size() - at);
      // Cuts the piece so that a send ends exactly at hold_after: with a body of 10, pieces of 4
      // and a hold at 6, the sends are 4, 2, the pause, then 4.
      if (at < response.hold_after) n = std::min(n, response.hold_after - at);
      if (!send_all(body.substr(at, n))) break;
      at += n;
      sent_ += n;
      if (response.between.count() > 0 && wait_stop(response.between)) break;
    }
  }
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

}  // namespace test_http
