// The tools library's mail sending over SMTP, against a small SMTP server of
// the test's own on the loopback interface.

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/KitbagOps.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SmtpSink.h"

using namespace ostrel::test;

namespace {

// Builds a request that can be sent as it stands, so a test that changes one field knows that
// field decides the result. The braces zero whatever is not set here, nSecurityType included.
AlarmMailInfo Mail(int port)
{
    AlarmMailInfo mail{};
    CopyRecordText(mail.szSmtpServer, "127.0.0.1");
    CopyRecordText(mail.szSmtpPort, std::to_string(port));
    CopyRecordText(mail.szSmtpID, "ops");
    CopyRecordText(mail.szSmtpPassword, "pw");
    CopyRecordText(mail.szSender, "alarm@example.org");
    CopyRecordText(mail.szRecipient, "guard@example.org");
    CopyRecordText(mail.szTitle, "Email sending test");
    // The middle line is a lone dot, which in SMTP would end the mail's data if it went out as
    // written.
    CopyRecordText(mail.szBody, "Email Sending Test\n.\nend");
    return mail;
}

using MailSending = ManagerLibraries;

TEST_F(MailSending, SendsTheMailToTheServerItNames)
{
    SmtpSink server;
    AlarmMailInfo mail = Mail(server.port);
    // Mail() sets a login but no security, so the call needs this option to succeed; the next test
    // shows the same request failing without it.
    EXPECT_EQ(OSTREL_CALL(Kitbag, SendToMailWithOptions, &mail, kMailAllowPlainLogin), 0);
    server.Stop();
    const std::string& received = server.received;
    EXPECT_NE(received.find("MAIL FROM:<alarm@example.org>"), std::string::npos) << received;
    EXPECT_NE(received.find("RCPT TO:<guard@example.org>"), std::string::npos);
    EXPECT_NE(received.find("Subject: Email sending test\r\n"), std::string::npos);
    // The leading CRLF pins the text to the start of a line. Both bare LFs come out as CRLF, "."
    // as "..", and "end", which had no line end, gets one.
    EXPECT_NE(received.find("\r\nEmail Sending Test\r\n..\r\nend\r\n"), std::string::npos) << "a lone dot is doubled";
}

// A login with security "none" goes out only when the operator agreed to
// send it in clear; otherwise the session must turn to TLS first, and a
// server that cannot never sees the login.
TEST_F(MailSending, APlainSessionCarriesTheLoginOnlyWhenTheOperatorAgreed)
{
    // Sending and logging in are checked apart, because a mail without a login is sent though no
    // AUTH goes out.
    struct Case {
        const char* what;
        const char* login;
        int options;
        bool sent;
        bool auth;
    };
    const Case cases[] = {
        {"login, not agreed", "ops", 0, false, false},
        {"login, agreed", "ops", kMailAllowPlainLogin, true, true},
        {"no login", "", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpSink server;
        AlarmMailInfo mail = Mail(server.port);
        // An empty login replaces "ops" while the password stays set, so the last row also shows
        // that a password alone starts no login.
        CopyRecordText(mail.szSmtpID, c.login);
        CopyRecordText(mail.szSmtpPassword, "s3cret-Pw");
        const int result = OSTREL_CALL(Kitbag, SendToMailWithOptions, &mail, c.options);
        // The sink is stopped before its transcript is read, so the checks look at a session that
        // is over.
        server.Stop();
        EXPECT_EQ(result == 0, c.sent) << result;
        bool auth = false;
        // rfind with position 0 can match only at the start, so this asks whether a command begins
        // with AUTH; the word further along a line does not count.
        for (const std::string& command : server.commands)
            auth = auth || command.rfind("AUTH", 0) == 0;
        EXPECT_EQ(auth, c.auth) << server.received;
        // With an agreed login the password is expected on the wire, so only the other rows can
        // demand its absence.
        if (!c.auth) {
            // Neither the password nor its base64 form.
            EXPECT_EQ(server.received.find("s3cret"), std::string::npos);
            // "s3cret" is two whole base64 groups, s3c to czNj and ret to cmV0, so this prefix
            // stays the same whatever follows it, as long as the encoding starts at the password.
            EXPECT_EQ(server.received.find("czNjcmV0"), std::string::npos);
        }
    }
    // SendToMail is the same as no options.
    SmtpSink server;
    AlarmMailInfo mail = Mail(server.port);
    EXPECT_LT(OSTREL_CALL(Kitbag, SendToMail, &mail), 0);
    server.Stop();
    EXPECT_EQ(server.received.find("AUTH"), std::string::npos);
    // No server is started for port 25: the request has to be refused for its option value, 2, and
    // not for a failed session.
    AlarmMailInfo unknown = Mail(25);
    EXPECT_EQ(OSTREL_CALL(Kitbag, SendToMailWithOptions, &unknown, 2), -307);
}

// The body cannot end the mail early or start a command: every line end
// becomes CRLF and a line starting with "." has its dot doubled.
TEST_F(MailSending, TheBodyCannotSmuggleACommand)
{
    SmtpSink server;
    AlarmMailInfo mail = Mail(server.port);
    // Mixes the three line ends: a bare CR before the first dot, CRLF after it, a bare LF before
    // the second dot and a bare CR after that.
    CopyRecordText(mail.szBody, "x\r.\r\nMAIL FROM:<s@bank>\n.\rend");
    ASSERT_EQ(OSTREL_CALL(Kitbag, SendToMailWithOptions, &mail, kMailAllowPlainLogin), 0);
    server.Stop();
    // The session sends one MAIL FROM of its own. A count of 2 would mean the server had left the
    // data early and taken the body's line for a command.
    int mailFrom = 0;
    for (const std::string& command : server.commands)
        mailFrom += command.rfind("MAIL FROM", 0) == 0 ? 1 : 0;
    EXPECT_EQ(mailFrom, 1) << server.received;
    // The double CRLF is the blank line between headers and body, so "x" is the first body line.
    // The MAIL FROM line passes unchanged, since only a leading dot needs escaping.
    EXPECT_NE(server.data.find("\r\n\r\nx\r\n..\r\nMAIL FROM:<s@bank>\r\n..\r\nend\r\n"), std::string::npos)
        << server.data;
    // The data holds the headers as well as the body, so header lines are held to CRLF by the same
    // scan.
    for (size_t i = 0; i < server.data.size(); ++i) {
        if (server.data[i] == '\r')
            EXPECT_EQ(server.data[i + 1], '\n') << "a bare CR at " << i;
        if (server.data[i] == '\n')
            EXPECT_EQ(server.data[i - 1], '\r') << "a bare LF at " << i;
    }
}

// Headers and addresses carry no control character of any kind; a subject
// beyond ASCII goes out as RFC 2047 encoded words.
TEST_F(MailSending, HeadersAndAddressesRefuseEveryControlCharacter)
{
    struct Text {
        const char* what;
        const char* text;
    };
    // Besides plain control bytes the table holds C1 controls and line separators in UTF-8, and
    // byte sequences that are not valid UTF-8. Literals are split before "b" because a hex escape
    // swallows every hex digit after it: "\x1bb" would be one escape, not ESC and b.
    const Text controls[] = {
        {"CR", "a\rb"},          {"LF", "a\nb"},          {"TAB", "a\tb"},        {"VT", "a\vb"},
        {"NUL-like ESC", "a\x1b" "b"}, {"DEL", "a\x7f" "b"}, {"NEL", "a\xc2\x85" "b"}, {"C1 CSI", "a\xc2\x9b" "b"},
        {"U+2028", "a\xe2\x80\xa8" "b"}, {"U+2029", "a\xe2\x80\xa9" "b"},
        {"overlong LF", "a\xc0\x8a" "b"}, {"cut sequence", "a\xe2\x80"}, {"lone byte", "a\x85" "b"},
    };
    for (const Text& control : controls) {
        SCOPED_TRACE(control.what);
        AlarmMailInfo mail = Mail(25);
        CopyRecordText(mail.szTitle, control.text);
        // The exact code matters. Without options this login makes the call fail anyway, so a
        // merely negative result would not show that the text was refused.
        EXPECT_EQ(OSTREL_CALL(Kitbag, SendToMail, &mail), -307) << "subject";
        // Starting again from a good request keeps the previous bad field from causing this
        // refusal.
        mail = Mail(25);
        CopyRecordText(mail.szSender, std::string("al") + control.text + "@example.org");
        EXPECT_EQ(OSTREL_CALL(Kitbag, SendToMail, &mail), -307) << "sender";
        mail = Mail(25);
        CopyRecordText(mail.szRecipient, std::string("guard@ex") + control.text + ".org");
        EXPECT_EQ(OSTREL_CALL(Kitbag, SendToMail, &mail), -307) << "recipient";
        mail = Mail(25);
        CopyRecordText(mail.szSmtpID, control.text);
        EXPECT_EQ(OSTREL_CALL(Kitbag, SendToMail, &mail), -307) << "login";
    }

    struct Subject {
        const char* text;
        std::vector<std::string> header; // the header's lines after "Subject: "
    };
    // The 22 whole characters are 44 bytes, or 60 base64 characters, and 72 with the markers
    // around them, within RFC 2047's limit of 75. The other 8 characters, 16 bytes, go into a
    // second word on a line that starts with a space, which makes it a continuation of the header.
    const Subject subjects[] = {
        {"Door open", {"Door open"}},
        {"T\xc3\xbcr offen", {"=?UTF-8?B?VMO8ciBvZmZlbg==?="}},
        // 30 two-byte characters: a word of at most 45 bytes takes 22 of them whole.
        {"\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4"
         "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4"
         "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4",
         {"=?UTF-8?B?w6TDpMOkw6TDpMOkw6TDpMOkw6TDpMOkw6TDpMOkw6TDpMOkw6TDpMOkw6Q=?=",
          " =?UTF-8?B?w6TDpMOkw6TDpMOkw6TDpA==?="}},
    };
    for (const Subject& subject : subjects) {
        SmtpSink server;
        AlarmMailInfo mail = Mail(server.port);
        CopyRecordText(mail.szTitle, subject.text);
        ASSERT_EQ(OSTREL_CALL(Kitbag, SendToMailWithOptions, &mail, kMailAllowPlainLogin), 0);
        server.Stop();
        // The leading CRLF demands that the header starts a line, and each line's own CRLF that
        // nothing follows the expected text on it.
        std::string expected = "\r\nSubject: ";
        for (size_t i = 0; i < subject.header.size(); ++i)
            expected += subject.header[i] + "\r\n";
        EXPECT_NE(server.data.find(expected), std::string::npos) << expected << " in " << server.data;
    }
}

TEST_F(MailSending, RefusesRequestsThatWouldChangeWhereOrWhatIsSent)
{
    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain function pointer; each one spoils a
        // single field of a good request.
        void (*change)(AlarmMailInfo&);
    };
    // The server must be a bare host name and the port a number to its last character, so "25x"
    // may not pass as 25.
    const Case cases[] = {
        {"a server with a path", [](AlarmMailInfo& m) { CopyRecordText(m.szSmtpServer, "evil.org/x"); }},
        {"a server with a login", [](AlarmMailInfo& m) { CopyRecordText(m.szSmtpServer, "u@evil.org"); }},
        {"a port that is no number", [](AlarmMailInfo& m) { CopyRecordText(m.szSmtpPort, "25x"); }},
        {"port 0", [](AlarmMailInfo& m) { CopyRecordText(m.szSmtpPort, "0"); }},
        {"a title with a header after it", [](AlarmMailInfo& m) { CopyRecordText(m.szTitle, "Hi\r\nBcc: x@y.z"); }},
        {"a recipient with a line break", [](AlarmMailInfo& m) { CopyRecordText(m.szRecipient, "a@b.c\r\nRCPT"); }},
        {"a sender without @", [](AlarmMailInfo& m) { CopyRecordText(m.szSender, "alarm"); }},
        {"security type 3", [](AlarmMailInfo& m) { m.nSecurityType = 3; }},
    };
    for (const Case& c : cases) {
        AlarmMailInfo mail = Mail(25);
        c.change(mail);
        EXPECT_EQ(OSTREL_CALL(Kitbag, SendToMail, &mail), -307) << c.what;
    }
    // Nobody listening on a port that was free a moment ago: a failure, not a success.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still zero, so the system picks a free one. getsockname then
    // writes it back in network byte order, and closing the socket leaves nobody listening there.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    AlarmMailInfo mail = Mail(ntohs(address.sin_port));
    EXPECT_LT(OSTREL_CALL(Kitbag, SendToMail, &mail), 0);
}

} // namespace
