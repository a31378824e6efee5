// The storage web service client against a recorder played by a small HTTP
// server on 127.0.0.1: what each request carries and how the answers are read.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/video/RecorderPeer.h"
#include "tests/video/TricklingRecorder.h"
#include "video/storage/StorageServiceClient.h"

namespace {

using ostrel::test::HttpAnswer;
using ostrel::test::HttpPeer;
using ostrel::test::HttpRequest;
using ostrel::test::RecorderPeer;
using ostrel::test::SoapOperation;

const char* const kUser = "viewer";
const char* const kPassword = "s3cret-Pw";

// Both timeouts are set to 2 here, short enough that a test whose peer misbehaves does not hold up
// the run. Tests that need other limits call SetTimeouts again on the returned client, or set one
// up themselves.
CStorageServiceClient ClientOf(int port)
{
    CStorageServiceClient client;
    client.SetConnection("127.0.0.1", port, kUser, kPassword);
    client.SetTimeouts(2, 2);
    return client;
}

// Builds the answer body for `count` sources, numbered from 0: Sources(2) carries src0 with
// "Camera 0" and src1 with "Camera 1". The ns1 and ns2 prefixes are not declared here, so the text
// is well-formed only inside an envelope that binds them.
std::string Sources(int count)
{
    std::string body = "<ns1:ListSourcesResponse><ns1:RecordingSourceList><ns2:Total>" + std::to_string(count)
                       + "</ns2:Total><ns2:Skipped>0</ns2:Skipped><ns2:Taken>" + std::to_string(count)
                       + "</ns2:Taken>";
    for (int i = 0; i < count; ++i)
        body += "<ns2:RecordingSources token=\"src" + std::to_string(i) + "\"><ns2:Name>Camera " + std::to_string(i)
                + "</ns2:Name><ns2:Address>10.0.0." + std::to_string(i) + "</ns2:Address></ns2:RecordingSources>";
    return body + "</ns1:RecordingSourceList></ns1:ListSourcesResponse>";
}

// `count` sets the entries really present and Taken, while `declared` goes into Total alone.
// Keeping them apart lets a test make the recorder announce more than it sends: Recordings(3, 200)
// says 200 but carries just rec0, rec1 and rec2.
std::string Recordings(int count, int declared)
{
    std::string body = "<ns1:ListRecordingsResponse><ns1:RecordingInformationList><ns2:Total>"
                       + std::to_string(declared) + "</ns2:Total><ns2:Skipped>0</ns2:Skipped><ns2:Taken>"
                       + std::to_string(count) + "</ns2:Taken>";
    for (int i = 0; i < count; ++i)
        body += "<ns2:RecordingInformation><ns2:RecordingToken>rec" + std::to_string(i)
                + "</ns2:RecordingToken></ns2:RecordingInformation>";
    return body + "</ns1:RecordingInformationList></ns1:ListRecordingsResponse>";
}

// Two blocks an hour apart, so that the tests can tell which one was read: the first runs for 330
// seconds from 10:00:00, the second starts 3600 seconds later. The second also leaves out
// RecordingToken and Size, which the client has to tolerate.
const char* const kBlocks =
    "<ns1:ListRecordingBlocksResponse><ns1:RecordingBlockInformationList><ns2:Total>2</ns2:Total>"
    "<ns2:Skipped>0</ns2:Skipped><ns2:Taken>2</ns2:Taken>"
    "<ns2:RecordingBlockInformation><ns2:BlockToken>b1</ns2:BlockToken><ns2:RecordingToken>rec7</ns2:RecordingToken>"
    "<ns2:StartTime>2026-03-01T10:00:00Z</ns2:StartTime><ns2:StopTime>2026-03-01T10:05:30Z</ns2:StopTime>"
    "<ns2:Size>123456</ns2:Size></ns2:RecordingBlockInformation>"
    "<ns2:RecordingBlockInformation><ns2:BlockToken>b2</ns2:BlockToken>"
    "<ns2:StartTime>2026-03-01T11:00:00Z</ns2:StartTime><ns2:StopTime>2026-03-01T11:05:00Z</ns2:StopTime>"
    "</ns2:RecordingBlockInformation>"
    "</ns1:RecordingBlockInformationList></ns1:ListRecordingBlocksResponse>";

// The URI is relative, with neither scheme nor host, and the test expects it back exactly so: the
// client does not complete it with the recorder's address.
const char* const kPlaybackUri =
    "<ns1:GetPlaybackUriResponse><ns1:MediaUri><ns2:Uri>axis-media/media.amp?recordingid=rec7</ns2:Uri>"
    "<ns2:InvalidAfterConnect>false</ns2:InvalidAfterConnect><ns2:InvalidAfterReboot>true</ns2:InvalidAfterReboot>"
    "<ns2:Timeout>PT60S</ns2:Timeout></ns1:MediaUri></ns1:GetPlaybackUriResponse>";

// Seconds since 1970 UTC of 2026-03-01 10:00:00.
constexpr int32_t kBlockStart = 1772359200;

// A literal, not computed from kUser and kPassword, so it has to be changed together with them.
std::string BasicCredentials()
{
    // base64("viewer:s3cret-Pw")
    return "Basic dmlld2VyOnMzY3JldC1Qdw==";
}

size_t Position(const std::string& text, const std::string& part)
{
    return text.find(part);
}

} // namespace

