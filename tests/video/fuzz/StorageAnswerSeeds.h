/*
 * Builds recorder answers in memory, ready to be handed to RunStorageAnswer. HttpSoapAnswer wraps
 * a body in an envelope and HTTP headers, and StorageAnswerSeeds puts the operation's byte in
 * front. The driver reads that byte to choose the call and sends the rest through the socket, so
 * the byte and the body have to belong together for the answer to be understood.
 */
#pragma once

// Answers of a recorder to each storage operation, for the fuzz corpus and
// the client's tests: the operation's byte followed by the HTTP answer.

#include <string>
#include <vector>

#include "tests/video/fuzz/StorageAnswerDriver.h"

namespace ostrel::test {

// Takes the namespaces from the client itself, so the ns1 and ns2 of the bodies match what it
// parses.
inline std::string HttpSoapAnswer(const std::string& body, int status = 200)
{
    const std::string envelope =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope"
        " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:ns1=\""
        + CStorageServiceClient::MessageNamespace() + "\" xmlns:ns2=\"" + CStorageServiceClient::SchemaNamespace()
        + "\"><SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    // The length is counted from the finished envelope, so the headers stay right whatever the
    // body holds.
    return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error")
           + "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + std::to_string(envelope.size())
           + "\r\nConnection: close\r\n\r\n" + envelope;
}

inline std::vector<std::string> StorageAnswerSeeds()
{
    // Made with an explicit length because STORAGE_CAPABILITIES is 0, and a zero byte would end a
    // C string.
    const auto seed = [](StorageOperation op, const std::string& answer) {
        return std::string(1, static_cast<char>(op)) + answer;
    };
    // Several seeds are uneven on purpose of coverage: a source without a name, an empty recording
    // entry, and a stop time of 10:05:30+01:00, which is 09:05:30 UTC and so lies before its
    // start.
    return {
        seed(STORAGE_CAPABILITIES, HttpSoapAnswer("<ns1:GetCapabilitiesResponse/>")),
        seed(STORAGE_CAPABILITIES,
             HttpSoapAnswer("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>busy</faultstring>"
                            "</SOAP-ENV:Fault>",
                            500)),
        seed(STORAGE_SOURCES,
             HttpSoapAnswer("<ns1:ListSourcesResponse><ns1:RecordingSourceList><ns2:Total>2</ns2:Total>"
                            "<ns2:RecordingSources token=\"s1\"><ns2:Name>Gate</ns2:Name></ns2:RecordingSources>"
                            "<ns2:RecordingSources token=\"s2\"/></ns1:RecordingSourceList></ns1:ListSourcesResponse>")),
        seed(STORAGE_RECORDINGS,
             HttpSoapAnswer("<ns1:ListRecordingsResponse><ns1:RecordingInformationList><ns2:Total>9</ns2:Total>"
                            "<ns2:RecordingInformation><ns2:RecordingToken>r1</ns2:RecordingToken>"
                            "</ns2:RecordingInformation><ns2:RecordingInformation/>"
                            "</ns1:RecordingInformationList></ns1:ListRecordingsResponse>")),
        seed(STORAGE_BLOCKS,
             HttpSoapAnswer("<ns1:ListRecordingBlocksResponse><ns1:RecordingBlockInformationList>"
                            "<ns2:RecordingBlockInformation><ns2:StartTime>2026-03-01T10:00:00Z</ns2:StartTime>"
                            "<ns2:StopTime>2026-03-01T10:05:30+01:00</ns2:StopTime><ns2:Size>12</ns2:Size>"
                            "</ns2:RecordingBlockInformation></ns1:RecordingBlockInformationList>"
                            "</ns1:ListRecordingBlocksResponse>")),
        seed(STORAGE_PLAYBACK_URI,
             HttpSoapAnswer("<ns1:GetPlaybackUriResponse><ns1:MediaUri><ns2:Uri>axis-media/a</ns2:Uri>"
                            "</ns1:MediaUri></ns1:GetPlaybackUriResponse>")),
    };
}

} // namespace ostrel::test
