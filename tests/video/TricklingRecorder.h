#pragma once

// A recorder on 127.0.0.1 that takes every request and then answers one byte
// at a time, a byte every `period`, for as long as the client listens: an
// answer that never ends, though no single wait for a byte is long. Serves
// any number of connections at once; keeps the headers of each request.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::test {

class TricklingRecorder {
public:
    explicit TricklingRecorder(std::chrono::milliseconds period) : m_period(period)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listen, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_accept = std::thread([this] { Accept(); });
    }
    ~TricklingRecorder()
    {
        m_stop = true;
        m_accept.join();
        for (std::thread& thread : m_connections)
            thread.join();
        ::close(m_listen);
    }
    TricklingRecorder(const TricklingRecorder&) = delete;
    TricklingRecorder& operator=(const TricklingRecorder&) = delete;

    int Port() const { return m_port; }
    // The head (request line and headers) of every request taken.
    std::vector<std::string> Heads() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_heads;
    }

private:
    void Accept()
    {
        while (!m_stop) {
            pollfd fd{m_listen, POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0)
                continue;
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client >= 0)
                m_connections.emplace_back([this, client] { Serve(client); });
        }
    }

    void Serve(int client)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && !m_stop) {
            pollfd fd{client, POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0)
                continue;
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, static_cast<size_t>(got));
        }
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_heads.push_back(request.substr(0, request.find("\r\n\r\n")));
        }
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n"
                                 "Content-Length: 100000000\r\n\r\n<";
        auto next = std::chrono::steady_clock::now();
        for (size_t at = 0; !m_stop; ++at) {
            const char byte = at < head.size() ? head[at] : ' ';
            if (::send(client, &byte, 1, MSG_NOSIGNAL) != 1)
                break;
            next += m_period;
            while (!m_stop && std::chrono::steady_clock::now() < next)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(client);
    }

    std::chrono::milliseconds m_period;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_accept;
    std::vector<std::thread> m_connections; // touched by the accepting thread only, until it ends
    mutable std::mutex m_lock;
    std::vector<std::string> m_heads;
};

} // namespace ostrel::test
