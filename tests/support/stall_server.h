#pragma once
// A TCP server on 127.0.0.1 that accepts connections and never answers: a
// mirror or client that stalls before its headers. close() (and the
// destructor) drops every connection, so stalled transfers fail at once.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorn::testing {

class StallServer {
 public:
  StallServer();
  ~StallServer();
  StallServer(const StallServer&) = delete;
  StallServer& operator=(const StallServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path) const;
  std::size_t accepted() const { return accepted_.load(); }
  void close();

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<std::size_t> accepted_{0};
  std::mutex mutex_;
  std::vector<int> connections_;
  std::thread thread_;
};

}  // namespace vorn::testing
