#pragma once

// One HTTP GET to a camera, with its login: the status code of the answer,
// or the text of what kept the request from being answered. The login goes
// only into the request's authentication (Basic or Digest, as the camera
// asks); it is never part of an error text.

#include <atomic>
#include <string>

struct CameraHttpRequest {
    std::string host;
    int port = 80;
    std::string path;       // without the leading slash, query included
    std::string user;
    std::string password;
    std::string agent;
    int connectTimeoutSeconds = 10;
    int timeoutSeconds = 20;  // the whole request
    // Set by another thread to end the request at once (null: none).
    const std::atomic<bool>* cancel = nullptr;
};

struct CameraHttpResult {
    bool answered = false;  // false: no HTTP answer; `error` says why
    long status = 0;        // the answer's status code
    std::string error;      // at most kMaxErrorText characters
};

constexpr size_t kMaxCameraErrorText = 1024;

CameraHttpResult CameraHttpGet(const CameraHttpRequest& request);
