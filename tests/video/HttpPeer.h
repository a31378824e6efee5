/*
 * Accepts connections on a background thread, parses one request from each, passes it to the
 * handler and writes the reply. The constructor opens the listening socket and starts the thread;
 * the destructor stops and joins it before closing the sockets. Connections are served one after
 * another, so a slow client or handler delays those behind it. The test's thread and the server
 * thread share the request list under a mutex and the stop flag as an atomic.
 */
#pragma once

// A small HTTP/1.1 server on 127.0.0.1 that plays a camera or a recorder in
// the tests: it keeps every request it receives (request line, headers, body)
// and answers each with what the test's handler returns. One request per
// connection; the answer closes it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::test {

struct HttpRequest {
    std::string requestLine;              // as received, without the line end
    std::string method;
    std::string path;                     // the text between the method and the version
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

struct HttpAnswer {
    int status = 200;
    std::string reason = "OK";
    std::string contentType = "text/xml; charset=utf-8";
    std::string body;
    std::vector<std::string> extraHeaders;  // full header lines
    bool silent = false;                    // never answer; the connection stays open
};

class HttpPeer {
public:
    using Handler = std::function<HttpAnswer(const HttpRequest&)>;

    // The handler runs on the server thread, so whatever it uses must outlive that thread and bear
    // being used from there.
    explicit HttpPeer(Handler handler) : m_handler(std::move(handler))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, so several peers can run side by side;
        // getsockname below reads back the number chosen.
        address.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listen, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, since Serve needs the listening socket and the other members ready. A
        // client connecting before the thread first polls waits in the listen queue.
        m_thread = std::thread([this] { Serve(); });
    }
    ~HttpPeer()
    {
        m_stop = true;
        // Serve and ReadSome poll for at most 50 ms at a time, so they soon notice the stop flag;
        // a handler still running is waited for. Only after the join may m_held be read here
        // without a lock.
        m_thread.join();
        for (int fd : m_held)
            ::close(fd);
        ::close(m_listen);
    }
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    int Port() const { return m_port; }
    // Returns a copy, so the caller can go through it while the server thread adds more.
    std::vector<HttpRequest> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_requests;
    }

    // The name must be given in lower case, as the keys are stored that way. A missing header and
    // an empty one both give an empty string.
    static std::string Header(const HttpRequest& request, const std::string& name)
    {
        auto it = request.headers.find(name);
        return it == request.headers.end() ? std::string() : it->second;
    }

private:
    void Serve()
    {
        while (!m_stop) {
            pollfd fd{m_listen, POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0)
                continue;
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0)
                continue;
            HttpRequest request;
            // A request that breaks off or takes too long is neither recorded nor shown to the
            // handler.
            if (!ReadRequest(client, request)) {
                ::close(client);
                continue;
            }
            // Called before the lock is taken, so a handler may call Requests() itself; it then
            // sees the earlier requests but not the current one.
            HttpAnswer answer = m_handler(request);
            {
                std::lock_guard<std::mutex> lock(m_lock);
                // Stored before any reply is sent, so a client that has its answer can count on
                // finding its request in the list.
                m_requests.push_back(request);
            }
            if (answer.silent) {
                // Keeping the descriptor open makes the client wait instead of seeing a closed
                // connection; the destructor closes it.
                m_held.push_back(client);
                continue;
            }
            std::string text = "HTTP/1.1 " + std::to_string(answer.status) + " " + answer.reason + "\r\n";
            text += "Content-Type: " + answer.contentType + "\r\n";
            text += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
            for (const std::string& line : answer.extraHeaders)
                text += line + "\r\n";
            text += "Connection: close\r\n\r\n" + answer.body;
            SendAll(client, text);
            ::shutdown(client, SHUT_WR);
            ::close(client);
        }
    }

    bool ReadRequest(int client, HttpRequest& request)
    {
        std::string data;
        size_t headerEnd = std::string::npos;
        char buffer[4096];
        // One deadline covers headers and body together, so a client that trickles bytes cannot
        // stretch the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (headerEnd == std::string::npos) {
            if (!ReadSome(client, buffer, sizeof buffer, data, deadline))
                return false;
            // Searches all the data so far, because the blank line may be split between two reads.
            headerEnd = data.find("\r\n\r\n");
        }
        const std::string head = data.substr(0, headerEnd);
        // The read that completed the headers may already hold the start of the body, or all of
        // it.
        std::string body = data.substr(headerEnd + 4);
        size_t lineEnd = head.find("\r\n");
        request.requestLine = head.substr(0, lineEnd);
        const size_t firstBlank = request.requestLine.find(' ');
        // Splitting at the first and last blank keeps blanks inside the path. POST /svc HTTP/1.1
        // has them at 4 and 9, which gives the four characters /svc; with a single blank the path
        // stays empty.
        const size_t lastBlank = request.requestLine.rfind(' ');
        request.method = request.requestLine.substr(0, firstBlank);
        if (firstBlank != std::string::npos && lastBlank > firstBlank)
            request.path = request.requestLine.substr(firstBlank + 1, lastBlank - firstBlank - 1);
        while (lineEnd != std::string::npos) {
            const size_t start = lineEnd + 2;
            // Moved on before the colon check, so skipping a line without a colon still advances
            // the loop.
            lineEnd = head.find("\r\n", start);
            const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos
                                                                                     : lineEnd - start);
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name = line.substr(0, colon);
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            size_t valueStart = line.find_first_not_of(' ', colon + 1);
            // A repeated header overwrites the earlier value.
            request.headers[name] = valueStart == std::string::npos ? std::string() : line.substr(valueStart);
        }
        // Without a Content-Length this is 0, and the body is just what came along with the
        // headers.
        const size_t length = std::strtoul(Header(request, "content-length").c_str(), nullptr, 10);
        while (body.size() < length) {
            std::string more;
            if (!ReadSome(client, buffer, sizeof buffer, more, deadline))
                return false;
            body += more;
        }
        request.body = body;
        return true;
    }

    // Appends the bytes of one successful receive, at most size of them. Returns false when the
    // client closes, on an error, at the deadline or when the peer is stopping.
    bool ReadSome(int client, char* buffer, size_t size, std::string& data,
                  std::chrono::steady_clock::time_point deadline)
    {
        while (std::chrono::steady_clock::now() < deadline && !m_stop) {
            pollfd fd{client, POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0)
                continue;
            const ssize_t got = ::recv(client, buffer, size, 0);
            if (got <= 0)
                return false;
            data.append(buffer, static_cast<size_t>(got));
            return true;
        }
        return false;
    }

    static void SendAll(int client, const std::string& text)
    {
        size_t sent = 0;
        while (sent < text.size()) {
            // A send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a client
            // that has hung up into an error return, where SIGPIPE would by default end the test
            // process.
            const ssize_t n = ::send(client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // Guards m_requests only; mutable so that the const Requests() can lock it.
    mutable std::mutex m_lock;
    std::vector<HttpRequest> m_requests;
    std::vector<int> m_held;
};

} // namespace ostrel::test
