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

using namespace ostrel::test;

namespace {

// Answers one SMTP session as a plain server that takes any login and
// keeps what the client sent.
class SmtpServer {
public:
    SmtpServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        EXPECT_EQ(::listen(m_listen, 1), 0);
        m_thread = std::thread([this] { Serve(); });
    }
    ~SmtpServer() { Stop(); }
    // Ends the session's thread; `received` is complete after it.
    void Stop()
    {
        if (!m_thread.joinable())
            return;
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    int port = 0;
    std::string received; // every line the client sent, CRLF kept

private:
    void Send(int fd, const char* text) { (void)!::write(fd, text, std::strlen(text)); }
    bool ReadLine(int fd, std::string& line)
    {
        line.clear();
        char c = 0;
        while (::read(fd, &c, 1) == 1) {
            line += c;
            if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
                return true;
        }
        return false;
    }
    void Serve()
    {
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        Send(fd, "220 test ESMTP\r\n");
        std::string line;
        bool data = false;
        bool credentials = false;
        while (ReadLine(fd, line)) {
            received += line;
            if (credentials) {
                credentials = false;
                Send(fd, "235 ok\r\n");
                continue;
            }
            if (data) {
                if (line == ".\r\n") {
                    data = false;
                    Send(fd, "250 queued\r\n");
                }
                continue;
            }
            if (line.rfind("EHLO", 0) == 0)
                Send(fd, "250-test\r\n250 AUTH PLAIN\r\n");
            else if (line == "AUTH PLAIN\r\n") {
                credentials = true;
                Send(fd, "334 \r\n");
            } else if (line.rfind("AUTH", 0) == 0)
                Send(fd, "235 ok\r\n");
            else if (line.rfind("DATA", 0) == 0) {
                data = true;
                Send(fd, "354 go on\r\n");
            } else if (line.rfind("QUIT", 0) == 0) {
                Send(fd, "221 bye\r\n");
                break;
            } else
                Send(fd, "250 ok\r\n");
        }
        ::close(fd);
    }
    int m_listen = -1;
    std::thread m_thread;
};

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
    CopyRecordText(mail.szBody, "Email Sending Test\n.\nend");
    return mail;
}

using MailSending = ManagerLibraries;

TEST_F(MailSending, SendsTheMailToTheServerItNames)
{
    SmtpServer server;
    AlarmMailInfo mail = Mail(server.port);
    EXPECT_EQ(OSTREL_CALL(Kitbag, SendToMail, &mail), 0);
    server.Stop();
    const std::string& received = server.received;
    EXPECT_NE(received.find("MAIL FROM:<alarm@example.org>"), std::string::npos) << received;
    EXPECT_NE(received.find("RCPT TO:<guard@example.org>"), std::string::npos);
    EXPECT_NE(received.find("Subject: Email sending test\r\n"), std::string::npos);
    EXPECT_NE(received.find("\r\nEmail Sending Test\r\n..\r\nend\r\n"), std::string::npos) << "a lone dot is doubled";
}

TEST_F(MailSending, RefusesRequestsThatWouldChangeWhereOrWhatIsSent)
{
    struct Case {
        const char* what;
        void (*change)(AlarmMailInfo&);
    };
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
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    AlarmMailInfo mail = Mail(ntohs(address.sin_port));
    EXPECT_LT(OSTREL_CALL(Kitbag, SendToMail, &mail), 0);
}

} // namespace
