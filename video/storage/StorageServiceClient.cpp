#include "video/storage/StorageServiceClient.h"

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

std::mutex g_namespaceLock;
CStorageServiceClient::ContextSetup g_contextSetup = nullptr;
std::string g_messageNamespace = "urn:ostrel:recorder/webservice/storage";
std::string g_schemaNamespace = "urn:ostrel:recorder/webservice/storage/schema";

std::string FormatEndpoint(const char* format, const std::string& host, int port)
{
    char text[512];
    std::snprintf(text, sizeof text, format, host.c_str(), port);
    return text;
}

// One SOAP context for one request: configured on creation, everything it
// allocated (the request's filter objects included) released on destruction.
class SoapCall {
public:
    SoapCall(const std::string& user, const std::string& password, int connectTimeout, int ioTimeout)
        : m_user(user), m_password(password)
    {
        {
            std::lock_guard<std::mutex> lock(g_namespaceLock);
            m_message = g_messageNamespace;
            m_schema = g_schemaNamespace;
        }
        for (int i = 0; i < 4; ++i)
            m_table[i] = namespaces[i];
        m_table[4] = {"ns2", m_schema.c_str(), nullptr, nullptr};
        m_table[5] = {"ns1", m_message.c_str(), nullptr, nullptr};
        m_table[6] = {nullptr, nullptr, nullptr, nullptr};

        m_soap = soap_new();
        soap_set_namespaces(m_soap, m_table);
        m_soap->userid = m_user.c_str();
        m_soap->passwd = m_password.c_str();
        m_soap->connect_timeout = connectTimeout;
        m_soap->send_timeout = ioTimeout;
        m_soap->recv_timeout = ioTimeout;
        if (g_contextSetup)
            g_contextSetup(m_soap);
    }
    ~SoapCall()
    {
        soap_destroy(m_soap);
        soap_end(m_soap);
        soap_free(m_soap);
    }
    SoapCall(const SoapCall&) = delete;
    SoapCall& operator=(const SoapCall&) = delete;

    soap* operator->() const { return m_soap; }
    soap* get() const { return m_soap; }
    std::string Action(const char* operation) const { return m_message + "/" + operation; }

    // Sends `request` to `endpoint` as the action `operation` through the
    // generated call `invoke`; true when the answer came back as one.
    template <typename Invoke, typename Request, typename Response>
    bool Send(Invoke invoke, const std::string& endpoint, const char* operation, Request& request,
              Response& response) const
    {
        const std::string action = Action(operation);
        return invoke(m_soap, endpoint.c_str(), action.c_str(), &request, &response) == SOAP_OK;
    }

    std::string ErrorText() const
    {
        const char* text = soap_fault_string(m_soap);
        if (text && *text)
            return text;
        char buffer[1024];
        soap_sprint_fault(m_soap, buffer, sizeof buffer);
        return buffer;
    }

    ns2__FilterFunction* Function(ns2__FilterOperand operand, const std::string& value) const
    {
        ns2__FilterFunction* function = soap_new_ns2__FilterFunction(m_soap);
        function->Operand = operand;
        function->Operator = ns2__FilterOperator__Equals;
        function->Value = value;
        return function;
    }

private:
    soap* m_soap = nullptr;
    std::string m_user;
    std::string m_password;
    std::string m_message;
    std::string m_schema;
    Namespace m_table[7] = {};
};

} // namespace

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

void CStorageServiceClient::SetTimeouts(int connectSeconds, int ioSeconds)
{
    m_nConnectTimeout = connectSeconds;
    m_nIoTimeout = ioSeconds;
}

void CStorageServiceClient::SetNamespaces(const std::string& messageNamespace, const std::string& schemaNamespace)
{
    std::lock_guard<std::mutex> lock(g_namespaceLock);
    g_messageNamespace = messageNamespace;
    g_schemaNamespace = schemaNamespace;
}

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

std::string CStorageServiceClient::RecordingEndpoint() const
{
    return FormatEndpoint("http://%s:%d/webservice/Storage/StorageBasic ", m_strHost, m_nPort);
}

std::string CStorageServiceClient::PlaybackEndpoint() const
{
    return FormatEndpoint("http://%s:%d/webservice/Storage/StoragePlayback", m_strHost, m_nPort);
}

