// Runs a program in a network of its own where every name lookup stalls, as it does offline with a
// name server that never answers. No rights are needed beyond the caller's own: the program gets
// new user, network and mount namespaces with
// - only the loopback device, carrying one more address (192.0.2.1, kept for documentation) since
//   the C library's resolver asks no name server while a machine has loopback addresses alone;
// - a name server on 127.0.0.1 that takes every query and never answers; its socket is handed to
//   the program, its number in OSTREL_SILENT_NAME_SERVER, so that the program can see a lookup
//   arrive and answer it when it chooses (PrivateNetwork.h);
// - its own resolv.conf and nsswitch.conf, seen by nothing else, that send every lookup there and
//   let the resolver wait 30 s for an answer;
// - with --without-libcurl, an empty file in the place of every libcurl, as on a system without it.
//
//   ostrel_private_network [--without-libcurl] program [arguments...]
//
// Exits with kUnsupported when the system allows no such namespaces (the tests skip then);
// otherwise the program replaces it, so its exit status is the program's own.

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kUnsupported = 77;
constexpr int kFailed = 70;

bool writeFile (const std::string& path, const std::string& text)
{
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write (fd, text.data(), text.size()) == (ssize_t) text.size();
    return ::close (fd) == 0 && written;
}

bool fail (const char* what)
{
    std::fprintf (stderr, "private network: %s: %s\n", what, std::strerror (errno));
    return false;
}

bool enterNamespaces()
{
    const auto uid = ::getuid();
    const auto gid = ::getgid();
    if (::unshare (CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS) != 0)
        return fail ("no user, network and mount namespaces");
    // The same ids inside as outside, so that files the program makes are the caller's.
    if (!writeFile ("/proc/self/setgroups", "deny") ||
        !writeFile ("/proc/self/uid_map", std::to_string (uid) + " " + std::to_string (uid) + " 1") ||
        !writeFile ("/proc/self/gid_map", std::to_string (gid) + " " + std::to_string (gid) + " 1"))
        return fail ("cannot map the user");
    return true;
}

bool setAddress (int s, const char* device, unsigned long request, const char* address)
{
    ifreq request4 {};
    std::strncpy (request4.ifr_name, device, IFNAMSIZ - 1);
    auto* in = reinterpret_cast<sockaddr_in*> (&request4.ifr_addr);
    in->sin_family = AF_INET;
    ::inet_pton (AF_INET, address, &in->sin_addr);
    return ::ioctl (s, request, &request4) == 0;
}

bool raiseLoopback()
{
    const int s = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return fail ("no socket");
    ifreq flags {};
    std::strncpy (flags.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl (s, SIOCGIFFLAGS, &flags) == 0;
    flags.ifr_flags |= IFF_UP | IFF_RUNNING;
    up = up && ::ioctl (s, SIOCSIFFLAGS, &flags) == 0 && setAddress (s, "lo:1", SIOCSIFADDR, "192.0.2.1") &&
         setAddress (s, "lo:1", SIOCSIFNETMASK, "255.255.255.255");
    ::close (s);
    return up || fail ("cannot set up the loopback device");
}

// The socket of the name server that never answers, left open for the program; -1 on failure.
int silentNameServer()
{
    const int s = ::socket (AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (53);
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    if (s < 0 || ::bind (s, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
    {
        fail ("no name server socket");
        return -1;
    }
    return s;
}

bool bindOver (const std::string& source, const std::string& target)
{
    if (::mount (source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0)
        return true;
    std::fprintf (stderr, "private network: cannot put %s in place: %s\n", target.c_str(), std::strerror (errno));
    return false;
}

// Every libcurl the dynamic loader could find by the names the plug-in loads.
std::vector<std::string> libcurlFiles()
{
    std::vector<std::string> found;
    for (const char* folder :
         { "/usr/lib/x86_64-linux-gnu", "/lib/x86_64-linux-gnu", "/usr/lib64", "/usr/lib", "/usr/local/lib" })
        for (const char* name : { "libcurl.so.4", "libcurl-gnutls.so.4" })
        {
            char resolved[PATH_MAX];
            const auto path = std::string (folder) + "/" + name;
            // Each once: a second mount over the same file would land on the first one's source.
            if (::realpath (path.c_str(), resolved) != nullptr &&
                std::find (found.begin(), found.end(), resolved) == found.end())
                found.emplace_back (resolved);
        }
    return found;
}

// The files seen in place of the system's: written to a folder of their own, put in place, and
// removed again (what is put in place stays readable until the namespace ends).
bool replaceSystemFiles (bool withoutLibcurl)
{
    // Mounts made here stay in this namespace.
    if (::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return fail ("cannot make the mounts private");

    char folderName[] = "/tmp/ostrel-private-network-XXXXXX";
    if (::mkdtemp (folderName) == nullptr)
        return fail ("no temporary folder");
    const std::string folder = folderName;
    const auto resolv = folder + "/resolv.conf";
    const auto nsswitch = folder + "/nsswitch.conf";
    const auto empty = folder + "/empty";

    bool placed = writeFile (resolv, "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n") &&
                  writeFile (nsswitch, "hosts: files dns\n") && writeFile (empty, "") &&
                  bindOver (resolv, "/etc/resolv.conf") && bindOver (nsswitch, "/etc/nsswitch.conf");
    if (placed && withoutLibcurl)
        for (const auto& library : libcurlFiles())
            placed = placed && bindOver (empty, library);

    for (const auto& file : { resolv, nsswitch, empty })
        ::unlink (file.c_str());
    ::rmdir (folder.c_str());
    return placed;
}
} // namespace

int main (int argc, char** argv)
{
    int first = 1;
    const bool withoutLibcurl = argc > 1 && std::strcmp (argv[1], "--without-libcurl") == 0;
    if (withoutLibcurl)
        ++first;
    if (first >= argc)
    {
        std::fprintf (stderr, "usage: %s [--without-libcurl] program [arguments...]\n", argv[0]);
        return kFailed;
    }

    if (!enterNamespaces())
        return kUnsupported;
    if (!raiseLoopback())
        return kUnsupported;
    const int nameServer = silentNameServer();
    if (nameServer < 0 || !replaceSystemFiles (withoutLibcurl))
        return kUnsupported;

    ::setenv ("OSTREL_SILENT_NAME_SERVER", std::to_string (nameServer).c_str(), 1);
    ::execvp (argv[first], argv + first);
    std::fprintf (stderr, "private network: cannot run %s: %s\n", argv[first], std::strerror (errno));
    return kFailed;
}
