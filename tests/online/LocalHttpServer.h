#pragma once

#include "tests/support/MessagePump.h"

#include <juce_core/juce_core.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::test
{
// A small HTTP/1.1 server on 127.0.0.1 (a port the system picks) for the online tests, so that
// nothing of theirs reaches the network. One connection at a time, each closed after its reply.
// Each path has a route that writes the whole reply; unknown paths get 404.
class LocalHttpServer
{
public:
    struct Request
    {
        std::string method, path, body;
        std::map<std::string, std::string> headers; // names in lower case
    };

    class Connection
    {
    public:
        explicit Connection (int s, const std::atomic<bool>& stopFlag)
            : fd (s)
            , stopping (stopFlag)
        {
        }

        // False once the client has gone or the server stops.
        bool send (const std::string& bytes)
        {
            size_t done = 0;
            while (done < bytes.size())
            {
                if (stopping)
                    return false;
                const auto n = ::send (fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
                if (n <= 0)
                    return false;
                done += (size_t) n;
            }
            return true;
        }

        bool stopRequested() const { return stopping; }

    private:
        int fd;
        const std::atomic<bool>& stopping;
    };

    using Route = std::function<void (const Request&, Connection&)>;

    LocalHttpServer()
    {
        listener = ::socket (AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt (listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        ::listen (listener, 8);
        socklen_t length = sizeof (address);
        ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length);
        boundPort = ntohs (address.sin_port);
        worker = std::thread ([this] { serve(); });
    }

    ~LocalHttpServer()
    {
        stop = true;
        worker.join();
        ::close (listener);
    }

    int port() const { return boundPort; }

    juce::String url (const juce::String& path) const { return "http://127.0.0.1:" + juce::String (boundPort) + path; }

    void route (const std::string& path, Route r)
    {
        const std::lock_guard<std::mutex> guard (mutex);
        routes[path] = std::move (r);
    }

    std::vector<Request> requests() const
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return received;
    }

    // A complete reply with a Content-Length.
    static std::string reply (int status, const std::string& body, const std::string& extraHeaders = {})
    {
        return "HTTP/1.1 " + std::to_string (status) + " Status\r\nContent-Length: " + std::to_string (body.size()) +
               "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
    }

    static Route text (int status, const std::string& body)
    {
        return [status, body] (const Request&, Connection& c) { c.send (reply (status, body)); };
    }

    static Route redirect (int status, const std::string& location)
    {
        return [status, location] (const Request&, Connection& c)
        { c.send (reply (status, {}, "Location: " + location + "\r\n")); };
    }

private:
    void serve()
    {
        while (!stop)
        {
            pollfd p { listener, POLLIN, 0 };
            if (::poll (&p, 1, kStopCheckMs) <= 0)
                continue;
            const int fd = ::accept (listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            handle (fd);
            ::close (fd);
        }
    }

    // Reads one request: the head up to the empty line, then Content-Length bytes of body. A client
    // on a busy machine may be slow to send it: it gets seconds, but a stop is seen at once.
    bool readRequest (int fd, Request& request)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + kRequestPatienceMs * testTimeScale();
        std::string data;
        char buffer[4096];
        size_t headEnd = std::string::npos;
        size_t wanted = 0;
        for (;;)
        {
            if (headEnd == std::string::npos)
            {
                headEnd = data.find ("\r\n\r\n");
                if (headEnd != std::string::npos)
                {
                    parseHead (data.substr (0, headEnd), request);
                    const auto length = request.headers.find ("content-length");
                    wanted = length != request.headers.end() ? (size_t) std::stoul (length->second) : 0;
                }
            }
            if (headEnd != std::string::npos && data.size() >= headEnd + 4 + wanted)
            {
                request.body = data.substr (headEnd + 4, wanted);
                return true;
            }

            pollfd p { fd, POLLIN, 0 };
            int ready = 0;
            while (!stop && ready == 0 && juce::Time::getMillisecondCounterHiRes() < deadline)
                ready = ::poll (&p, 1, kStopCheckMs);
            if (stop || ready <= 0)
                return false;
            const auto n = ::recv (fd, buffer, sizeof (buffer), 0);
            if (n <= 0)
                return false;
            data.append (buffer, (size_t) n);
        }
    }

    static void parseHead (const std::string& head, Request& request)
    {
        const auto lines = juce::StringArray::fromLines (juce::String (head));
        const auto first = juce::StringArray::fromTokens (lines[0], " ", "");
        request.method = first[0].toStdString();
        request.path = first[1].toStdString();
        for (int i = 1; i < lines.size(); ++i)
        {
            const auto name = lines[i].upToFirstOccurrenceOf (":", false, false).trim().toLowerCase();
            request.headers[name.toStdString()] =
                lines[i].fromFirstOccurrenceOf (":", false, false).trim().toStdString();
        }
    }

    void handle (int fd)
    {
        Request request;
        if (!readRequest (fd, request))
            return;

        Route r;
        {
            const std::lock_guard<std::mutex> guard (mutex);
            received.push_back (request);
            const auto found = routes.find (request.path);
            if (found != routes.end())
                r = found->second;
        }
        Connection connection (fd, stop);
        if (r)
            r (request, connection);
        else
            connection.send (reply (404, "not here"));
    }

    static constexpr int kRequestPatienceMs = 10000;
    // How often a wait of the server's looks whether it is to stop.
    static constexpr int kStopCheckMs = 20;

    int listener = -1;
    int boundPort = 0;
    std::atomic<bool> stop { false };
    mutable std::mutex mutex;
    std::map<std::string, Route> routes;
    std::vector<Request> received;
    std::thread worker;
};

// Routes that a hostile or broken update service might answer with.
namespace routes
{
// One byte every 200 ms of a reply that claims a small length it never reaches.
inline LocalHttpServer::Route slowDrip()
{
    return [] (const LocalHttpServer::Request&, LocalHttpServer::Connection& c)
    {
        if (!c.send ("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n"))
            return;
        while (!c.stopRequested() && c.send ("["))
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
    };
}

// A body of the given size, sent in pieces until the client stops reading. Without a length
// announced, the body simply runs until the connection closes.
inline LocalHttpServer::Route largeBody (size_t size, bool announceLength, char fill = ' ')
{
    return [size, announceLength, fill] (const LocalHttpServer::Request&, LocalHttpServer::Connection& c)
    {
        const auto length = announceLength ? "Content-Length: " + std::to_string (size) + "\r\n" : std::string();
        if (!c.send ("HTTP/1.1 200 OK\r\n" + length + "Connection: close\r\n\r\n"))
            return;
        const std::string piece (64 * 1024, fill);
        for (size_t sent = 0; sent < size; sent += piece.size())
            if (!c.send (piece.substr (0, std::min (piece.size(), size - sent))))
                return;
    };
}
} // namespace routes
} // namespace ostrel::test
