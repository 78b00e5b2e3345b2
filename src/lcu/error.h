#pragma once
// The error of every League-client request (and of the outside sources that
// share its codes). Its text starts with a bracketed code the page tells apart.
#include <cstdint>
#include <expected>
#include <string>

#include "net/http_client.h"

namespace vorn::lcu::error {

class LcuError {
 public:
  enum class Kind {
    Disconnected,
    Timeout,
    Transport,
    HttpStatus,
    InvalidResponse,
    Cancelled,
    ExternalSource
  };

  static LcuError disconnected() { return LcuError(Kind::Disconnected, {}, 0); }
  static LcuError timeout(std::string detail) {
    return LcuError(Kind::Timeout, std::move(detail), 0);
  }
  static LcuError transport(std::string detail) {
    return LcuError(Kind::Transport, std::move(detail), 0);
  }
  static LcuError http_status(std::uint16_t code) { return LcuError(Kind::HttpStatus, {}, code); }
  static LcuError invalid_response(std::string detail) {
    return LcuError(Kind::InvalidResponse, std::move(detail), 0);
  }
  static LcuError cancelled() { return LcuError(Kind::Cancelled, {}, 0); }
  static LcuError external_source(std::string detail) {
    return LcuError(Kind::ExternalSource, std::move(detail), 0);
  }
  // Timeout when the client reports a time-out, Cancelled when the program's
  // stop ended the transfer, else Transport.
  static LcuError from_http_error(const net::HttpError& e);

  Kind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }
  std::uint16_t status() const { return status_; }
  // The display text, e.g. "[http_status] LCU HTTP 404".
  std::string text() const;

 private:
  LcuError(Kind kind, std::string detail, std::uint16_t status)
      : kind_(kind), detail_(std::move(detail)), status_(status) {}
  Kind kind_;
  std::string detail_;
  std::uint16_t status_;
};

// The error as a Result's failure: its display text.
inline std::unexpected<std::string> failure(const LcuError& e) {
  return std::unexpected(e.text());
}

}  // namespace vorn::lcu::error