TEST(StorageServiceClient, EachOperationPostsItsMessageToItsEndpointWithBasicCredentials)
{
    // Each pair is an operation and the body that answers it. GetCapabilities gets an empty
    // response element, which is enough for the check to return 1.
    RecorderPeer recorder({{"GetCapabilities", "<ns1:GetCapabilitiesResponse/>"},
                           {"ListSources", Sources(2)},
                           {"ListRecordings", Recordings(3, 3)},
                           {"ListRecordingBlocks", kBlocks},
                           {"GetPlaybackUri", kPlaybackUri}});
    // One client makes all five calls, so this also covers moving between the three endpoints
    // within one connection setup.
    CStorageServiceClient client = ClientOf(recorder.Port());

    EXPECT_EQ(1, client.GetCapabilities());
    std::vector<std::string> tokens, names;
    EXPECT_EQ(1, client.ListSources(tokens, names));
    std::vector<std::string> recordings;
    EXPECT_EQ(1, client.ListRecordings("2026-03-01 10:00:00", "2026-03-01 10:00:40", "src1", recordings));
    int32_t start = 0, stop = 0;
    EXPECT_EQ(1, client.ListRecordingBlocks("rec7", start, stop));
    std::string uri;
    EXPECT_EQ(1, client.GetPlaybackUri("rec7", uri));

    const std::vector<HttpRequest> requests = recorder.Requests();
    // Must stop the test on a mismatch: the loop below indexes `expected` by request number, and a
    // sixth request would read past its five rows.
    ASSERT_EQ(5u, requests.size());
    struct Expected {
        const char* operation;
        const char* path;  // the endpoint's path: the case as written, the trailing blank not on the wire
        std::vector<std::string> parts;  // in the order they must appear in the body
    };
    // Rows stand in the order of the calls above, because request i is compared with row i. The
    // paths differ in the case of "storage" between operations, and that difference is checked, so
    // it must not be evened out. Blocks are asked for ten at a time, sources and recordings fifty.
    const Expected expected[] = {
        {"GetCapabilities", "/webservice/storage/StorageBasic", {"<ns1:GetCapabilities"}},
        {"ListSources",
         "/webservice/storage/StorageBasic",
         {"<ns1:ListSources>", "<ns1:Skip>0</ns1:Skip>", "<ns1:Take>50</ns1:Take>", "</ns1:ListSources>"}},
        {"ListRecordings",
         "/webservice/Storage/StorageBasic",
         {"<ns1:ListRecordings>", "<ns1:Filter>", "<ns2:IncludeFunctions>", "<ns2:Operand>StartTime</ns2:Operand>",
          "<ns2:Operator>Equals</ns2:Operator>", "<ns2:Value>2026-03-01 10:00:00</ns2:Value>",
          "<ns2:Operand>StopTime</ns2:Operand>", "<ns2:Value>2026-03-01 10:00:40</ns2:Value>",
          "<ns2:Operand>SourceToken</ns2:Operand>", "<ns2:Value>src1</ns2:Value>", "</ns1:Filter>",
          "<ns1:Skip>0</ns1:Skip>", "<ns1:Take>50</ns1:Take>"}},
        {"ListRecordingBlocks",
         "/webservice/Storage/StorageBasic",
         {"<ns1:ListRecordingBlocks>", "<ns1:Filter>", "<ns2:IncludeFunctions>",
          "<ns2:Operand>RecordingToken</ns2:Operand>", "<ns2:Operator>Equals</ns2:Operator>",
          "<ns2:Value>rec7</ns2:Value>", "</ns1:Filter>", "<ns1:Skip>0</ns1:Skip>", "<ns1:Take>10</ns1:Take>"}},
        {"GetPlaybackUri",
         "/webservice/Storage/StoragePlayback",
         {"<ns1:GetPlaybackUri>", "<ns1:RecordingToken>rec7</ns1:RecordingToken>", "<ns1:Transport>",
          "<ns2:Protocol>RTSP</ns2:Protocol>", "<ns2:Tunnel>", "<ns2:Protocol>HTTP</ns2:Protocol>", "<ns2:Tunnel>",
          "<ns2:Protocol>TCP</ns2:Protocol>", "</ns2:Tunnel>", "</ns2:Tunnel>", "</ns1:Transport>"}},
    };
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(expected[i].operation);
        const HttpRequest& request = requests[i];
        EXPECT_EQ("POST", request.method);
        EXPECT_EQ(expected[i].path, request.path) << "[" << request.requestLine << "]";
        EXPECT_EQ(expected[i].operation, ostrel::test::SoapOperation(request));
        // The recorder never asked for the login, so none went along.
        EXPECT_EQ("", HttpPeer::Header(request, "authorization"));
        EXPECT_NE(std::string::npos, request.body.find("http://schemas.xmlsoap.org/soap/envelope/"));
        // The search resumes behind the last match, which checks order and also makes repeated
        // parts count separately: the second "<ns2:Tunnel>" of GetPlaybackUri has to be another
        // element than the first. A missing part leaves `at` where it was, so the parts after it
        // are still looked for.
        size_t at = 0;
        for (const std::string& part : expected[i].parts) {
            const size_t found = request.body.find(part, at);
            EXPECT_NE(std::string::npos, found) << part << " in order in " << request.body;
            if (found != std::string::npos)
                at = found + part.size();
        }
    }
    // Optional elements left out are not sent.
    EXPECT_EQ(std::string::npos, Position(requests[1].body, "Filter"));
    // ListRecordings does send a Filter, but with inclusions alone.
    EXPECT_EQ(std::string::npos, Position(requests[2].body, "ExcludeFunctions"));

    EXPECT_EQ((std::vector<std::string>{"src0", "src1"}), tokens);
    EXPECT_EQ((std::vector<std::string>{"Camera 0", "Camera 1"}), names);
    EXPECT_EQ((std::vector<std::string>{"rec0", "rec1", "rec2"}), recordings);
    // Both times come from the first block: 10:05:30 is 5 * 60 + 30 = 330 seconds after 10:00:00.
    // Taking the last block instead would put the start 3600 seconds later.
    EXPECT_EQ(kBlockStart, start);
    EXPECT_EQ(kBlockStart + 330, stop);
    EXPECT_EQ("axis-media/media.amp?recordingid=rec7", uri);
}

