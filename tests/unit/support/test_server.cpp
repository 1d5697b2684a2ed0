/*
 * Talks to the helper servers that ctest starts, finding them through directories named by
 * environment variables. The HTTP server's port is read from a file, and its request log is
 * fetched and cleared with libcurl requests to its special paths. The TLS server's listener ports
 * and access log are read straight from files. Problems are reported with ADD_FAILURE, so the test
 * is marked failed but keeps running.
 */
#include "unit/support/test_server.h"

#include <gtest/gtest.h>

#define CURL_DISABLE_DEPRECATION
#include <curl/curl.h>

#include <cstdlib>
#include <fstream>

namespace {

std::string Port() {
  const char* dir = std::getenv("TALVEX_TEST_SERVER_DIR");
  if (dir == nullptr) {
    ADD_FAILURE() << "TALVEX_TEST_SERVER_DIR is not set: run the tests through ctest";
    // Returns "1" after recording the failure, so that callers still get a port text and can go
    // on.
    return "1";
  }
  std::ifstream in(std::string(dir) + "/port");
  std::string port;
  in >> port;
  // An empty or unreadable port file leaves the text empty, and that is reported as a failure too.
  if (port.empty()) ADD_FAILURE() << "the test server wrote no port into " << dir;
  return port;
}

// libcurl's write callback, which appends each chunk to the string passed as CURLOPT_WRITEDATA.
// Returning the full size tells libcurl that every byte was taken.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

std::string Get(const std::string& path) {
  std::string body;
  CURL* curl = curl_easy_init();
  const std::string url = "http://127.0.0.1:" + Port() + path;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  // A failed transfer is reported with its URL, and whatever body arrived is still returned.
  EXPECT_EQ(curl_easy_perform(curl), CURLE_OK) << url;
  curl_easy_cleanup(curl);
  return body;
}

}  // namespace

std::wstring TestServerAddress() {
  const std::string port = Port();
  return L"http://127.0.0.1:" + std::wstring(port.begin(), port.end());
}

// Each quoted run in the body becomes one request, and brackets and commas outside quotes are
// skipped. For example, ["/a","/b"] gives "/a" and "/b". An unmatched last quote ends the scan.
std::vector<std::string> ServerRequests() {
  // A JSON list of strings without escapes: the texts between quotes.
  const std::string body = Get("/_requests");
  std::vector<std::string> requests;
  std::size_t open = body.find('"');
  while (open != std::string::npos) {
    const std::size_t close = body.find('"', open + 1);
    if (close == std::string::npos) break;
    requests.push_back(body.substr(open + 1, close - open - 1));
    open = body.find('"', close + 1);
  }
  return requests;
}

void ClearServerRequests() { Get("/_clear"); }

namespace {

std::string TlsServerDir() {
  const char* dir = std::getenv("TALVEX_TEST_TLS_DIR");
  if (dir == nullptr) ADD_FAILURE() << "TALVEX_TEST_TLS_DIR is not set: run the tests through ctest";
  return dir == nullptr ? std::string() : dir;
}

}  // namespace

std::wstring TlsServerAddress(const std::string& listener, const std::wstring& host) {
  std::ifstream in(TlsServerDir() + "/ports");
  std::string name, port;
  while (in >> name >> port && name != listener) port.clear();
  if (port.empty()) {
    ADD_FAILURE() << "the TLS server has no listener " << listener;
    port = "1";
  }
  return L"https://" + host + L":" + std::wstring(port.begin(), port.end());
}

// Reads the access log file whole each time, so it holds every request since the server started.
std::vector<std::string> TlsServerRequests() {
  std::ifstream in(TlsServerDir() + "/access.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