int CStorageServiceClient::GetCapabilities()
{
    SoapCall call(m_strUser, m_strPassword, m_nConnectTimeout, m_nIoTimeout);
    _ns1__GetCapabilities request;
    _ns1__GetCapabilitiesResponse response;
    if (!call.Send(soap_call___ns1__GetCapabilities, BasicEndpoint(), "GetCapabilities", request, response)) {
        m_strError = call.ErrorText();
        return 0;
    }
    return 1;
}

int CStorageServiceClient::ListSources(std::vector<std::string>& tokens, std::vector<std::string>& names)
{
    SoapCall call(m_strUser, m_strPassword, m_nConnectTimeout, m_nIoTimeout);
    _ns1__ListSources request;
    request.Filter = nullptr;
    request.Skip = 0;
    request.Take = kTakeSources;
    _ns1__ListSourcesResponse response;
    if (!call.Send(soap_call___ns1__ListSources, BasicEndpoint(), "ListSources", request, response)
        || !response.RecordingSourceList)
        return 1;
    for (const ns2__RecordingSource* source : response.RecordingSourceList->RecordingSources) {
        if (!source)
            continue;
        tokens.push_back(source->token);
        names.push_back(source->Name ? *source->Name : std::string());
    }
    return 1;
}

int CStorageServiceClient::ListRecordings(const std::string& startText, const std::string& stopText,
                                          const std::string& sourceToken, std::vector<std::string>& tokens)
{
    SoapCall call(m_strUser, m_strPassword, m_nConnectTimeout, m_nIoTimeout);
    ns2__Filter* filter = soap_new_ns2__Filter(call.get());
    filter->IncludeFunctions.push_back(call.Function(ns2__FilterOperand__StartTime, startText));
    filter->IncludeFunctions.push_back(call.Function(ns2__FilterOperand__StopTime, stopText));
    filter->IncludeFunctions.push_back(call.Function(ns2__FilterOperand__SourceToken, sourceToken));
    _ns1__ListRecordings request;
    request.Filter = filter;
    request.Skip = 0;
    request.Take = kTakeRecordings;
    _ns1__ListRecordingsResponse response;
    if (!call.Send(soap_call___ns1__ListRecordings, RecordingEndpoint(), "ListRecordings", request, response)
        || !response.RecordingInformationList)
        return 1;
    int taken = 0;
    for (const ns2__RecordingInformation* recording : response.RecordingInformationList->RecordingInformation) {
        if (taken == kTakeRecordings)
            break;
        if (!recording)
            continue;
        tokens.push_back(recording->RecordingToken ? *recording->RecordingToken : std::string());
        ++taken;
    }
    return 1;
}

int CStorageServiceClient::ListRecordingBlocks(const std::string& recordingToken, int32_t& start, int32_t& stop)
{
    SoapCall call(m_strUser, m_strPassword, m_nConnectTimeout, m_nIoTimeout);
    ns2__Filter* filter = soap_new_ns2__Filter(call.get());
    filter->IncludeFunctions.push_back(call.Function(ns2__FilterOperand__RecordingToken, recordingToken));
    _ns1__ListRecordingBlocks request;
    request.Filter = filter;
    request.Skip = 0;
    request.Take = kTakeBlocks;
    _ns1__ListRecordingBlocksResponse response;
    if (!call.Send(soap_call___ns1__ListRecordingBlocks, RecordingEndpoint(), "ListRecordingBlocks", request,
                   response)
        || !response.RecordingBlockInformationList)
        return 1;
    const auto& blocks = response.RecordingBlockInformationList->RecordingBlockInformation;
    if (blocks.empty() || !blocks.front())
        return 1;
    const ns2__RecordingBlockInformation& first = *blocks.front();
    if (first.StartTime)
        start = static_cast<int32_t>(*first.StartTime);
    if (first.StopTime)
        stop = static_cast<int32_t>(*first.StopTime);
    return 1;
}

int CStorageServiceClient::GetPlaybackUri(const std::string& recordingToken, std::string& uri)
{
    SoapCall call(m_strUser, m_strPassword, m_nConnectTimeout, m_nIoTimeout);
    // RTSP tunnelled in HTTP tunnelled in TCP.
    ns2__Transport* tcp = soap_new_ns2__Transport(call.get());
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
    if (!call.Send(soap_call___ns1__GetPlaybackUri, PlaybackEndpoint(), "GetPlaybackUri", request, response)
        || !response.MediaUri || !response.MediaUri->Uri)
        return 1;
    uri = *response.MediaUri->Uri;
    return 1;
}
