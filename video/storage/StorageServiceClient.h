#pragma once

// Client of a recorder's storage web service (SOAP over plain HTTP): whether
// the recorder answers, its recording sources, the recordings of a source in a
// time window, the first block of a recording and a recording's playback URI.
// Every call makes its own SOAP context, sends one request and tears the
// context down; nothing is shared between calls.

#include <cstdint>
#include <string>
#include <vector>

struct soap;

class CStorageServiceClient {
public:
    CStorageServiceClient();

    void SetConnection(const std::string& host, int port, const std::string& user, const std::string& password);
    std::string GetErrorText() const { return m_strError; }

    // 1 when the recorder answers; 0 with the error text set otherwise.
    int GetCapabilities();
    // The list operations always give 1; a failed call appends nothing and
    // leaves the out arguments as they were.
    int ListSources(std::vector<std::string>& tokens, std::vector<std::string>& names);
    int ListRecordings(const std::string& startText, const std::string& stopText, const std::string& sourceToken,
                       std::vector<std::string>& tokens);
    int ListRecordingBlocks(const std::string& recordingToken, int32_t& start, int32_t& stop);
    int GetPlaybackUri(const std::string& recordingToken, std::string& uri);

    // Seconds a call may wait to connect, and to send or receive. A recorder
    // that does not answer ends the call with an error instead of holding the
    // console.
    void SetTimeouts(int connectSeconds, int ioSeconds);

    // The service's message namespace and the schema namespace of its types;
    // they must match the recorder's service. Process-wide.
    static void SetNamespaces(const std::string& messageNamespace, const std::string& schemaNamespace);
    static std::string MessageNamespace();
    static std::string SchemaNamespace();

    // Called with every new SOAP context before its request goes out, null
    // for none: lets a test driver hand the context a connection of its own.
    using ContextSetup = void (*)(struct soap*);
    static void SetContextSetup(ContextSetup setup);

    // Endpoint texts of the operations, host and port filled in.
    std::string BasicEndpoint() const;
    std::string RecordingEndpoint() const;
    std::string PlaybackEndpoint() const;

    // Recordings and blocks asked for at most per call.
    static constexpr int kTakeSources = 50;
    static constexpr int kTakeRecordings = 50;
    static constexpr int kTakeBlocks = 10;
    static constexpr int kDefaultPort = 50333;
    static constexpr int kDefaultConnectTimeout = 10;
    static constexpr int kDefaultIoTimeout = 20;

private:
    std::string m_strError;
    std::string m_strHost;
    int m_nPort;
    std::string m_strUser;
    std::string m_strPassword;
    int m_nConnectTimeout = kDefaultConnectTimeout;
    int m_nIoTimeout = kDefaultIoTimeout;
};
