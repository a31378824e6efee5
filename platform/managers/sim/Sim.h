#pragma once

// Simulated readers. Their registration, configuration and state live in the
// store; what is kept here is the test's hand on them: injected failures and
// delays, and a count of the calls each operation received.

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::sim {

// The next `count` calls of `operation` (a library operation's name) fail with
// `code`; deviceId 0 matches every device.
void FailNext(const std::string& operation, int code, int count = 1, uint32_t deviceId = 0);
// Every call of `operation` waits `ms` milliseconds before answering.
void SetDelay(const std::string& operation, int ms);
// Drops every injected failure and delay and zeroes the call counts.
void Reset();
// How many times `operation` was called since the last Reset.
int CallCount(const std::string& operation);

// Called by the libraries at the start of each simulated operation: counts the
// call, applies an injected delay, and returns the injected failure code or 0.
int Intercept(const char* operation, uint32_t deviceId);

// Puts a simulated reader on the network (registered or only findable).
int AddReader(uint32_t deviceId, uint32_t model, const std::string& name, const std::string& ipAddress,
              bool registered);
// Connection and control state of a simulated reader.
int SetConnected(uint32_t deviceId, bool connected);
int SetControl(uint32_t deviceId, int enable);
// 1 or 0, or a negative code when the reader does not exist.
int GetControl(uint32_t deviceId);

// The users a reader holds, by numeric user ID. Putting a user the reader
// holds already changes nothing; 0 or a negative code.
int PutReaderUser(uint32_t deviceId, uint32_t userId);
// Puts a user on a connected reader (one it holds already stays as it is): 0,
// or a negative code when the reader does not exist or cannot be reached.
int SendReaderUser(uint32_t deviceId, uint32_t userId);
// The reader's users in ascending order; empty for an unknown reader.
std::vector<uint32_t> ReaderUsers(uint32_t deviceId);
// Deletes the listed users from a connected reader (IDs it does not hold are
// skipped): the number deleted, or a negative code when the reader does not
// exist or cannot be reached.
int DeleteReaderUsers(uint32_t deviceId, const uint32_t* userIds, int count);

} // namespace ostrel::sim
