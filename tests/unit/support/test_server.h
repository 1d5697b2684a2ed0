// The fault-mode HTTP server that ctest starts for the unit tests (servers/fault_server.py).
#pragma once

#include <string>
#include <vector>

// "http://127.0.0.1:<port>" of the running server; fails the test when there is none.
std::wstring TestServerAddress();
// Request targets the server has received since the last ClearServerRequests().
std::vector<std::string> ServerRequests();
void ClearServerRequests();
