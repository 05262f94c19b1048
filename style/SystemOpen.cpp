#include "style/SystemOpen.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vesk
{
namespace
{
// Only calls that are safe between fork and exec in a process with other threads (the host's):
// no allocation, no lock, nothing that a library may have left half done.
void closeDescriptorsAbove2 (long highest)
{
    if (::close_range (3, ~0u, 0) == 0)
        return;
    for (long fd = 3; fd < highest; ++fd)
        ::close ((int) fd);
}
} // namespace

juce::File systemOpener()
{
    // The user's search path picks the opener, as the desktop's own tools do; entries that are not
    // absolute (an empty one means the current folder) are skipped, so the folder a host happens
    // to run in never supplies it.
    juce::StringArray folders;
    folders.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {});
    folders.addArray ({ "/usr/bin", "/bin", "/usr/local/bin" });
    for (const auto& folder : folders)
        if (juce::File::isAbsolutePath (folder))
            if (const auto program = juce::File (folder).getChildFile ("xdg-open");
                program.existsAsFile() && ::access (program.getFullPathName().toRawUTF8(), X_OK) == 0)
                return program;
    return juce::File ("/usr/bin/xdg-open");
}

bool openInSystem (const juce::String& target, const juce::File& opener)
{
    if (target.isEmpty() || target.startsWithChar ('-') || !opener.existsAsFile())
        return false;

    // Everything the children need is made before the first fork.
    auto program = opener.getFullPathName().toStdString();
    auto argument = target.toStdString();
    char* const arguments[] = { program.data(), argument.data(), nullptr };
    const long highest = ::sysconf (_SC_OPEN_MAX);
    // The opener's output goes nowhere rather than into the host's terminal or log.
    const int nowhere = ::open ("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere < 0)
        return false;

    // Two forks: the first child starts the opener and ends at once, so the opener is the
    // system's to reap when it ends, never the host's (whose SIGCHLD is not ours to handle) or
    // this module's (which may be unloaded long before then); and only the short-lived first
    // child is waited for here. _Fork runs none of the host's fork handlers.
    const pid_t starter = ::_Fork();
    if (starter == 0)
    {
        const pid_t openerProcess = ::_Fork();
        if (openerProcess != 0)
            ::_exit (openerProcess > 0 ? 0 : 1);
        // The opener inherits none of the host's files, sockets or pipes.
        ::dup2 (nowhere, STDOUT_FILENO);
        ::dup2 (nowhere, STDERR_FILENO);
        closeDescriptorsAbove2 (highest);
        ::execv (arguments[0], arguments);
        ::_exit (127);
    }
    ::close (nowhere);
    if (starter < 0)
        return false;

    int status = 0;
    while (::waitpid (starter, &status, 0) < 0)
        if (errno != EINTR)
            return true; // reaped already, by the host's handler or by a system told to
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace vesk
