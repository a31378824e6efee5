#pragma once

// Client of a recorder's storage web service (SOAP over plain HTTP): whether
// the recorder answers, its recording sources, the recordings of a source in a
// time window, the first block of a recording and a recording's playback URI.
// Every call makes its own SOAP context, sends one request and tears the
// context down; nothing is shared between calls.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct soap;

// Lets another thread (the UI's Cancel) end the calls of a client: a call in
// progress stops at once, later calls fail at once. Shared between the
// client and whoever may cancel it.
class CStorageCallCancel {
public:
    void Cancel();
    bool IsCancelled() const;

    // For the client's calls: the connection of the call in progress (-1
    // for none); a connection opened after Cancel is closed down at once.
    void Opened(int socket);
    void Closing(int socket);

private:
    mutable std::mutex m_lock;
    bool m_bCancelled = false;
    int m_nSocket = -1;
};

class CStorageServiceClient {
public:
    CStorageServiceClient();

    void SetConnection(const std::string& host, int port, const std::string& user, const std::string& password);
    std::string GetErrorText() const { return m_strError; }
    // Whether the last call failed (its text is then the error text).
    bool LastCallFailed() const { return m_bFailed; }

    // 1 when the recorder answers; 0 with the error text set otherwise.
    int GetCapabilities();
    // The list operations always give 1; a failed call appends nothing,
    // leaves the out arguments as they were and sets the error text. The
    // source list is cut at the kTakeSources asked for; a playback URI
    // longer than kMaxUriBytes is refused.
    int ListSources(std::vector<std::string>& tokens, std::vector<std::string>& names);
    int ListRecordings(const std::string& startText, const std::string& stopText, const std::string& sourceToken,
                       std::vector<std::string>& tokens);
    int ListRecordingBlocks(const std::string& recordingToken, int32_t& start, int32_t& stop);
    int GetPlaybackUri(const std::string& recordingToken, std::string& uri);

    // Seconds a call may wait to connect, and for the whole exchange of its
    // request and answer. A recorder that does not answer, or answers a byte
    // at a time, ends the call with an error instead of holding the console.
    void SetTimeouts(int connectSeconds, int ioSeconds);
    // The calls from now on end at once when `cancel` is cancelled.
    void SetCancel(std::shared_ptr<CStorageCallCancel> cancel) { m_pCancel = std::move(cancel); }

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
    // What an answer may hold: its size, and the length of a playback URI.
    static constexpr uint64_t kMaxAnswerBytes = 4 * 1024 * 1024;
    static constexpr size_t kMaxUriBytes = 2048;

private:
    // Runs one exchange (build, send, read; results copied out only on
    // success) in a context of its own. The login goes along only once the
    // recorder asked for it with a 401: then the exchange is sent again with
    // it, and so are the later calls of this client. False with the error
    // text set when the call failed.
    template <typename Exchange>
    bool Call(Exchange exchange);

    std::string m_strError;
    std::string m_strHost;
    int m_nPort;
    std::string m_strUser;
    std::string m_strPassword;
    int m_nConnectTimeout = kDefaultConnectTimeout;
    int m_nIoTimeout = kDefaultIoTimeout;
    bool m_bChallenged = false;  // the recorder asked for the login
    bool m_bFailed = false;
    std::shared_ptr<CStorageCallCancel> m_pCancel;
};
