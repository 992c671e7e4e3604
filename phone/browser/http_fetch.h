// One HTTP or HTTPS transfer for the phone's web browser, through libcurl:
// only those two protocols, also across redirects; a bounded number of
// redirects; time-outs for connecting, for a transfer that stalls and for
// the whole; at most `maxBytes` of body. The body goes to the caller's
// sink as it arrives, after the caller has seen the final response's
// headers; either may stop the transfer.
//
// Threads: Run blocks; `cancel` may be set from any thread and stops it
// within a fraction of a second.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace phone {

struct FetchLimits {
  int64_t maxBytes = 16ll << 20;
  long connectSeconds = 10;
  // A transfer slower than a byte a second for this long has stalled.
  long stallSeconds = 15;
  long totalSeconds = 300;
  long maxRedirects = 5;
};

struct FetchResponse {
  long status = 0;
  std::string contentDisposition;
  std::string contentType;
  int64_t length = -1;  // Content-Length, -1 when not given
  std::string url;      // after redirects
};

class HttpFetch {
 public:
  // Sees the headers once, before the first byte of body (or at the end of
  // an empty body); false stops the transfer.
  using OnHeaders = std::function<bool(const FetchResponse&)>;
  // False stops the transfer.
  using OnData = std::function<bool(const char* data, size_t size)>;

  struct Progress {
    std::atomic<int64_t> received{0};
    std::atomic<int64_t> total{-1};
  };

  // True when the whole body arrived with a status below 400. Otherwise
  // `error` says why, in words for the user.
  static bool Run(const std::string& url, const FetchLimits& limits, const OnHeaders& onHeaders,
                  const OnData& onData, std::atomic<bool>& cancel, Progress& progress,
                  std::string& error);
};

}  // namespace phone