TEST(StorageServiceClient, ListsAppendToWhatTheCallerHolds)
{
    RecorderPeer recorder({{"ListSources", Sources(1)}, {"ListRecordings", Recordings(1, 1)}});
    CStorageServiceClient client = ClientOf(recorder.Port());
    // The entries put in beforehand have to survive in front of the new ones. A caller that wants
    // a fresh list therefore clears its vectors before the call.
    std::vector<std::string> tokens{"kept"}, names{"kept name"};
    client.ListSources(tokens, names);
    EXPECT_EQ((std::vector<std::string>{"kept", "src0"}), tokens);
    EXPECT_EQ((std::vector<std::string>{"kept name", "Camera 0"}), names);
    std::vector<std::string> recordings{"earlier"};
    // The times and the source are plain strings to the client; "a" and "b" are no dates, yet the
    // call goes through.
    client.ListRecordings("a", "b", "src0", recordings);
    EXPECT_EQ((std::vector<std::string>{"earlier", "rec0"}), recordings);
}

TEST(StorageServiceClient, ReadsOnlyTheEntriesAnAnswerCarriesAndAtMostFiftyRecordings)
{
    struct Case {
        const char* name;
        int carried;
        int declared;
        size_t expected;
    };
    // The first two rows pin the limit from above and exactly on it. The third shows that the
    // entries present decide and not Total: a loop running up to 200 would go beyond the three
    // that came.
    const Case cases[] = {
        {"eighty carried", 80, 80, 50},
        {"fifty carried", 50, 50, 50},
        {"more declared than carried", 3, 200, 3},
        {"none", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answers are given when the recorder is built, so each case needs its own recorder,
        // and a client set to that recorder's port.
        RecorderPeer recorder({{"ListRecordings", Recordings(c.carried, c.declared)}});
        CStorageServiceClient client = ClientOf(recorder.Port());
        std::vector<std::string> recordings;
        EXPECT_EQ(1, client.ListRecordings("a", "b", "src", recordings));
        // Stops here on a wrong size, so that the checks of the first and last entries work on a
        // list of known length.
        ASSERT_EQ(c.expected, recordings.size());
        if (!recordings.empty()) {
            EXPECT_EQ("rec0", recordings.front());
        }
        // The cut keeps the first fifty, rec0 to rec49, and drops the tail; a client keeping the
        // last fifty of eighty would end with rec79.
        if (c.expected == 50) {
            EXPECT_EQ("rec49", recordings.back());
        }
    }
    // Sources too are cut at what was asked for.
    RecorderPeer recorder({{"ListSources", Sources(60)}});
    CStorageServiceClient client = ClientOf(recorder.Port());
    std::vector<std::string> tokens, names;
    client.ListSources(tokens, names);
    EXPECT_EQ(50u, tokens.size());
    EXPECT_EQ(50u, names.size());
    // Cutting a long list short is not reported as a failure, so the caller gets no sign from here
    // that ten sources were left out.
    EXPECT_FALSE(client.LastCallFailed());
}

TEST(StorageServiceClient, AnswersWithoutBlocksOrUriLeaveTheOutArgumentsAlone)
{
    // Both answers are valid but hold nothing to read: Total claims four blocks while none
    // follows, and the MediaUri has a Timeout but no Uri.
    RecorderPeer recorder(
        {{"ListRecordingBlocks",
          "<ns1:ListRecordingBlocksResponse><ns1:RecordingBlockInformationList><ns2:Total>4</ns2:Total>"
          "</ns1:RecordingBlockInformationList></ns1:ListRecordingBlocksResponse>"},
         {"GetPlaybackUri", "<ns1:GetPlaybackUriResponse><ns1:MediaUri><ns2:Timeout>PT60S</ns2:Timeout>"
                            "</ns1:MediaUri></ns1:GetPlaybackUriResponse>"}});
    CStorageServiceClient client = ClientOf(recorder.Port());
    // Two different values that no answer here contains, so an argument that is zeroed,
    // overwritten or swapped with the other shows up. The return value stays 1, which means a
    // caller can tell "nothing found" only by values it set itself.
    int32_t start = 11, stop = 22;
    EXPECT_EQ(1, client.ListRecordingBlocks("rec", start, stop));
    EXPECT_EQ(11, start);
    EXPECT_EQ(22, stop);
    std::string uri = "before";
    EXPECT_EQ(1, client.GetPlaybackUri("rec", uri));
    EXPECT_EQ("before", uri);
}

// Every way a recorder can fail: the capability check says so with the
// engine's text, the list operations see an empty result, and no out
// argument changes. The password is never part of the error text.
TEST(StorageServiceClient, ARecorderThatFailsGivesNoResultAndAnErrorText)
{
    // `answer` is asked for every request of its case, so all the operations called in the loop
    // below meet the same failure.
    struct Case {
        const char* name;
        std::function<HttpAnswer(const HttpRequest&)> answer;
        const char* errorPart;  // expected in the capability check's error text
    };
    // An empty errorPart is found at position 0 of any text, so those rows ask only for some error
    // text. The SOAP fault row alone pins the wording: the recorder's own fault string has to
    // reach the caller.
    const Case cases[] = {
        {"rejected credentials",
         [](const HttpRequest&) {
             // The 401 comes back even for a request that carries the login, so a client that
             // repeats its request with credentials is turned down again and has to give up.
             HttpAnswer a;
             a.status = 401;
             a.reason = "Unauthorized";
             a.contentType = "text/html";
             a.extraHeaders = {"WWW-Authenticate: Basic realm=\"recorder\""};
             a.body = "<html>no</html>";
             return a;
         },
         ""},
        {"SOAP fault", [](const HttpRequest&) { return ostrel::test::SoapFault("Recorder busy"); }, "Recorder busy"},
        {"not XML",
         [](const HttpRequest&) {
             HttpAnswer a;
             a.body = "this is not a SOAP answer";
             return a;
         },
         ""},
        {"broken XML",
         [](const HttpRequest&) {
             HttpAnswer a;
             a.body = ostrel::test::SoapEnvelope("<ns1:ListSourcesResponse><ns1:RecordingSourceList>"
                                                 "<ns2:RecordingSources token=\"x\"><ns2:Name>cut");
             // The source elements above are already left open; dropping the last 40 bytes takes
             // away the end of the envelope as well, so the answer stops in the middle of the
             // document.
             a.body.resize(a.body.size() - 40);
             return a;
         },
         ""},
        {"wrong namespace",
         [](const HttpRequest&) {
             HttpAnswer a;
             // The response elements have the right local names but belong to urn:other. They must
             // not be accepted, so the client has to match by namespace and not by name alone.
             a.body = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
                      " xmlns:x=\"urn:other\"><SOAP-ENV:Body><x:GetCapabilitiesResponse/><x:ListSourcesResponse/>"
                      "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
             return a;
         },
         ""},
        {"over-long name",
         [](const HttpRequest&) {
             HttpAnswer a;
             // The name by itself is 4 * 1024 * 1024 = 4194304 bytes, so with the envelope around
             // it the answer is larger than 4 MB before the name is ever closed.
             a.body = ostrel::test::SoapEnvelope("<ns1:ListSourcesResponse><ns1:RecordingSourceList>"
                                                 "<ns2:RecordingSources token=\"x\"><ns2:Name>"
                                                 + std::string(4 * 1024 * 1024, 'N') + "<");
             return a;
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpPeer recorder(c.answer);
        CStorageServiceClient client = ClientOf(recorder.Port());
        // Only the capability check reports a failure through its return value. The other
        // operations below return 1 all the same, so their callers have to ask LastCallFailed to
        // tell a failure from an empty result.
        EXPECT_EQ(0, client.GetCapabilities());
        EXPECT_FALSE(client.GetErrorText().empty());
        EXPECT_NE(std::string::npos, client.GetErrorText().find(c.errorPart)) << client.GetErrorText();
        EXPECT_EQ(std::string::npos, client.GetErrorText().find(kPassword));

        // One entry in each list shows both that nothing is appended and that a failed call does
        // not clear what the caller had.
        std::vector<std::string> tokens{"t"}, names{"n"};
        EXPECT_EQ(1, client.ListSources(tokens, names));
        EXPECT_EQ(1u, tokens.size());
        EXPECT_EQ(1u, names.size());
        int32_t start = 5, stop = 6;
        EXPECT_EQ(1, client.ListRecordingBlocks("r", start, stop));
        EXPECT_EQ(5, start);
        EXPECT_EQ(6, stop);
        std::string uri = "u";
        EXPECT_EQ(1, client.GetPlaybackUri("r", uri));
        EXPECT_EQ("u", uri);
    }
}

TEST(StorageServiceClient, ARecorderThatNeverAnswersEndsTheCallAtTheTimeout)
{
    HttpPeer recorder([](const HttpRequest&) {
        HttpAnswer a;
        a.silent = true;
        return a;
    });
    CStorageServiceClient client;
    client.SetConnection("127.0.0.1", recorder.Port(), kUser, kPassword);
    client.SetTimeouts(1, 1);
    // The limit of 30 seconds is far above the timeouts of 1, leaving room for a slow machine
    // while still catching a call that hangs. A steady clock keeps changes of the system time out
    // of the measurement.
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(0, client.GetCapabilities());
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
    EXPECT_FALSE(client.GetErrorText().empty());
    // The same client is used again after its timeout, so a call that timed out must leave it fit
    // for the next one.
    std::vector<std::string> recordings;
    EXPECT_EQ(1, client.ListRecordings("a", "b", "c", recordings));
    EXPECT_TRUE(recordings.empty());
}

// Each call of every operation ends within the whole call's time, however
// the recorder dribbles its answer out, and says why it failed.
TEST(StorageServiceClient, ARecorderThatTricklesItsAnswerIsLeftWithinTheCallsTime)
{
    // With a byte every 3 seconds no single wait is long, so a limit on each wait alone would not
    // end the call. Within the 25 seconds allowed below about nine bytes arrive, which is not even
    // the whole status line.
    ostrel::test::TricklingRecorder recorder(std::chrono::seconds(3));
    // Filled in by the worker threads and checked on the test's own thread after they have ended.
    struct Outcome {
        std::chrono::steady_clock::duration took{};
        bool failed = false;
        bool unchanged = false;
    };
    // Sized before the threads start and not resized after, so the reference each thread takes
    // stays valid. Each writes to its own element, which is why no lock is needed.
    std::vector<Outcome> outcomes(5);
    std::vector<std::thread> calls;
    // The five calls run side by side, so the test lasts about as long as the slowest one and not
    // as long as their sum. `operation` is captured by value because the loop goes on changing it;
    // the rest is captured by reference and outlives the threads through the join.
    for (size_t operation = 0; operation < outcomes.size(); ++operation)
        calls.emplace_back([&, operation] {
            CStorageServiceClient client;  // the console's own timeouts
            client.SetConnection("127.0.0.1", recorder.Port(), kUser, kPassword);
            const auto began = std::chrono::steady_clock::now();
            Outcome& outcome = outcomes[operation];
            std::vector<std::string> tokens{"t"}, names{"n"};
            int32_t start = 5, stop = 6;
            std::string uri = "u";
            // "Unchanged" means the caller's values are as they were set above; GetCapabilities
            // has no out argument, so its 0 stands in for that. ListRecordings borrows `tokens` as
            // its list.
            switch (operation) {
            case 0: outcome.unchanged = client.GetCapabilities() == 0; break;
            case 1: client.ListSources(tokens, names); outcome.unchanged = tokens.size() == 1 && names.size() == 1; break;
            case 2: client.ListRecordings("a", "b", "c", tokens); outcome.unchanged = tokens.size() == 1; break;
            case 3: client.ListRecordingBlocks("r", start, stop); outcome.unchanged = start == 5 && stop == 6; break;
            default: client.GetPlaybackUri("r", uri); outcome.unchanged = uri == "u"; break;
            }
            outcome.took = std::chrono::steady_clock::now() - began;
            outcome.failed = client.LastCallFailed() && !client.GetErrorText().empty();
        });
    // The outcomes may be read only after this; the join also ends every use of the recorder by
    // the clients before it is destroyed.
    for (std::thread& call : calls)
        call.join();
    for (size_t operation = 0; operation < outcomes.size(); ++operation) {
        SCOPED_TRACE(operation);
        EXPECT_LT(outcomes[operation].took, std::chrono::seconds(25));
        EXPECT_TRUE(outcomes[operation].failed);
        EXPECT_TRUE(outcomes[operation].unchanged);
    }
}

// A call another thread cancels ends at once, and so does every later one.
TEST(StorageServiceClient, ACancelledCallEndsAtOnce)
{
    ostrel::test::TricklingRecorder recorder(std::chrono::milliseconds(500));
    CStorageServiceClient client = ClientOf(recorder.Port());
    // Replaces the 2 and 2 of ClientOf with longer limits. Otherwise the call could end by its own
    // timeout and the test would pass or fail for the wrong reason.
    client.SetTimeouts(10, 60);
    // Shared between the client and the cancelling thread, so either may let go of it first.
    auto cancel = std::make_shared<CStorageCallCancel>();
    client.SetCancel(cancel);
    std::thread canceller([&] {
        // Waits until the recorder has noted the request, so the cancel meets a call that is
        // already reading its answer and not one that has yet to start.
        while (recorder.Heads().empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancel->Cancel();
    });
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(0, client.GetCapabilities());
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    EXPECT_EQ("Cancelled", client.GetErrorText());
    // The cancel stays in force: this call fails without being cancelled anew. One vector can
    // serve for both lists since only the failure is checked.
    std::vector<std::string> tokens;
    client.ListSources(tokens, tokens);
    EXPECT_TRUE(client.LastCallFailed());
    EXPECT_EQ(1u, recorder.Heads().size()) << "no request after the cancel";
}

// Answers larger than an answer may be are refused while they come, and
// over-long playback URIs once read; nothing of them is handed out.
TEST(StorageServiceClient, RefusesAnswersBeyondTheirLimitsWithAClearError)
{
    // An entry takes 83 to 88 bytes depending on its number, so 200 000 of them make more than 16
    // MB out of many small elements, where the long URI below exceeds the same limit with a single
    // one.
    const auto sourcesOfSize = [](int count) {
        std::string body = "<ns1:ListSourcesResponse><ns1:RecordingSourceList>";
        for (int i = 0; i < count; ++i)
            body += "<ns2:RecordingSources token=\"s" + std::to_string(i) + "\"><ns2:Name>Camera</ns2:Name>"
                    "</ns2:RecordingSources>";
        return body + "</ns1:RecordingSourceList></ns1:ListSourcesResponse>";
    };
    const auto uriOfSize = [](size_t size) {
        return "<ns1:GetPlaybackUriResponse><ns1:MediaUri><ns2:Uri>" + std::string(size, 'u')
               + "</ns2:Uri></ns1:MediaUri></ns1:GetPlaybackUriResponse>";
    };
    struct Case {
        const char* name;
        const char* operation; // the one answered beyond its limit
        std::string body;
        const char* errorPart; // empty: within the limit
    };
    // The last two rows fix the URI limit to the byte: 2048 is still accepted, 2049 is not.
    const Case cases[] = {
        {"200 000 sources", "ListSources", sourcesOfSize(200000), "larger than 4 MB"},
        {"50 MB URI", "GetPlaybackUri", uriOfSize(50 * 1024 * 1024), "larger than 4 MB"},
        {"URI of 2049 bytes", "GetPlaybackUri", uriOfSize(2049), "longer than 2048 bytes"},
        {"URI of 2048 bytes", "GetPlaybackUri", uriOfSize(2048), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderPeer recorder({{c.operation, c.body}});
        CStorageServiceClient client = ClientOf(recorder.Port());
        // The large answers need more time than the 2 seconds of ClientOf, and running into a
        // timeout would give another error text than the one looked for.
        client.SetTimeouts(5, 20);
        std::vector<std::string> tokens, names;
        std::string uri = "before";
        if (std::string(c.operation) == "ListSources")
            client.ListSources(tokens, names);
        else
            client.GetPlaybackUri("r", uri);
        // Checks both directions: a row with an error text has to fail, and the row without one
        // has to succeed.
        EXPECT_EQ(client.LastCallFailed(), *c.errorPart != '\0');
        if (*c.errorPart) {
            EXPECT_NE(std::string::npos, client.GetErrorText().find(c.errorPart)) << client.GetErrorText();
            // Just one of these two was at stake in a given row; the other was not passed to the
            // call and holds trivially.
            EXPECT_TRUE(tokens.empty());
            EXPECT_EQ("before", uri);
        } else {
            EXPECT_EQ(std::string(2048, 'u'), uri);
        }
    }
}

// The login goes along only in answer to the recorder's 401, and then with
// every later call of that client.
TEST(StorageServiceClient, SendsTheLoginOnlyWhenTheRecorderAsksForIt)
{
    // Keeps no state: each request is judged by its own header, so a client that dropped the login
    // after the first success would get a second 401.
    HttpPeer recorder([](const HttpRequest& request) {
        if (HttpPeer::Header(request, "authorization") != BasicCredentials()) {
            HttpAnswer a;
            a.status = 401;
            a.reason = "Unauthorized";
            a.contentType = "text/html";
            a.extraHeaders = {"WWW-Authenticate: Basic realm=\"recorder\""};
            return a;
        }
        // The test calls two operations only, so whatever is not GetCapabilities is answered with
        // one source.
        return ostrel::test::SoapAnswer(SoapOperation(request) == "GetCapabilities" ? "<ns1:GetCapabilitiesResponse/>"
                                                                                    : Sources(1));
    });
    CStorageServiceClient client = ClientOf(recorder.Port());
    EXPECT_EQ(1, client.GetCapabilities());
    std::vector<std::string> tokens, names;
    client.ListSources(tokens, names);
    EXPECT_EQ((std::vector<std::string>{"src0"}), tokens);
    const std::vector<HttpRequest> requests = recorder.Requests();
    // Three requests for two calls: GetCapabilities without the login, its repetition with it, and
    // ListSources with it straight away. A client that waited to be asked again would make four.
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ("", HttpPeer::Header(requests[0], "authorization")) << "nothing before the 401";
    EXPECT_EQ(BasicCredentials(), HttpPeer::Header(requests[1], "authorization"));
    EXPECT_EQ(BasicCredentials(), HttpPeer::Header(requests[2], "authorization"));
    EXPECT_EQ("ListSources", SoapOperation(requests[2]));
}

TEST(StorageServiceClient, NoRecorderAtTheAddressIsAFailedCheck)
{
    // The port comes from a peer that is gone by the end of the inner block, so it was valid on
    // this machine a moment ago but nobody is expected to listen there now.
    int port;
    {
        HttpPeer closed([](const HttpRequest&) { return HttpAnswer{}; });
        port = closed.Port();
    }
    CStorageServiceClient client = ClientOf(port);
    EXPECT_EQ(0, client.GetCapabilities());
    EXPECT_FALSE(client.GetErrorText().empty());
}

TEST(StorageServiceClient, KeepsItsDefaultsUntilAConnectionIsSet)
{
    CStorageServiceClient client;
    // The first two endpoints end in a blank and the third does not. The comparison is exact, so
    // trimming them would break this test.
    EXPECT_EQ("http://127.0.0.1:50333/webservice/storage/StorageBasic ", client.BasicEndpoint());
    EXPECT_EQ("http://127.0.0.1:50333/webservice/Storage/StorageBasic ", client.RecordingEndpoint());
    EXPECT_EQ("http://127.0.0.1:50333/webservice/Storage/StoragePlayback", client.PlaybackEndpoint());
    EXPECT_TRUE(client.GetErrorText().empty());
    // SetConnection exchanges host and port and leaves the path as it was.
    client.SetConnection("10.1.2.3", 8080, "u", "p");
    EXPECT_EQ("http://10.1.2.3:8080/webservice/Storage/StoragePlayback", client.PlaybackEndpoint());
}
