#pragma once

// Both sides of a run in a private network where every name lookup stalls (PrivateNetwork.cpp):
// the test that starts a program there, and the program, which sees the lookups reach the name
// server that never answers and may answer them itself.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace ostrel::test
{
// What became of a program run in the private network.
struct PrivateNetworkRun
{
    // The system allows no namespaces without rights: nothing ran.
    bool unsupported = false;
    bool finishedInTime = false;
    // The exit status, or 128 + the signal that ended it.
    int exitCode = -1;
    // Standard output and error together.
    std::string output;

    // The program's "name=value" lines.
    std::map<std::string, std::string> values() const
    {
        std::map<std::string, std::string> found;
        std::istringstream lines (output);
        for (std::string line; std::getline (lines, line);)
            if (const auto equals = line.find ('='); equals != std::string::npos)
                found[line.substr (0, equals)] = line.substr (equals + 1);
        return found;
    }
};

// Runs the program through the launcher and waits for it, ending it when it outlasts timeoutMs.
inline PrivateNetworkRun runInPrivateNetwork (const std::vector<std::string>& launcherAndProgram, int timeoutMs)
{
    PrivateNetworkRun run;
    int output[2];
    if (::pipe2 (output, O_CLOEXEC) != 0)
        return run;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, output[1], STDERR_FILENO);
    std::vector<char*> arguments;
    for (const auto& argument : launcherAndProgram)
        arguments.push_back (const_cast<char*> (argument.c_str()));
    arguments.push_back (nullptr);

    pid_t child = -1;
    const bool started = posix_spawn (&child, arguments[0], &actions, nullptr, arguments.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    ::close (output[1]);
    if (!started)
    {
        ::close (output[0]);
        return run;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    for (;;)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
        pollfd readable { output[0], POLLIN, 0 };
        if (left <= 0 || ::poll (&readable, 1, (int) left) <= 0)
            break;
        char buffer[4096];
        const auto n = ::read (output[0], buffer, sizeof (buffer));
        if (n <= 0)
        {
            run.finishedInTime = true;
            break;
        }
        run.output.append (buffer, (size_t) n);
    }
    ::close (output[0]);
    if (!run.finishedInTime)
        ::kill (child, SIGKILL);

    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    run.unsupported = run.exitCode == 77;
    return run;
}

// In the program: the socket of the name server that never answers; -1 outside the private network.
inline int silentNameServer()
{
    const char* text = std::getenv ("OSTREL_SILENT_NAME_SERVER");
    return text != nullptr ? std::atoi (text) : -1;
}

// True once a query has reached the name server (and waits there), within timeoutMs.
inline bool waitForLookup (int timeoutMs)
{
    pollfd readable { silentNameServer(), POLLIN, 0 };
    return readable.fd >= 0 && ::poll (&readable, 1, timeoutMs) == 1;
}

// Answers every query waiting at the name server with "no such name", so that the lookups waiting
// for them end now. The number answered.
inline int answerLookups()
{
    const int server = silentNameServer();
    int answered = 0;
    for (;;)
    {
        std::uint8_t query[512];
        sockaddr_storage from {};
        socklen_t fromLength = sizeof (from);
        const auto n =
            ::recvfrom (server, query, sizeof (query), MSG_DONTWAIT, reinterpret_cast<sockaddr*> (&from), &fromLength);
        if (n < 12)
            return answered;

        // The header and the question as asked: a response (with recursion available) saying the
        // name does not exist, with nothing in the other sections.
        size_t end = 12;
        while (end < (size_t) n && query[end] != 0)
            end += query[end] + 1u;
        end += 1 + 4; // the root label, the type and the class
        if (end > (size_t) n)
            continue;
        std::vector<std::uint8_t> reply (query, query + end);
        reply[2] = (std::uint8_t) (0x80 | (query[2] & 0x79)); // response, the query's opcode and RD
        reply[3] = 0x80 | 3;                                  // recursion available, NXDOMAIN
        for (size_t i = 6; i < 12; ++i)
            reply[i] = 0; // no answer, authority or additional records
        if (::sendto (server, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*> (&from), fromLength) > 0)
            ++answered;
    }
}
} // namespace ostrel::test
