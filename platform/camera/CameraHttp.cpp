/*
 * Performs one blocking HTTP GET with libcurl on a handle made and released within the call, so no
 * connection or login carries over to the next request. The body of the answer is dropped and only
 * the status code is kept; a failed transfer gives a text instead. While the transfer runs,
 * libcurl calls back to hand over the body and to ask whether the caller's cancel flag is set.
 */
#include "platform/camera/CameraHttp.h"

#include <curl/curl.h>

#include <mutex>

namespace {

size_t DiscardBody(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// Ends the transfer when the request was cancelled.
int CheckCancel(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero return makes curl_easy_perform end with CURLE_ABORTED_BY_CALLBACK, which the
    // caller sees as "Cancelled".
    return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A host text that is an IPv6 address goes in brackets inside the URL.
std::string UrlHost(const std::string& host)
{
    if (host.find(':') != std::string::npos && host.front() != '[')
        return "[" + host + "]";
    return host;
}

} // namespace

CameraHttpResult CameraHttpGet(const CameraHttpRequest& request)
{
    GlobalInit();
    CameraHttpResult result;
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = "Out of memory";
        return result;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const std::string url = "http://" + UrlHost(request.host) + ":" + std::to_string(request.port) + "/" + request.path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only HTTP: an answer cannot send the request on to another scheme.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.agent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connectTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(request.timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Without a write callback libcurl would print the body to standard output.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardBody);
    if (request.cancel) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckCancel);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.cancel));
        // libcurl calls the progress function only when progress is switched on.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    if (!request.user.empty() || !request.password.empty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
        curl_easy_setopt(curl, CURLOPT_USERNAME, request.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, request.password.c_str());
    }
    const CURLcode code = curl_easy_perform(curl);
    // CURLE_OK means that an answer came, not that it was a good one: a 401 or 404 also ends here,
    // so callers must look at the status.
    if (code == CURLE_OK) {
        result.answered = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        result.error = "Cancelled";
    } else {
        result.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
        if (result.error.size() > kMaxCameraErrorText)
            result.error.resize(kMaxCameraErrorText);
    }
    curl_easy_cleanup(curl);
    return result;
}
