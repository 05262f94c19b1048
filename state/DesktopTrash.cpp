#include "state/DesktopTrash.h"

#if JUCE_LINUX || JUCE_BSD

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvra
{
namespace
{
// Private to the user: the trash holds whatever they delete.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kInfoFileMode = 0600;

const juce::String kInfoExtension { ".trashinfo" };

// Each taken name costs a look at two files; a trash with this many files of one name has
// something wrong with it, and the file is left where it is rather than searched on for longer.
constexpr int kMostNamesTried = 10000;

std::string pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

// The folder's file of that name, joined by hand: getChildFile would take a name starting with
// "~" for a home folder, and one starting with "../" for a way out.
juce::File childOf (const juce::File& folder, const juce::String& name)
{
    return juce::File (folder.getFullPathName() + "/" + name);
}

bool isWritableFolder (const juce::File& folder)
{
    return ::access (pathOf (folder).c_str(), W_OK | X_OK) == 0;
}

bool isFolder (const std::string& path)
{
    struct stat info;
    return ::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
}

// Makes the folder and its missing parents, each private to the user. True when it is there as
// a folder, made now or earlier.
bool makeFolder (const juce::File& folder)
{
    const auto path = pathOf (folder);
    struct stat info;
    if (::stat (path.c_str(), &info) == 0)
        return S_ISDIR (info.st_mode);
    if (errno != ENOENT)
        return false;

    const auto parent = folder.getParentDirectory();
    if (parent == folder || !makeFolder (parent))
        return false;
    // Another process may have made it meanwhile.
    return ::mkdir (path.c_str(), kFolderMode) == 0 || (errno == EEXIST && isFolder (path));
}

// The path as the path of a URL: every byte outside RFC 2396's unreserved characters as "%XX",
// the separators kept. Names in any language and with any punctuation then read back exactly.
std::string escapedPath (const juce::String& path)
{
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    static constexpr const char* kKept = "-_.!~*'()/";

    std::string escaped;
    for (const auto* c = path.toRawUTF8(); *c != 0; ++c)
    {
        const auto byte = static_cast<unsigned char> (*c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            std::strchr (kKept, byte) != nullptr)
        {
            escaped += static_cast<char> (byte);
        }
        else
        {
            escaped += '%';
            escaped += kHexDigits[byte >> 4];
            escaped += kHexDigits[byte & 0x0f];
        }
    }
    return escaped;
}

// Local time without a zone, as file managers read it: "2024-03-09T14:05:00".
std::string localTimeNow()
{
    const auto now = std::time (nullptr);
    std::tm local {};
    char text[sizeof ("YYYY-MM-DDThh:mm:ss")] {};
    if (::localtime_r (&now, &local) == nullptr ||
        std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &local) == 0)
        return {};
    return text;
}

// The name for the attempt: the file's own first, then " 2", " 3"… before the extension. A
// leading dot starts a hidden name, not an extension.
juce::String nameForAttempt (const juce::String& fileName, int attempt)
{
    if (attempt == 1)
        return fileName;

    const auto dot = fileName.lastIndexOfChar ('.');
    const auto stemLength = dot > 0 ? dot : fileName.length();
    return fileName.substring (0, stemLength) + " " + juce::String (attempt) + fileName.substring (stemLength);
}

bool writeAll (int descriptor, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size())
    {
        const auto result = ::write (descriptor, text.data() + written, text.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        written += static_cast<std::size_t> (result);
    }
    return true;
}

// Renames without replacing what is at the target. Where the file system cannot refuse to
// replace, the caller's look just before has to do.
int renameWithoutReplacing (const std::string& from, const std::string& to)
{
#if JUCE_LINUX && defined(RENAME_NOREPLACE)
    if (::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
#endif
    return ::rename (from.c_str(), to.c_str());
}

// What became of one attempt at a name.
enum class Attempt
{
    moved,
    nameTaken,
    failed
};

Attempt tryName (const juce::File& file, const juce::File& filesFolder, const juce::File& infoFolder,
                 const juce::String& name, const std::string& infoText)
{
    const auto target = pathOf (childOf (filesFolder, name));
    struct stat existing;
    // A file left in the trash without its info file, as the framework's trash leaves them,
    // still takes its name.
    if (::lstat (target.c_str(), &existing) == 0)
        return Attempt::nameTaken;
    if (errno != ENOENT)
        return Attempt::failed;

    // The info file comes first and claims the name: another program trashing at the same
    // moment finds it taken.
    const auto infoPath = pathOf (childOf (infoFolder, name + kInfoExtension));
    const auto descriptor = ::open (infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kInfoFileMode);
    if (descriptor < 0)
        return errno == EEXIST ? Attempt::nameTaken : Attempt::failed;

    const auto written = writeAll (descriptor, infoText);
    if (::close (descriptor) == 0 && written)
    {
        if (renameWithoutReplacing (pathOf (file), target) == 0)
            return Attempt::moved;
        // Taken in the moment between the look and the rename.
        if (errno == EEXIST)
        {
            ::unlink (infoPath.c_str());
            return Attempt::nameTaken;
        }
    }

    // An info file without its file would list a deleted file that cannot be restored.
    ::unlink (infoPath.c_str());
    return Attempt::failed;
}
} // namespace

juce::File homeTrashFolder()
{
    // A relative path is to be ignored, not taken from wherever the host was started.
    const auto* dataHome = std::getenv ("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
        return juce::File (juce::CharPointer_UTF8 (dataHome)).getChildFile ("Trash");

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (home == juce::File())
        return {};
    return home.getChildFile (".local/share/Trash");
}

bool homeTrashCanTakeFrom (const juce::File& folder)
{
    const auto trash = homeTrashFolder();
    if (trash == juce::File() || folder == juce::File())
        return false;

    // The nearest existing path of each; st_dev tells their file systems apart.
    const auto nearestExisting = [] (juce::File f, struct stat& info)
    {
        while (::stat (pathOf (f).c_str(), &info) != 0)
        {
            if (errno != ENOENT || f.getParentDirectory() == f)
                return juce::File();
            f = f.getParentDirectory();
        }
        return f;
    };

    struct stat trashInfo;
    const auto trashOrParent = nearestExisting (trash, trashInfo);
    if (trashOrParent == juce::File() || !S_ISDIR (trashInfo.st_mode))
        return false;

    // What is missing is made in the nearest existing folder, and each file goes into "files" and
    // "info".
    if (trashOrParent != trash)
    {
        if (!isWritableFolder (trashOrParent))
            return false;
    }
    else
    {
        for (const auto* name : { "files", "info" })
        {
            const auto child = trash.getChildFile (name);
            struct stat childInfo;
            if (::stat (pathOf (child).c_str(), &childInfo) != 0)
            {
                if (errno != ENOENT || !isWritableFolder (trash))
                    return false;
            }
            else if (!S_ISDIR (childInfo.st_mode) || !isWritableFolder (child))
            {
                return false;
            }
        }
    }

    struct stat folderInfo;
    return nearestExisting (folder, folderInfo) != juce::File() && folderInfo.st_dev == trashInfo.st_dev;
}

bool moveToHomeTrash (const juce::File& file)
{
    struct stat fileInfo;
    if (file == juce::File() || ::lstat (pathOf (file).c_str(), &fileInfo) != 0 || S_ISDIR (fileInfo.st_mode))
        return false;

    const auto trash = homeTrashFolder();
    if (trash == juce::File())
        return false;
    // The trash's "directorysizes" cache lists trashed folders only, so it stays as it is.
    const auto filesFolder = trash.getChildFile ("files");
    const auto infoFolder = trash.getChildFile ("info");
    if (!makeFolder (filesFolder) || !makeFolder (infoFolder))
        return false;

    const auto deletionDate = localTimeNow();
    if (deletionDate.empty())
        return false;
    const auto infoText =
        "[Trash Info]\nPath=" + escapedPath (file.getFullPathName()) + "\nDeletionDate=" + deletionDate + "\n";

    const auto fileName = file.getFileName();
    for (int attempt = 1; attempt <= kMostNamesTried; ++attempt)
    {
        switch (tryName (file, filesFolder, infoFolder, nameForAttempt (fileName, attempt), infoText))
        {
            case Attempt::moved:
                return true;
            case Attempt::failed:
                return false;
            case Attempt::nameTaken:
                break;
        }
    }
    return false;
}
} // namespace kelvra

#endif
