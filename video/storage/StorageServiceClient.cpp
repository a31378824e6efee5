/*
 * Talks to the recorder's storage service, one SOAP context for each attempt at a request. The
 * public methods build their request inside a lambda and pass it to Call, which creates a
 * SoapCall, runs the lambda and tries once more with the login when the recorder asks for it.
 * Results are copied out before the SoapCall is destroyed, since everything gSOAP allocated goes
 * with it. A CStorageCallCancel may be set from another thread; it stops requests not yet sent and
 * shuts down the open socket. Failures are kept in m_bFailed and m_strError.
 */
#include "video/storage/StorageServiceClient.h"

#include <sys/socket.h>

#include <cstdio>
#include <mutex>

#include "StorageH.h"

// The gSOAP runtime looks for this table by name; every call of the client
// replaces it with a table of the configured namespaces.
SOAP_NMAC struct Namespace namespaces[] = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope", nullptr},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding", nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

namespace {

// Guards the two namespace strings, which are shared by all clients and may be replaced while
// another thread prepares a request.
std::mutex g_namespaceLock;
CStorageServiceClient::ContextSetup g_contextSetup = nullptr;
std::string g_messageNamespace = "urn:ostrel:recorder/webservice/storage";
std::string g_schemaNamespace = "urn:ostrel:recorder/webservice/storage/schema";

// `format` must take the host as %s and then the port as %d. Text beyond 511 characters is cut
// off.
std::string FormatEndpoint(const char* format, const std::string& host, int port)
{
    char text[512];
    std::snprintf(text, sizeof text, format, host.c_str(), port);
    return text;
}

// One SOAP context for one request: configured on creation, everything it
// allocated (the request's filter objects included) released on destruction.
// The login goes along only when `withLogin` says so.
class SoapCall {
public:
    // `cancel` may be null; gSOAP's own connect and close functions then stay in place. User and
    // password are copied because the context keeps only pointers to them.
    SoapCall(const std::string& user, const std::string& password, bool withLogin, int connectTimeout,
             int transferTimeout, std::shared_ptr<CStorageCallCancel> cancel)
        : m_user(user), m_password(password), m_cancel(std::move(cancel))
    {
        {
            // Copied under the lock: a later SetNamespaces must not change the strings that
            // m_table points into while the request runs.
            std::lock_guard<std::mutex> lock(g_namespaceLock);
            m_message = g_messageNamespace;
            m_schema = g_schemaNamespace;
        }
        // The four standard rows, without the terminator. gSOAP expects SOAP-ENV and SOAP-ENC as
        // the first two, so the order must stay.
        for (int i = 0; i < 4; ++i)
            m_table[i] = namespaces[i];
        m_table[4] = {"ns2", m_schema.c_str(), nullptr, nullptr};
        m_table[5] = {"ns1", m_message.c_str(), nullptr, nullptr};
        m_table[6] = {nullptr, nullptr, nullptr, nullptr};

        m_soap = soap_new();
        // The context refers to the table instead of copying it, so m_table has to live until
        // soap_free.
        soap_set_namespaces(m_soap, m_table);
        if (withLogin) {
            m_soap->userid = m_user.c_str();
            m_soap->passwd = m_password.c_str();
        }
        m_soap->connect_timeout = connectTimeout;
        // A stalled send or receive, and the whole exchange, end in time.
        m_soap->send_timeout = transferTimeout;
        m_soap->recv_timeout = transferTimeout;
        m_soap->transfer_timeout = transferTimeout;
        // An answer that would fill the memory is refused while it comes.
        m_soap->recv_maxlength = CStorageServiceClient::kMaxAnswerBytes;
        // Writing to a socket that Cancel or the recorder has shut would otherwise raise SIGPIPE,
        // which ends the process by default.
        m_soap->socket_flags = MSG_NOSIGNAL;
        if (m_cancel) {
            // The hooks are plain functions without an object, so they find this call through
            // `user`. The original functions are saved first, as the hooks still do the real work
            // through them.
            m_soap->user = this;
            m_open = m_soap->fopen;
            m_close = m_soap->fclosesocket;
            m_soap->fopen = &SoapCall::Open;
            m_soap->fclosesocket = &SoapCall::CloseSocket;
        }
        // Runs last, so the setup sees the finished context and may override any setting made
        // above.
        if (g_contextSetup)
            g_contextSetup(m_soap);
    }
    ~SoapCall()
    {
        // gSOAP's order of release: the C++ objects first, then the remaining data, then the
        // context that tracks them both.
        soap_destroy(m_soap);
        soap_end(m_soap);
        soap_free(m_soap);
    }
    // A copy would release the same context twice, and its table would point into the other
    // object's strings.
    SoapCall(const SoapCall&) = delete;
    SoapCall& operator=(const SoapCall&) = delete;

