/*
 * Lets a test run camera code against a fake recorder on the loopback address and see what gets
 * reported. RecordingsRecorder hands its Answer method to HttpPeer, which calls it on the server
 * thread for each request it could read; Answer picks the reply by SOAP operation from lists that
 * stay unchanged after construction. The recorder's Port() is the port a CameraRecord needs to
 * reach it. Notifications gather in one static list, which Take empties.
 */
#pragma once

// Shared pieces of the camera handlers' window tests: camera records, a
// recorder of recordings, and a receiver of the playback notifications.

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "app/records/CameraBasicInfo.h"
#include "tests/video/RecorderPeer.h"
#include "video/CameraPlayback.h"

namespace ostrel::test {

// The strings are copied without a length check, so name must fit in szName together with its
// terminator.
inline CameraBasicInfo CameraRecord(int32_t id, int32_t kind, int32_t type, int port, const char* name = "Gate cam")
{
    CameraBasicInfo camera{};
    camera.nID = id;
    std::strcpy(camera.szName, name);
    std::strcpy(camera.szAddress, "127.0.0.1");
    camera.nPort = port;
    std::strcpy(camera.szUser, "viewer");
    std::strcpy(camera.szPassword, "s3cret-Pw");
    camera.nKind = kind;
    std::strcpy(camera.szModel, "Lobby NVR");
    camera.nType = type;
    return camera;
}

// The notifications of the handlers while an object lives.
class NotificationLog {
public:
    using Entry = std::tuple<int, double, double>;
    // Takes over the global PlaybackNotifyProc, and the destructor sets it to null instead of
    // restoring an earlier handler. Two logs must therefore not overlap: the second clears the
    // first one's entries, and whichever dies first stops the recording for both.
    NotificationLog()
    {
        s_entries.clear();
        PlaybackNotifyProc = [](int code, double a, double b) { s_entries.emplace_back(code, a, b); };
    }
    ~NotificationLog() { PlaybackNotifyProc = nullptr; }
    // Swapping leaves the shared list empty, so a second call returns only what arrived since the
    // first. There is no lock, so call it when no notification can be running.
    std::vector<Entry> Take()
    {
        std::vector<Entry> entries;
        entries.swap(s_entries);
        return entries;
    }

private:
    // Static because the lambda in the constructor captures nothing and so has no object to write
    // to.
    static inline std::vector<Entry> s_entries;
};

// A recording on the recorder: its token, its first block's start and stop
// (seconds since 1970 UTC) and its playback URI.
struct Recording {
    std::string token;
    int32_t start;
    int32_t stop;
    std::string uri;
};

// Formats in UTC whatever the time zone of the machine; 86400 gives 1970-01-02T00:00:00Z.
inline std::string IsoTime(int32_t t)
{
    const time_t value = t;
    tm broken{};
    gmtime_r(&value, &broken);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &broken);
    return text;
}

// The value of the `n`-th ns2:Value of a request body, or empty.
inline std::string FilterValue(const std::string& body, int n)
{
    size_t at = 0;
    for (int i = 0; i <= n; ++i) {
        at = body.find("<ns2:Value>", at);
        if (at == std::string::npos)
            return {};
        // 11 is the length of the opening tag searched for above. Stepping over it puts the
        // position on the value's first character and makes the next round find the following
        // value, so n counts from 0.
        at += 11;
    }
    return body.substr(at, body.find('<', at) - at);
}

// A recorder with sources and recordings; a ListRecordings request whose
// window (stop - start) is narrower than `minWindow` seconds finds nothing.
class RecordingsRecorder : public HttpPeer {
public:
    RecordingsRecorder(std::vector<std::pair<std::string, std::string>> sources, std::vector<Recording> recordings,
                       int minWindow = 0)
        : HttpPeer([this](const HttpRequest& request) { return Answer(request); }),
          m_sources(std::move(sources)), m_recordings(std::move(recordings)), m_minWindow(minWindow)
    {
    }

private:
    // Expects a blank between date and time, unlike the T that IsoTime writes, and reads the text
    // as UTC: 1970-01-01 00:01:00 gives 60.
    static int32_t Seconds(const std::string& text)
    {
        tm broken{};
        strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &broken);
        return static_cast<int32_t>(timegm(&broken));
    }

    // Runs on the server thread and only reads the members. Tokens, names and URIs go into the XML
    // as they stand, so a test must pass them already escaped.
    HttpAnswer Answer(const HttpRequest& request)
    {
        const std::string operation = SoapOperation(request);
        if (operation == "GetCapabilities")
            return SoapAnswer("<ns1:GetCapabilitiesResponse/>");
        if (operation == "ListSources") {
            std::string body = "<ns1:ListSourcesResponse><ns1:RecordingSourceList>";
            for (const auto& [token, name] : m_sources)
                body += "<ns2:RecordingSources token=\"" + token + "\"><ns2:Name>" + name
                        + "</ns2:Name></ns2:RecordingSources>";
            return SoapAnswer(body + "</ns1:RecordingSourceList></ns1:ListSourcesResponse>");
        }
        if (operation == "ListRecordings") {
            std::string body = "<ns1:ListRecordingsResponse><ns1:RecordingInformationList>";
            // Value 0 is the window's start and value 1 its stop. Only the width counts: 10:00:00
            // to 10:30:00 gives 1800, so a minimum of 3600 yields an empty list, while a wide
            // enough window lists every recording whatever its own times are.
            const int window = Seconds(FilterValue(request.body, 1)) - Seconds(FilterValue(request.body, 0));
            if (window >= m_minWindow)
                for (const Recording& r : m_recordings)
                    body += "<ns2:RecordingInformation><ns2:RecordingToken>" + r.token
                            + "</ns2:RecordingToken></ns2:RecordingInformation>";
            return SoapAnswer(body + "</ns1:RecordingInformationList></ns1:ListRecordingsResponse>");
        }
        if (operation == "ListRecordingBlocks") {
            // Here value 0 is the recording token. Recordings sharing a token each add a block,
            // and an unknown token gives an empty list, not a fault.
            const std::string token = FilterValue(request.body, 0);
            std::string body = "<ns1:ListRecordingBlocksResponse><ns1:RecordingBlockInformationList>";
            for (const Recording& r : m_recordings)
                if (r.token == token)
                    body += "<ns2:RecordingBlockInformation><ns2:StartTime>" + IsoTime(r.start)
                            + "</ns2:StartTime><ns2:StopTime>" + IsoTime(r.stop)
                            + "</ns2:StopTime></ns2:RecordingBlockInformation>";
            return SoapAnswer(body + "</ns1:RecordingBlockInformationList></ns1:ListRecordingBlocksResponse>");
        }
        if (operation == "GetPlaybackUri") {
            // 20 is the length of the opening tag, so the token starts right after it and ends
            // before the next tag. The first recording with that token supplies the URI.
            const size_t at = request.body.find("<ns1:RecordingToken>") + 20;
            const std::string token = request.body.substr(at, request.body.find('<', at) - at);
            for (const Recording& r : m_recordings)
                if (r.token == token)
                    return SoapAnswer("<ns1:GetPlaybackUriResponse><ns1:MediaUri><ns2:Uri>" + r.uri
                                      + "</ns2:Uri></ns1:MediaUri></ns1:GetPlaybackUriResponse>");
            return SoapFault("no such recording");
        }
        return SoapFault("unknown operation");
    }

    std::vector<std::pair<std::string, std::string>> m_sources;
    std::vector<Recording> m_recordings;
    int m_minWindow;
};

} // namespace ostrel::test
