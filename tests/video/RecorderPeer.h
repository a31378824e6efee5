#pragma once

// A recorder's storage service for the tests: answers each SOAP action with
// the body the test gives it (wrapped in a SOAP 1.1 envelope), or with what
// the test's own answer says.

#include <map>
#include <string>

#include "tests/video/HttpPeer.h"
#include "video/storage/StorageServiceClient.h"

namespace ostrel::test {

inline std::string SoapEnvelope(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " xmlns:ns1=\"" + CStorageServiceClient::MessageNamespace() + "\""
           " xmlns:ns2=\"" + CStorageServiceClient::SchemaNamespace() + "\">"
           "<SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

inline HttpAnswer SoapAnswer(const std::string& body)
{
    HttpAnswer answer;
    answer.body = SoapEnvelope(body);
    return answer;
}

inline HttpAnswer SoapFault(const std::string& text)
{
    HttpAnswer answer;
    answer.status = 500;
    answer.reason = "Internal Server Error";
    answer.body = SoapEnvelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>" + text
                               + "</faultstring></SOAP-ENV:Fault>");
    return answer;
}

// The operation a request names in its SOAP action (the text after the
// message namespace and its slash), or empty.
inline std::string SoapOperation(const HttpRequest& request)
{
    std::string action = HttpPeer::Header(request, "soapaction");
    if (action.size() >= 2 && action.front() == '"' && action.back() == '"')
        action = action.substr(1, action.size() - 2);
    const std::string prefix = CStorageServiceClient::MessageNamespace() + "/";
    return action.rfind(prefix, 0) == 0 ? action.substr(prefix.size()) : std::string();
}

class RecorderPeer : public HttpPeer {
public:
    // Bodies by operation name; an operation without one gets a SOAP fault.
    explicit RecorderPeer(std::map<std::string, std::string> bodies)
        : HttpPeer([this](const HttpRequest& request) { return Answer(request); }), m_bodies(std::move(bodies))
    {
    }

private:
    HttpAnswer Answer(const HttpRequest& request)
    {
        auto it = m_bodies.find(SoapOperation(request));
        if (it == m_bodies.end())
            return SoapFault("unknown operation");
        return SoapAnswer(it->second);
    }
    std::map<std::string, std::string> m_bodies;
};

} // namespace ostrel::test