    soap* operator->() const { return m_soap; }
    soap* get() const { return m_soap; }
    // With the default namespace, ListSources becomes
    // "urn:ostrel:recorder/webservice/storage/ListSources".
    std::string Action(const char* operation) const { return m_message + "/" + operation; }

    // Sends `request` to `endpoint` as the action `operation` through the
    // generated call `invoke`; true when the answer came back as one.
    template <typename Invoke, typename Request, typename Response>
    bool Send(Invoke invoke, const std::string& endpoint, const char* operation, Request& request,
              Response& response) const
    {
        // Nothing is sent after a cancel. The context has no error then, so Challenged is false
        // and ErrorText answers "Cancelled".
        if (Cancelled())
            return false;
        const std::string action = Action(operation);
        return invoke(m_soap, endpoint.c_str(), action.c_str(), &request, &response) == SOAP_OK;
    }

    bool Cancelled() const { return m_cancel && m_cancel->IsCancelled(); }
    // The recorder asked for the login.
    bool Challenged() const { return m_soap->error == 401; }

    std::string ErrorText() const
    {
        // Asked first because a cancel shuts the socket, and the context would otherwise report
        // that as a network error.
        if (Cancelled())
            return "Cancelled";
        // Checked before the general texts so that the user reads the limit instead of gSOAP's own
        // wording.
        if (m_soap->recv_maxlength && m_soap->count > m_soap->recv_maxlength)
            return "The recorder's answer is larger than "
                   + std::to_string(CStorageServiceClient::kMaxAnswerBytes / (1024 * 1024)) + " MB";
        // A failure may come without a fault string; soap_sprint_fault then describes the error
        // code.
        const char* text = soap_fault_string(m_soap);
        if (text && *text)
            return text;
        char buffer[1024];
        soap_sprint_fault(m_soap, buffer, sizeof buffer);
        return buffer;
    }

    // The object belongs to the context: callers must neither delete it nor use it after the
    // SoapCall is gone.
    ns2__FilterFunction* Function(ns2__FilterOperand operand, const std::string& value) const
    {
        ns2__FilterFunction* function = soap_new_ns2__FilterFunction(m_soap);
        function->Operand = operand;
        function->Operator = ns2__FilterOperator__Equals;
        function->Value = value;
        return function;
    }

private:
    // The connection is made as gSOAP makes it, then handed to the cancel.
    static SOAP_SOCKET Open(struct soap* context, const char* endpoint, const char* host, int port)
    {
        // Installed only when there is a cancel, so m_cancel needs no null check here or in
        // CloseSocket.
        auto* call = static_cast<SoapCall*>(context->user);
        // A cancel may have come after the check in Send; this avoids connecting in vain.
        if (call->Cancelled()) {
            soap_set_receiver_error(context, "Cancelled", nullptr, SOAP_TCP_ERROR);
            return SOAP_INVALID_SOCKET;
        }
        // While this connects, the cancel knows no socket to shut. A cancel in that time takes
        // effect in Opened, or the connect timeout ends the wait.
        const SOAP_SOCKET socket = call->m_open(context, endpoint, host, port);
        if (soap_valid_socket(socket))
            call->m_cancel->Opened(socket);
        return socket;
    }
    static int CloseSocket(struct soap* context, SOAP_SOCKET socket)
    {
        auto* call = static_cast<SoapCall*>(context->user);
        call->m_cancel->Closing(socket);
        return call->m_close(context, socket);
    }

