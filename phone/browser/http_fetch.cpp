/*
 * Performs one blocking transfer with libcurl and turns its outcome into a bool and a message. Run
 * sets up the handle and passes a Transfer on its stack to the callbacks: OnHeaderLine collects
 * header values, OnBody passes the body on, and OnProgress watches for a cancel. SeeHeaders stands
 * between headers and body, so the caller's onHeaders runs once and before its onData. A callback
 * that stops the transfer leaves a flag in the Transfer, because libcurl's code alone does not
 * tell the cause, and Run and Explain read it afterwards.
 */
#include "phone/browser/http_fetch.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace phone {

namespace {

// Lives only for one Run call. The pointers refer to Run's arguments and handle, which outlast the
// blocking perform.
struct Transfer {
  const FetchLimits* limits;
  const HttpFetch::OnHeaders* onHeaders;
  const HttpFetch::OnData* onData;
  std::atomic<bool>* cancel;
  HttpFetch::Progress* progress;
  CURL* curl;
  FetchResponse response;
  bool headersSeen = false;
  bool stoppedByCaller = false;
  bool tooLarge = false;
  int64_t received = 0;
};

// `name` must be in lower case. The colon has to follow it directly, so a longer header with the
// same beginning does not match.
bool HeaderIs(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
  }
  return true;
}

// `nameLength` leaves out the colon: "Content-Type: text/html\r\n" with 12 gives "text/html".
std::string HeaderValue(std::string_view line, size_t nameLength) {
  std::string_view value = line.substr(nameLength + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) {
    value.remove_suffix(1);
  }
  return std::string(value);
}

size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
  Transfer& t = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  // Each response (a redirect's too) starts with its status line.
  if (line.substr(0, 5) == "HTTP/") {
    // Without this, a file name sent along with a redirect would be taken for the final
    // response's.
    t.response.contentDisposition.clear();
    t.response.contentType.clear();
  } else if (HeaderIs(line, "content-disposition")) {
    t.response.contentDisposition = HeaderValue(line, 19);
  } else if (HeaderIs(line, "content-type")) {
    t.response.contentType = HeaderValue(line, 12);
  }
  // libcurl takes a smaller count than it passed in as an error and ends the transfer.
  return size * count;
}

bool SeeHeaders(Transfer& t) {
  // OnBody calls this for each chunk, but only the first call looks at the headers. A refusal ends
  // the transfer, so a later true cannot override it.
  if (t.headersSeen) return true;
  t.headersSeen = true;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.response.status);
  // Stays -1 when the server gives no Content-Length; OnBody's own count then enforces the limit.
  curl_off_t length = -1;
  curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  t.response.length = length;
  char* url = nullptr;
  curl_easy_getinfo(t.curl, CURLINFO_EFFECTIVE_URL, &url);
  if (url) t.response.url = url;
  t.progress->total = length;
  // Tested before onHeaders, so the caller neither sees an error page nor creates a file for it.
  // The status is already stored for Explain.
  if (t.response.status >= 400) return false;
  if (length > t.limits->maxBytes) {
    t.tooLarge = true;
    return false;
  }
  if (!(*t.onHeaders)(t.response)) {
    t.stoppedByCaller = true;
    return false;
  }
  return true;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  Transfer& t = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (!SeeHeaders(t)) return CURL_WRITEFUNC_ERROR;
  // Counted before the data is handed on, so the sink gets at most maxBytes even when the declared
  // length was missing.
  if (t.received + static_cast<int64_t>(bytes) > t.limits->maxBytes) {
    t.tooLarge = true;
    return CURL_WRITEFUNC_ERROR;
  }
  if (!(*t.onData)(data, bytes)) {
    t.stoppedByCaller = true;
    return CURL_WRITEFUNC_ERROR;
  }
  t.received += static_cast<int64_t>(bytes);
  // An atomic copy that other threads may read while the transfer runs; `received` itself stays on
  // this one.
  t.progress->received = t.received;
  return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  Transfer& t = *static_cast<Transfer*>(user);
  // A non-zero result makes libcurl end with CURLE_ABORTED_BY_CALLBACK, which Explain words as
  // "stopped".
  return t.cancel->load() ? 1 : 0;
}

std::string Explain(CURLcode code, const Transfer& t, const std::string& url) {
  // Comes first because refusing an error status in OnBody reaches here as a mere write error. The
  // status is still 0 when the transfer failed before SeeHeaders ran.
  if (t.response.status >= 400) {
    return "the server answered " + std::to_string(t.response.status) +
           (t.response.status == 404 ? " (not found)" : "");
  }
  if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    // Shifting by 20 turns bytes into MB: the default 16777216 gives 16.
    return "larger than the " + std::to_string(t.limits->maxBytes >> 20) + " MB a download may be";
  }
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "no such server";
    case CURLE_COULDNT_CONNECT:
      return "the server cannot be reached (connection refused)";
    // The connect, stall and total time-outs all end in this code, so they share one message.
    case CURLE_OPERATION_TIMEDOUT:
      return "the server stopped answering";
    case CURLE_TOO_MANY_REDIRECTS:
      return "the server sends the link round in circles";
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      return "the transfer was cut off";
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "only http and https links can be fetched";
    case CURLE_ABORTED_BY_CALLBACK:
      return "stopped";
    case CURLE_PEER_FAILED_VERIFICATION:
      return "the server's certificate is not trusted";
    default:
      break;
  }
  (void)url;
  return curl_easy_strerror(code);
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

}  // namespace

bool HttpFetch::Run(const std::string& url, const FetchLimits& limits, const OnHeaders& onHeaders,
                    const OnData& onData, std::atomic<bool>& cancel, Progress& progress,
                    std::string& error) {
  // A function-local static is initialised once, even with several threads arriving together. A
  // failure is remembered, and later calls fail at once.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) {
    error = "the network is not available";
    return false;
  }
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    error = "the network is not available";
    return false;
  }
  Transfer t{&limits, &onHeaders, &onData, &cancel, &progress, curl.get(), {}};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Only the web's two protocols, for the link and for every redirect.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, limits.maxRedirects);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
  // Together with the next option, this ends a transfer that stays below one byte a second for
  // stallSeconds.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, limits.totalSeconds);
  // Lets libcurl refuse a declared length that is too large; OnBody still counts what really
  // arrives.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  // Run may be on a worker thread, where libcurl must not use signals for its time-outs.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Mozilla/4.0 (compatible; phone browser)");
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeaderLine);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  // The progress callback is off by default; without this line OnProgress would not run and
  // `cancel` would have no effect.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  const CURLcode code = curl_easy_perform(c);
  // OnBody does not run for an empty body, so the status check and onHeaders are made up for here.
  // After a body this returns true at once.
  if (code == CURLE_OK && !SeeHeaders(t)) {
    // An empty body: the headers are all there is.
    error = Explain(code, t, url);
    return false;
  }
  if (code != CURLE_OK) {
    // A message already in `error` is kept when the caller stopped the transfer; other failures
    // are put into words by Explain.
    if (t.stoppedByCaller && error.empty()) error = "stopped";
    if (!t.stoppedByCaller) error = Explain(code, t, url);
    return false;
  }
  return true;
}

}  // namespace phone
