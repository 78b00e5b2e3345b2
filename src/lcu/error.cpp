#include "lcu/error.h"

namespace vorn::lcu::error {

LcuError LcuError::from_http_error(const net::HttpError& e) {
  if (e.kind == net::ErrorKind::Cancelled) return cancelled();
  return e.is_timeout() ? timeout(e.message) : transport(e.message);
}

std::string LcuError::text() const {
  switch (kind_) {
    case Kind::Disconnected:
      return "[disconnected] LCU is not connected";
    case Kind::Timeout:
      return "[timeout] LCU request timed out: " + detail_;
    case Kind::Transport:
      return "[transport] LCU request failed: " + detail_;
    case Kind::HttpStatus:
      return "[http_status] LCU HTTP " + std::to_string(status_);
    case Kind::InvalidResponse:
      return "[invalid_response] " + detail_;
    case Kind::Cancelled:
      return "[cancelled] operation cancelled";
    case Kind::ExternalSource:
      return "[external_source] " + detail_;
  }
  return {};
}

}  // namespace vorn::lcu::error