    soap* m_soap = nullptr;
    std::string m_user;
    std::string m_password;
    std::string m_message;
    std::string m_schema;
    // Four standard rows, ns2, ns1 and the terminator.
    Namespace m_table[7] = {};
    std::shared_ptr<CStorageCallCancel> m_cancel;
    SOAP_SOCKET (*m_open)(struct soap*, const char*, const char*, int) = nullptr;
    int (*m_close)(struct soap*, SOAP_SOCKET) = nullptr;
};

} // namespace

// Meant to be called while another thread waits in a request. The socket is shut down, not closed:
// that wakes the waiting send or receive, while the descriptor stays gSOAP's to close.
void CStorageCallCancel::Cancel()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bCancelled = true;
    if (m_nSocket >= 0)
        ::shutdown(m_nSocket, SHUT_RDWR);
}

bool CStorageCallCancel::IsCancelled() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bCancelled;
}

// Socket and flag change under the same lock, so no cancel slips between them: either Cancel finds
// the socket, or this finds the flag and shuts the socket itself.
void CStorageCallCancel::Opened(int socket)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_nSocket = socket;
    if (m_bCancelled)
        ::shutdown(socket, SHUT_RDWR);
}

void CStorageCallCancel::Closing(int socket)
{
    // Forgotten before the descriptor is closed and its number can come back.
    std::lock_guard<std::mutex> lock(m_lock);
    // Another socket of the context may be closed too; only the tracked one is forgotten.
    if (m_nSocket == socket)
        m_nSocket = -1;
}

CStorageServiceClient::CStorageServiceClient()
    : m_strHost("127.0.0.1"), m_nPort(kDefaultPort), m_strUser("root")
{
    // No built-in password: the recorder's own comes with SetConnection.
}

void CStorageServiceClient::SetConnection(const std::string& host, int port, const std::string& user,
                                          const std::string& password)
{
    m_strHost = host;
    m_nPort = port;
    m_strUser = user;
    m_strPassword = password;
}

// `ioSeconds` limits each send and receive and also the exchange as a whole, so a large answer
// must arrive within it.
void CStorageServiceClient::SetTimeouts(int connectSeconds, int ioSeconds)
{
    m_nConnectTimeout = connectSeconds;
    m_nIoTimeout = ioSeconds;
}

// Takes effect with the next SoapCall of any client; a running one keeps its own copies.
void CStorageServiceClient::SetNamespaces(const std::string& messageNamespace, const std::string& schemaNamespace)
{
    std::lock_guard<std::mutex> lock(g_namespaceLock);
    g_messageNamespace = messageNamespace;
    g_schemaNamespace = schemaNamespace;
}

// One hook for all clients, called for every new context; null turns it off.
void CStorageServiceClient::SetContextSetup(ContextSetup setup)
{
    g_contextSetup = setup;
}

std::string CStorageServiceClient::MessageNamespace()
{
    std::lock_guard<std::mutex> lock(g_namespaceLock);
    return g_messageNamespace;
}

std::string CStorageServiceClient::SchemaNamespace()
{
    std::lock_guard<std::mutex> lock(g_namespaceLock);
    return g_schemaNamespace;
}

std::string CStorageServiceClient::BasicEndpoint() const
{
    return FormatEndpoint("http://%s:%d/webservice/storage/StorageBasic ", m_strHost, m_nPort);
}

// Differs from BasicEndpoint only in the capital S of "Storage", which matters to a server that
// compares paths by case.
std::string CStorageServiceClient::RecordingEndpoint() const
{
    return FormatEndpoint("http://%s:%d/webservice/Storage/StorageBasic ", m_strHost, m_nPort);
}

