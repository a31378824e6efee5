// The recorder's storage web service, as far as the console uses it: a SOAP
// 1.1 document/literal service over HTTP. soapcpp2 makes the client binding
// from this file at build time. The namespaces below are only the binding's
// defaults: the client puts the ones of the settings file in their place.

//gsoap ns1 service name: StorageBasic
//gsoap ns1 service style: document
//gsoap ns1 service encoding: literal
//gsoap ns1 service namespace: urn:ostrel:recorder/webservice/storage
//gsoap ns1 schema namespace: urn:ostrel:recorder/webservice/storage
//gsoap ns1 schema elementForm: qualified
//gsoap ns1 schema attributeForm: unqualified
//gsoap ns2 schema namespace: urn:ostrel:recorder/webservice/storage/schema
//gsoap ns2 schema elementForm: qualified
//gsoap ns2 schema attributeForm: unqualified

#import "stlvector.h"

enum ns2__FilterOperand {
    ns2__FilterOperand__RecordingToken = 0,
    ns2__FilterOperand__RecordingBlockToken = 1,
    ns2__FilterOperand__SourceToken = 2,
    ns2__FilterOperand__SourceName = 3,
    ns2__FilterOperand__SourceAddress = 4,
    ns2__FilterOperand__Content = 5,
    ns2__FilterOperand__UserData = 6,
    ns2__FilterOperand__StartTime = 7,
    ns2__FilterOperand__StopTime = 8,
    ns2__FilterOperand__VideoWidth = 9,
    ns2__FilterOperand__VideoHeight = 10,
    ns2__FilterOperand__VideoQuality = 11,
    ns2__FilterOperand__VideoFramerate = 12,
    ns2__FilterOperand__VideoBitrate = 13,
    ns2__FilterOperand__VideoEncoding = 14,
    ns2__FilterOperand__AudioSampleRate = 15,
    ns2__FilterOperand__AudioBitrate = 16,
    ns2__FilterOperand__AudioEncoding = 17,
    ns2__FilterOperand__NumberRecordingBlocks = 18,
    ns2__FilterOperand__NumberLocks = 19,
    ns2__FilterOperand__RecordingStatus = 20,
    ns2__FilterOperand__RecordingSize = 21
};

enum ns2__FilterOperator {
    ns2__FilterOperator__Equals = 0,
    ns2__FilterOperator__NotEqual = 1,
    ns2__FilterOperator__LessThan = 2,
    ns2__FilterOperator__GreaterThan = 3,
    ns2__FilterOperator__Contains = 4
};

enum ns2__TransportProtocol {
    ns2__TransportProtocol__UDP = 0,
    ns2__TransportProtocol__TCP = 1,
    ns2__TransportProtocol__RTSP = 2,
    ns2__TransportProtocol__RTSPS = 3,
    ns2__TransportProtocol__HTTP = 4,
    ns2__TransportProtocol__HTTPS = 5
};

class ns2__FilterFunction {
public:
    enum ns2__FilterOperand Operand 1;
    enum ns2__FilterOperator Operator 1;
    std::string Value 1;
};

class ns2__Filter {
public:
    std::vector<ns2__FilterFunction*> IncludeFunctions 0;
    std::vector<ns2__FilterFunction*> ExcludeFunctions 0;
};

class ns2__RecordingSource {
public:
    @std::string token 0;
    std::string* Name 0;
};

class ns2__RecordingSourceList {
public:
    int* Total 0;
    int* Skipped 0;
    int* Taken 0;
    std::vector<ns2__RecordingSource*> RecordingSources 0;
};

class ns2__RecordingInformation {
public:
    std::string* RecordingToken 0;
};

class ns2__RecordingInformationList {
public:
    int* Total 0;
    int* Skipped 0;
    int* Taken 0;
    std::vector<ns2__RecordingInformation*> RecordingInformation 0;
};

class ns2__RecordingBlockInformation {
public:
    std::string* BlockToken 0;
    std::string* RecordingToken 0;
    time_t* StartTime 0;
    time_t* StopTime 0;
    LONG64* Size 0;
};

class ns2__RecordingBlockInformationList {
public:
    int* Total 0;
    int* Skipped 0;
    int* Taken 0;
    std::vector<ns2__RecordingBlockInformation*> RecordingBlockInformation 0;
};

class ns2__Transport {
public:
    enum ns2__TransportProtocol Protocol 1;
    ns2__Transport* Tunnel 0;
};

class ns2__MediaUri {
public:
    std::string* Uri 0;
};

class _ns1__GetCapabilities {
public:
};

class _ns1__GetCapabilitiesResponse {
public:
};

class _ns1__ListSources {
public:
    ns2__Filter* Filter 0;
    int Skip 1;
    int Take 1;
};

class _ns1__ListSourcesResponse {
public:
    ns2__RecordingSourceList* RecordingSourceList 0;
};

class _ns1__ListRecordings {
public:
    ns2__Filter* Filter 0;
    int Skip 1;
    int Take 1;
};

class _ns1__ListRecordingsResponse {
public:
    ns2__RecordingInformationList* RecordingInformationList 0;
};

class _ns1__ListRecordingBlocks {
public:
    ns2__Filter* Filter 0;
    int Skip 1;
    int Take 1;
};

class _ns1__ListRecordingBlocksResponse {
public:
    ns2__RecordingBlockInformationList* RecordingBlockInformationList 0;
};

class _ns1__GetPlaybackUri {
public:
    std::string RecordingToken 1;
    ns2__Transport* Transport 0;
};

class _ns1__GetPlaybackUriResponse {
public:
    ns2__MediaUri* MediaUri 0;
};

int __ns1__GetCapabilities(_ns1__GetCapabilities* ns1__GetCapabilities,
                           _ns1__GetCapabilitiesResponse* ns1__GetCapabilitiesResponse);
int __ns1__ListSources(_ns1__ListSources* ns1__ListSources,
                       _ns1__ListSourcesResponse* ns1__ListSourcesResponse);
int __ns1__ListRecordings(_ns1__ListRecordings* ns1__ListRecordings,
                          _ns1__ListRecordingsResponse* ns1__ListRecordingsResponse);
int __ns1__ListRecordingBlocks(_ns1__ListRecordingBlocks* ns1__ListRecordingBlocks,
                               _ns1__ListRecordingBlocksResponse* ns1__ListRecordingBlocksResponse);
int __ns1__GetPlaybackUri(_ns1__GetPlaybackUri* ns1__GetPlaybackUri,
                          _ns1__GetPlaybackUriResponse* ns1__GetPlaybackUriResponse);
