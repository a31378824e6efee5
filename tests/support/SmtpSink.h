/*
 * Runs a scripted SMTP conversation with one client on a thread of its own. The constructor opens
 * the port and starts the thread, Serve answers line by line and records what it reads, and Stop
 * waits for it to end. The recorded fields have no lock, so a test reads them only after Stop.
 */
#pragma once

// A small SMTP server on 127.0.0.1 for the tests: answers one session as a
// plain server without STARTTLS that takes any login, and keeps what the
// client sent.

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace ostrel::test {

class SmtpSink {
public:
    SmtpSink()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        // The port stays 0 from the zeroed struct, so the system picks a free one, which
        // getsockname then reports.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        // Listening starts before the constructor returns, so a client can connect at once even if
        // the thread has not reached accept yet.
        EXPECT_EQ(::listen(m_listen, 1), 0);
        m_thread = std::thread([this] { Serve(); });
    }
    ~SmtpSink() { Stop(); }
    // Ends the session's thread; `received` is complete after it.
    void Stop()
    {
        // A second call, such as the destructor's after a test's own, finds the thread joined and
        // does not close the socket again.
        if (!m_thread.joinable())
            return;
        ::shutdown(m_listen, SHUT_RDWR);
        // The shutdown wakes an accept that no client answered, but does not end a session under
        // way: that needs QUIT or a closed connection, or this waits on.
        m_thread.join();
        ::close(m_listen);
    }
    int port = 0;
    std::string received; // every line the client sent, CRLF kept
    std::vector<std::string> commands; // the lines sent outside DATA, CRLF kept
    std::string data;                  // what came between DATA and the final dot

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
        // The connection ended or failed; a line without its CRLF is dropped and never recorded.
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
            // The line after a bare AUTH PLAIN is the login itself, so it goes into `received` but
            // not into `commands`.
            if (credentials) {
                credentials = false;
                Send(fd, "235 ok\r\n");
                continue;
            }
            if (data) {
                if (line == ".\r\n") {
                    data = false;
                    Send(fd, "250 queued\r\n");
                } else {
                    // Kept as sent: a leading dot that the client doubled stays doubled.
                    this->data += line;
                }
                continue;
            }
            commands.push_back(line);
            if (line.rfind("EHLO", 0) == 0)
                Send(fd, "250-test\r\n250 AUTH PLAIN\r\n");
            else if (line == "AUTH PLAIN\r\n") {
                // Only the bare command gets here; with the credentials on the same line, the
                // prefix test below accepts the login at once.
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

} // namespace ostrel::test