std::string CStorageServiceClient::PlaybackEndpoint() const
{
    return FormatEndpoint("http://%s:%d/webservice/Storage/StoragePlayback", m_strHost, m_nPort);
}

// Runs `exchange` at most twice. It returns true when an answer came, and may still set m_bFailed
// itself if it rejects the content. As it can run again on a new context, it must build its
// request from scratch and touch the caller's output only after Send has succeeded.
template <typename Exchange>
bool CStorageServiceClient::Call(Exchange exchange)
{
    m_bFailed = false;
    for (;;) {
        SoapCall call(m_strUser, m_strPassword, m_bChallenged, m_nConnectTimeout, m_nIoTimeout, m_pCancel);
        if (exchange(call))
            return !m_bFailed;
        // A first 401 turns the login on and goes round again; a second 401 finds m_bChallenged
        // set and ends as a failure. The flag stays set, so later calls send the login at once and
        // save the refused attempt.
        if (call.Challenged() && !m_bChallenged && !call.Cancelled()) {
            m_bChallenged = true;
            continue;
        }
        // Taken while `call` still lives, because the text comes from its context. A success does
        // not clear m_strError, so m_bFailed decides whether it counts.
        m_strError = call.ErrorText();
        m_bFailed = true;
        return false;
    }
}

// The answer carries no data that is used; 1 means that the recorder answered the request, 0 that
// the call failed.
int CStorageServiceClient::GetCapabilities()
{
    return Call([&](SoapCall& call) {
        _ns1__GetCapabilities request;
        _ns1__GetCapabilitiesResponse response;
        return call.Send(soap_call___ns1__GetCapabilities, BasicEndpoint(), "GetCapabilities", request, response);
    }) ? 1 : 0;
}

// Appends to both vectors without clearing them, one name for each token so that their indexes
// match. The return value is 1 in either case; whether the call failed is in m_bFailed.
int CStorageServiceClient::ListSources(std::vector<std::string>& tokens, std::vector<std::string>& names)
{
    Call([&](SoapCall& call) {
        _ns1__ListSources request;
        request.Filter = nullptr;
        request.Skip = 0;
        request.Take = kTakeSources;
        _ns1__ListSourcesResponse response;
        if (!call.Send(soap_call___ns1__ListSources, BasicEndpoint(), "ListSources", request, response))
            return false;
        // An answer without a list is a success with no sources.
        if (!response.RecordingSourceList)
            return true;
        // No more than were asked for.
        int taken = 0;
        for (const ns2__RecordingSource* source : response.RecordingSourceList->RecordingSources) {
            if (taken == kTakeSources)
                break;
            // Empty entries are skipped before counting, so they do not use up the limit.
            if (!source)
                continue;
            tokens.push_back(source->token);
            names.push_back(source->Name ? *source->Name : std::string());
            ++taken;
        }
        return true;
    });
    return 1;
}

// The three conditions are all sent as Equals, and the time texts go out just as the caller wrote
// them. Tokens are appended, and the result is 1 even after a failure.
int CStorageServiceClient::ListRecordings(const std::string& startText, const std::string& stopText,
                                          const std::string& sourceToken, std::vector<std::string>& tokens)
{
    Call([&](SoapCall& call) {
        ns2__Filter* filter = soap_new_ns2__Filter(call.get());
        filter->IncludeFunctions.push_back(call.Function(ns2__FilterOperand__StartTime, startText));
        filter->IncludeFunctions.push_back(call.Function(ns2__FilterOperand__StopTime, stopText));
        filter->IncludeFunctions.push_back(call.Function(ns2__FilterOperand__SourceToken, sourceToken));
        _ns1__ListRecordings request;
        request.Filter = filter;
        request.Skip = 0;
        request.Take = kTakeRecordings;
        _ns1__ListRecordingsResponse response;
        if (!call.Send(soap_call___ns1__ListRecordings, RecordingEndpoint(), "ListRecordings", request, response))
            return false;
        if (!response.RecordingInformationList)
            return true;
        int taken = 0;
        for (const ns2__RecordingInformation* recording : response.RecordingInformationList->RecordingInformation) {
            if (taken == kTakeRecordings)
                break;
            if (!recording)
                continue;
            // A recording without a token still adds an empty string and counts towards the limit,
            // unlike a null entry.
            tokens.push_back(recording->RecordingToken ? *recording->RecordingToken : std::string());
            ++taken;
        }
        return true;
    });
    return 1;
}

