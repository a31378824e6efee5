#pragma once

// Hands the storage client one recorder answer, as the bytes a recorder would
// send (status line, headers and body), over a local socket pair instead of
// the network. The first byte picks the operation; the rest is the answer.
// The fuzz target and the client's tests share it.

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <stdsoap2.h>
#include "video/storage/StorageServiceClient.h"

namespace ostrel::test {

enum StorageOperation : uint8_t {
    STORAGE_CAPABILITIES,
    STORAGE_SOURCES,
    STORAGE_RECORDINGS,
    STORAGE_BLOCKS,
    STORAGE_PLAYBACK_URI,
    STORAGE_OPERATIONS
};

struct StorageAnswerResult {
    int capabilities = -1;
    std::vector<std::string> tokens, names, recordings;
    int32_t start = -7, stop = -7;
    std::string uri = "unchanged";
    std::string error;
};

inline int& AnswerSocket()
{
    static int fd = -1;
    return fd;
}

inline StorageAnswerResult RunStorageAnswer(const uint8_t* data, size_t size)
{
    StorageAnswerResult result;
    if (size < 1)
        return result;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return result;
    // The answer waits in the socket; the client's request goes into the other
    // direction and is never read.
    size_t written = 0;
    while (written < size - 1) {
        const ssize_t n = ::write(fds[1], data + 1 + written, size - 1 - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    ::shutdown(fds[1], SHUT_WR);
    AnswerSocket() = fds[0];
    // The answer is handed out once: a second connection (the login asked
    // for by a 401) finds nobody.
    CStorageServiceClient::SetContextSetup([](struct soap* context) {
        context->fopen = [](struct soap* soap, const char*, const char*, int) -> SOAP_SOCKET {
            const int fd = AnswerSocket();
            AnswerSocket() = -1;
            if (fd < 0)
                soap->error = SOAP_TCP_ERROR;
            return fd < 0 ? SOAP_INVALID_SOCKET : fd;
        };
    });

    CStorageServiceClient client;
    client.SetConnection("recorder.invalid", 50333, "viewer", "pw");
    client.SetTimeouts(1, 1);
    switch (data[0] % STORAGE_OPERATIONS) {
    case STORAGE_CAPABILITIES:
        result.capabilities = client.GetCapabilities();
        result.error = client.GetErrorText();
        break;
    case STORAGE_SOURCES: client.ListSources(result.tokens, result.names); break;
    case STORAGE_RECORDINGS: client.ListRecordings("a", "b", "c", result.recordings); break;
    case STORAGE_BLOCKS: client.ListRecordingBlocks("r", result.start, result.stop); break;
    default: client.GetPlaybackUri("r", result.uri); break;
    }
    CStorageServiceClient::SetContextSetup(nullptr);
    if (AnswerSocket() >= 0)
        ::close(AnswerSocket());
    AnswerSocket() = -1;
    ::close(fds[1]);
    return result;
}

} // namespace ostrel::test
