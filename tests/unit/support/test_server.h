// The fault-mode HTTP server that ctest starts for the unit tests (servers/fault_server.py).
#pragma once

#include <string>
#include <vector>

// "http://127.0.0.1:<port>" of the running server; fails the test when there is none.
std::wstring TestServerAddress();
// Request targets the server has received since the last ClearServerRequests().
std::vector<std::string> ServerRequests();
void ClearServerRequests();

// The TLS server that ctest starts (servers/tls_server.py): "https://<host>:<port>" of one
// of its listeners, "trusted", "untrusted" or "other-host"; fails the test when there is none.
std::wstring TlsServerAddress(const std::string& listener, const std::wstring& host = L"localhost");
// Requests that reached the TLS server so far, one line each.
std::vector<std::string> TlsServerRequests();