// Reads only the first block of the answer. `start` and `stop` keep the caller's values after a
// failure, an empty answer or a missing time, so the caller should set them beforehand.
int CStorageServiceClient::ListRecordingBlocks(const std::string& recordingToken, int32_t& start, int32_t& stop)
{
    Call([&](SoapCall& call) {
        ns2__Filter* filter = soap_new_ns2__Filter(call.get());
        filter->IncludeFunctions.push_back(call.Function(ns2__FilterOperand__RecordingToken, recordingToken));
        _ns1__ListRecordingBlocks request;
        request.Filter = filter;
        request.Skip = 0;
        request.Take = kTakeBlocks;
        _ns1__ListRecordingBlocksResponse response;
        if (!call.Send(soap_call___ns1__ListRecordingBlocks, RecordingEndpoint(), "ListRecordingBlocks", request,
                       response))
            return false;
        if (!response.RecordingBlockInformationList)
            return true;
        const auto& blocks = response.RecordingBlockInformationList->RecordingBlockInformation;
        if (blocks.empty() || !blocks.front())
            return true;
        const ns2__RecordingBlockInformation& first = *blocks.front();
        // Each time is taken on its own: a block with only a start time changes `start` and leaves
        // `stop` alone.
        if (first.StartTime)
            start = static_cast<int32_t>(*first.StartTime);
        if (first.StopTime)
            stop = static_cast<int32_t>(*first.StopTime);
        return true;
    });
    return 1;
}

// `uri` changes only when an acceptable one arrives; a missing one counts as a success and leaves
// it untouched.
int CStorageServiceClient::GetPlaybackUri(const std::string& recordingToken, std::string& uri)
{
    Call([&](SoapCall& call) {
        // RTSP tunnelled in HTTP tunnelled in TCP.
        ns2__Transport* tcp = soap_new_ns2__Transport(call.get());
        // Built from the inside out, since each transport points to the one that carries it; TCP
        // ends the chain.
        tcp->Protocol = ns2__TransportProtocol__TCP;
        tcp->Tunnel = nullptr;
        ns2__Transport* http = soap_new_ns2__Transport(call.get());
        http->Protocol = ns2__TransportProtocol__HTTP;
        http->Tunnel = tcp;
        ns2__Transport* rtsp = soap_new_ns2__Transport(call.get());
        rtsp->Protocol = ns2__TransportProtocol__RTSP;
        rtsp->Tunnel = http;
        _ns1__GetPlaybackUri request;
        request.RecordingToken = recordingToken;
        request.Transport = rtsp;
        _ns1__GetPlaybackUriResponse response;
        if (!call.Send(soap_call___ns1__GetPlaybackUri, PlaybackEndpoint(), "GetPlaybackUri", request, response))
            return false;
        if (!response.MediaUri || !response.MediaUri->Uri)
            return true;
        if (response.MediaUri->Uri->size() > kMaxUriBytes) {
            m_strError = "The recorder's playback URI is longer than " + std::to_string(kMaxUriBytes) + " bytes";
            m_bFailed = true;
            // Returns true although the URI is rejected: false would make Call replace this
            // message with the context's error text. m_bFailed marks the failure instead.
            return true;
        }
        uri = *response.MediaUri->Uri;
        return true;
    });
    return 1;
}
