#include "state/SettingsStore.h"
#include "online/Log.h"
#include "state/FileLock.h"
#include "state/SafeFileWrite.h"
#include "tests/state/TempHome.h"
#include "tests/support/ForkedChild.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
juce::File settingsFile()
{
    return vesk::settings::options().getDefaultFile();
}

// The file as another process would see it.
juce::String valueOnDisk (const juce::String& key)
{
    juce::PropertiesFile fromDisk (vesk::settings::options());
    return fromDisk.getValue (key, "<absent>");
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// Names of the temporary files of writes in the settings folder.
juce::StringArray temporaryFiles()
{
    juce::StringArray names;
    for (const auto& name : kelvra::fileNamesIn (vesk::settings::folder()))
        if (kelvra::temporaryFileTarget (vesk::settings::folder().getChildFile (name)).isNotEmpty())
            names.add (name);
    return names;
}

// Lets the framework's shut-down list release the shared file, as a host's shut-down does; the
// next call of properties() loads it from disk again.
void releaseStore()
{
    juce::ScopedJuceInitialiser_GUI framework;
    vesk::settings::properties(); // registers the releaser
}

// A full disk, as far as this process can tell: a write past the limit is cut short, the system
// writing what fits and reporting the shorter count. Root ignores file permissions, but not this.
class FileSizeLimit
{
public:
    explicit FileSizeLimit (juce::int64 bytes)
    {
        getrlimit (RLIMIT_FSIZE, &saved);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto limited = saved;
        limited.rlim_cur = static_cast<rlim_t> (bytes);
        active = setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

    bool active = false;

private:
    struct rlimit saved
    {
    };
    void (*previousHandler) (int) = nullptr;
};

// Long enough that the file no longer fits in the old file's size.
const juce::String kLongList { "U:Pad\nF:Vocal Silk\nF:Big Air\nU:A preset with a long name\nF:Hot Tube\n"
                               "U:Another long preset name for the list" };

class SettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ostrel::test::resetLibraryState();
        // As the plug-in does: what the store tells support goes to the log.
        vesk::settings::setReporter (&vesk::diagnostics::appendLog);
    }
    void TearDown() override { vesk::settings::setReporter (nullptr); }
};
} // namespace

TEST_F (SettingsStoreTest, FileIsSettingsXmlInVeskDspOstrelAndFolderCreatesNothing)
{
    const auto expectedFolder = ostrel::test::tempHome().getChildFile ("Vesk DSP").getChildFile ("OSTREL");
    expectedFolder.getParentDirectory().deleteRecursively();

    EXPECT_EQ (vesk::settings::folder(), expectedFolder);
    EXPECT_EQ (settingsFile(), expectedFolder.getChildFile ("settings.xml"));
    EXPECT_FALSE (expectedFolder.exists()) << "asking for the folder must not create it";

    const auto o = vesk::settings::options();
    EXPECT_EQ (o.millisecondsBeforeSaving, 0) << "every change is saved at once";
    EXPECT_EQ (o.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_FALSE (o.ignoreCaseOfKeyNames);
    EXPECT_FALSE (o.commonToAllUsers);
    EXPECT_FALSE (o.doNotSave);
    EXPECT_EQ (o.processLock, nullptr);
}

TEST_F (SettingsStoreTest, OneWriteCreatesTheFileAndFoldersWithoutWaiting)
{
    vesk::settings::folder().getParentDirectory().deleteRecursively();
    auto* settings = vesk::settings::properties();
    EXPECT_FALSE (settings->containsKey ("tooltips"))
        << "a first start has no values, so every reader gets its default";

    settings->setValue ("tooltips", false);

    ASSERT_TRUE (settingsFile().existsAsFile()) << "no timer may stand between a change and the file";
    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    auto* value = xml->getChildByAttribute ("name", "tooltips");
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (value->getStringAttribute ("val"), "0") << "booleans are stored as 1 and 0";
}

TEST_F (SettingsStoreTest, KeysDifferingOnlyInCaseAreDifferentKeys)
{
    auto* settings = vesk::settings::properties();
    settings->setValue ("Tooltips", false);
    vesk::settings::save();

    EXPECT_TRUE (settings->getBoolValue ("tooltips", true));
    EXPECT_FALSE (settings->containsKey ("tooltips"));
    EXPECT_EQ (valueOnDisk ("tooltips"), "<absent>");
    EXPECT_EQ (valueOnDisk ("Tooltips"), "0");
}

TEST_F (SettingsStoreTest, EveryCallerInTheProcessSharesOneFileObject)
{
    juce::PropertiesFile* fromOtherThread = nullptr;
    std::thread other (
        [&]
        {
            fromOtherThread = vesk::settings::properties();
            fromOtherThread->setValue ("eqCurve", true);
        });
    other.join();

    auto* here = vesk::settings::properties();
    EXPECT_EQ (here, fromOtherThread);
    EXPECT_TRUE (here->getBoolValue ("eqCurve", false)) << "a change by one instance is seen by the other at once";
}

TEST_F (SettingsStoreTest, FrameworkShutDownReleasesTheFileAndTheNextCallReloadsItFromDisk)
{
    {
        juce::ScopedJuceInitialiser_GUI framework;
        vesk::settings::properties()->setValue ("presetKeepOpen", true);
    } // the shut-down list runs here and must let go of the file

    // Another process changes the file meanwhile; a file object kept alive would not see it.
    juce::PropertiesFile elsewhere (vesk::settings::options());
    elsewhere.setValue ("quickStartSeen", true);
    elsewhere.saveIfNeeded();

    auto* reloaded = vesk::settings::properties();
    EXPECT_TRUE (reloaded->getBoolValue ("presetKeepOpen", false)) << "the value saved at release";
    EXPECT_TRUE (reloaded->getBoolValue ("quickStartSeen", false)) << "read again from disk";
}

TEST_F (SettingsStoreTest, WithoutFrameworkShutDownTheSameObjectStays)
{
    // No message manager, so there is no shut-down list to hook: the file lives on.
    ASSERT_EQ (juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    auto* first = vesk::settings::properties();
    juce::DeletedAtShutdown::deleteAll();
    EXPECT_EQ (vesk::settings::properties(), first);
}

TEST_F (SettingsStoreTest, SavedFileIsByteForByteWhatTheFrameworkWritesAndLoadsBothWays)
{
    // Key, value: every kind of text the framework treats apart.
    const std::pair<const char*, juce::String> values[] = {
        { "tooltips", "0" },
        { "favourites", "U:Pad\nF:Vocal Silk" },                                   // lines
        { "hiddenPresets", juce::String::fromUTF8 ("Cr\xc3\xa8me \xe2\x9c\x93") }, // beyond ASCII
        { "updateUrl", "https://example.com/m.json?a=1&b=\"<2>\"" },               // characters that are escaped
        { "lastUpdateCheck", "" },                                                 // empty
        { "criticalShown_1.2.3-beta.4+build.20240101.0123456789abcdef", "1" }, // a name long enough to wrap the line
    };

    // The framework's own writer, given the same values in the same order.
    const auto reference = ostrel::test::tempHome().getChildFile ("reference.xml");
    reference.deleteFile();
    {
        juce::PropertiesFile framework (reference, vesk::settings::options());
        for (const auto& [key, value] : values)
            framework.setValue (key, value);
        ASSERT_TRUE (framework.saveIfNeeded());
    }

    auto* settings = vesk::settings::properties();
    for (const auto& [key, value] : values)
        settings->setValue (key, value);
    ASSERT_TRUE (vesk::settings::save());

    EXPECT_TRUE (bytesOf (settingsFile()) == bytesOf (reference))
        << "written:\n"
        << settingsFile().loadFileAsString() << "\nframework:\n"
        << reference.loadFileAsString();
    reference.deleteFile();
    EXPECT_TRUE (temporaryFiles().isEmpty()) << temporaryFiles().joinIntoString (", ");

    // Read back by the framework's own reader, as a build that let the framework write reads it,
    // and by the store after a fresh load.
    releaseStore();
    for (const auto& [key, value] : values)
    {
        EXPECT_EQ (valueOnDisk (key), value) << key;
        EXPECT_EQ (vesk::settings::properties()->getValue (key, "<absent>"), value) << key;
    }
}

// The framework's writer stores a value that parses as XML as an element, parsing it with its
// trusting reader at every write: a value like these hung, crashed or read past a buffer. Ours
// stores every value as text, and still reads a file that the framework wrote.
TEST_F (SettingsStoreTest, ValuesThatLookLikeMarkupAreStoredAsTextAndTheFrameworksElementsStillLoad)
{
    const struct
    {
        juce::String value;
        bool frameworkReadsBack; // in the time a test may take: its reader slows with the square
    } values[] = {
        { "<notice version=\"1.2.0\"/>", true },
        { "<a><?p?>x</a>", true },                                    // the framework's reader never finishes
        { juce::String::repeatedString ("<a>", 60000) + "x", false }, // nests past the stack
        { "<a>&#x", true },                                           // reads past the end of its text
    };
    for (const auto& [value, frameworkReadsBack] : values)
    {
        ostrel::test::resetLibraryState();
        vesk::settings::properties()->setValue ("updateUrl", value);
        ASSERT_TRUE (vesk::settings::save());
        // A write after a fresh load: the value comes back from the file, not from memory.
        releaseStore();
        EXPECT_EQ (vesk::settings::properties()->getValue ("updateUrl"), value) << value.substring (0, 40);
        EXPECT_TRUE (vesk::settings::setFlag ("tooltips", false));
        EXPECT_TRUE (!frameworkReadsBack || valueOnDisk ("updateUrl") == value) << "the framework reads it back";
        EXPECT_FALSE (settingsFile().loadFileAsString().contains ("<notice")) << "stored as text";
    }

    // What the framework's own writer makes of such a value.
    ostrel::test::resetLibraryState();
    {
        juce::PropertiesFile framework (vesk::settings::options());
        framework.setValue ("criticalShown_1.2.0", "<notice version=\"1.2.0\"/>");
        ASSERT_TRUE (framework.saveIfNeeded());
    }
    ASSERT_TRUE (settingsFile().loadFileAsString().contains ("<notice"));
    releaseStore();
    EXPECT_EQ (vesk::settings::properties()->getValue ("criticalShown_1.2.0"), "<notice version=\"1.2.0\"/>");
}

TEST_F (SettingsStoreTest, AWriteCutShortLeavesThePreviousFileAndReportsFailure)
{
    auto* settings = vesk::settings::properties();
    settings->setValue ("tooltips", false);
    ASSERT_TRUE (vesk::settings::save());
    const auto before = bytesOf (settingsFile());

    {
        const FileSizeLimit limit (static_cast<juce::int64> (before.getSize()));
        ASSERT_TRUE (limit.active);

        settings->setValue ("favourites", kLongList); // written at once, and cut short
        EXPECT_TRUE (bytesOf (settingsFile()) == before) << "the change's own write replaced the file";
        EXPECT_FALSE (vesk::settings::save()) << "a short write is a failed save";
        EXPECT_TRUE (bytesOf (settingsFile()) == before) << "save() replaced the file";

        // Calls not moved to save() yet: the framework's writer is off, so they write nothing.
        EXPECT_FALSE (settings->saveIfNeeded());
        EXPECT_FALSE (settings->save());
        EXPECT_TRUE (bytesOf (settingsFile()) == before) << "the framework's own writer replaced the file";
        EXPECT_TRUE (temporaryFiles().isEmpty()) << temporaryFiles().joinIntoString (", ");
        EXPECT_EQ (settings->getValue ("favourites"), kLongList) << "the value stays in force in memory";
    }

    EXPECT_TRUE (vesk::settings::save()) << "the next save tries again";
    EXPECT_EQ (valueOnDisk ("favourites"), kLongList);
    EXPECT_EQ (valueOnDisk ("tooltips"), "0");
}

// The framework's file object saves unsaved changes in its destructor, through its own writer,
// which takes a short write for a whole one. The store's release must only ever write through the
// checked one: with the disk full the file stays as it was, otherwise the change is saved.
TEST_F (SettingsStoreTest, ReleaseSavesUnsavedChangesOnlyThroughTheCheckedWriter)
{
    for (const bool diskFullAtRelease : { true, false })
    {
        SCOPED_TRACE (diskFullAtRelease ? "disk full at release" : "disk free at release");
        ostrel::test::resetLibraryState();
        vesk::settings::properties()->setValue ("tooltips", false);
        ASSERT_TRUE (vesk::settings::save());
        const auto before = bytesOf (settingsFile());

        {
            // Declared before the framework, so that it is lifted only after the framework has shut down.
            std::unique_ptr<FileSizeLimit> limit;
            juce::ScopedJuceInitialiser_GUI framework;
            limit = std::make_unique<FileSizeLimit> (static_cast<juce::int64> (before.getSize()));
            ASSERT_TRUE (limit->active);

            auto* settings = vesk::settings::properties();
            settings->setValue ("favourites", kLongList);
            ASSERT_FALSE (vesk::settings::save());

            if (!diskFullAtRelease)
                limit.reset();
        } // the shut-down list releases the file object here, with the change unsaved

        EXPECT_TRUE (temporaryFiles().isEmpty()) << temporaryFiles().joinIntoString (", ");
        if (diskFullAtRelease)
        {
            EXPECT_TRUE (bytesOf (settingsFile()) == before) << "release replaced the file with a cut one";
            EXPECT_FALSE (vesk::settings::properties()->containsKey ("favourites"))
                << "reloaded from the file as it was";
        }
        else
        {
            EXPECT_EQ (valueOnDisk ("favourites"), kLongList) << "release saves what is unsaved";
        }
        EXPECT_FALSE (vesk::settings::properties()->getBoolValue ("tooltips", true));
    }
}

TEST_F (SettingsStoreTest, LoadingRemovesOnlyStaleTemporaryFilesOfTheSettingsFile)
{
    vesk::settings::properties()->setValue ("tooltips", false);
    const auto dayAgo = juce::Time::getCurrentTime() - juce::RelativeTime::days (1);
    const auto place = [] (const char* name, juce::Time modified)
    {
        const auto file = vesk::settings::folder().getChildFile (name);
        EXPECT_TRUE (file.replaceWithText ("<PROPERTIES/>")) << name;
        file.setLastModificationTime (modified);
        return file;
    };
    const auto stale = place (".settings.xml-tmp-0123abcd", dayAgo);
    const juce::File kept[] = {
        place (".settings.xml-tmp-89abcdef", juce::Time::getCurrentTime()), // a write under way elsewhere
        place (".other.xml-tmp-0123abcd", dayAgo),                          // another target's
        place ("settings.xml-tmp-0123abcd", dayAgo),                        // not a temporary file
        place (".settings.xml-tmp-0123ABCD", dayAgo),                       // digits not as a write draws them
    };

    releaseStore();
    EXPECT_FALSE (vesk::settings::properties()->getBoolValue ("tooltips", true));

    EXPECT_FALSE (stale.exists());
    for (const auto& file : kept)
    {
        EXPECT_TRUE (file.existsAsFile()) << file.getFileName();
        file.deleteFile();
    }
}

TEST_F (SettingsStoreTest, WritesFromManyThreadsAllReachTheFile)
{
    constexpr int kThreads = 4;
    constexpr int kWritesEach = 25;
    const auto keyOf = [] (int thread, int write)
    { return "criticalShown_" + juce::String (thread) + "." + juce::String (write); };

    std::vector<std::thread> threads;
    std::atomic<int> failedSaves { 0 };
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back (
            [&, t]
            {
                for (int i = 0; i < kWritesEach; ++i)
                {
                    vesk::settings::properties()->setValue (keyOf (t, i), true);
                    if (!vesk::settings::save())
                        ++failedSaves;
                }
            });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (failedSaves.load(), 0);
    EXPECT_TRUE (temporaryFiles().isEmpty()) << temporaryFiles().joinIntoString (", ");
    juce::PropertiesFile fromDisk (vesk::settings::options());
    EXPECT_EQ (fromDisk.getAllProperties().size(), kThreads * kWritesEach) << "the last write holds every value";
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kWritesEach; ++i)
            EXPECT_TRUE (fromDisk.getBoolValue (keyOf (t, i), false)) << keyOf (t, i);
}

namespace
{
// The log lines of the settings store, without their times.
juce::StringArray settingsLogLines()
{
    juce::StringArray lines;
    const auto log = vesk::settings::folder().getChildFile ("logs").getChildFile ("ostrel.log");
    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (line.contains ("Settings"))
            lines.add (line);
    return lines;
}

juce::File asideFile()
{
    juce::Array<juce::File> found;
    for (const auto& name : kelvra::fileNamesIn (vesk::settings::folder()))
        if (name.startsWith ("settings.unreadable-") && name.endsWith (".xml"))
            found.add (vesk::settings::folder().getChildFile (name));
    return found.size() == 1 ? found.getFirst() : juce::File();
}

// Runs the body with the file rights of an ordinary user: root reads any file whatever its mode.
// The folders the body needs are opened to that user meanwhile.
void withoutRootRights (const std::function<void()>& body)
{
    if (::geteuid() != 0)
    {
        body();
        return;
    }
    constexpr unsigned kNobody = 65534;
    const juce::File folders[] = { ostrel::test::tempHome(), vesk::settings::folder().getParentDirectory(),
                                   vesk::settings::folder(), vesk::settings::folder().getChildFile ("logs") };
    for (const auto& f : folders)
    {
        f.createDirectory();
        ::chmod (f.getFullPathName().toRawUTF8(), 0777);
    }
    // The file system's idea of the user is the calling thread's own, so the test program's
    // other threads keep theirs.
    std::thread unprivileged (
        [&body]
        {
            ::setfsgid (kNobody);
            ::setfsuid (kNobody);
            body();
        });
    unprivileged.join();
    ::chmod (ostrel::test::tempHome().getFullPathName().toRawUTF8(), 0700);
}
} // namespace

// A second host, a host running each plug-in in a process of its own, or both modules in one:
// each loaded the file once, and a write of one must not undo what the other wrote meanwhile.
TEST_F (SettingsStoreTest, AnotherProcesssChangesSurviveThisOnesWritesAndShowOnTheNextRead)
{
    vesk::settings::properties()->setValue ("favourites", "F:Vocal Silk");
    ASSERT_TRUE (vesk::settings::save());

    // The other process starts from the same file and changes it while this one keeps its copy.
    ostrel::test::ForkedChild other (
        []
        {
            return vesk::settings::setFlag ("checkForUpdates", false) && vesk::settings::setFlag ("eqCurve", true) &&
                   (vesk::settings::properties()->setValue ("recentPresets", "U:Other"), vesk::settings::save());
        });
    ASSERT_TRUE (other.started());
    ASSERT_TRUE (other.succeeded());

    EXPECT_TRUE (vesk::settings::setFlag ("tooltips", false));
    const struct
    {
        const char* key;
        const char* expected;
    } afterOwnWrite[] = {
        { "checkForUpdates", "0" }, // the opt-out of the update check stays
        { "eqCurve", "1" },         { "recentPresets", "U:Other" }, { "favourites", "F:Vocal Silk" },
        { "tooltips", "0" },
    };
    for (const auto& row : afterOwnWrite)
    {
        EXPECT_EQ (valueOnDisk (row.key), juce::String (row.expected)) << row.key;
        EXPECT_EQ (vesk::settings::properties()->getValue (row.key, "<absent>"), juce::String (row.expected))
            << row.key << ": the other process's value is this one's too";
    }

    // The later write of one key wins, this process's as much as the other's.
    vesk::settings::properties()->setValue ("recentPresets", "U:This");
    EXPECT_EQ (valueOnDisk ("recentPresets"), "U:This");
    EXPECT_EQ (valueOnDisk ("checkForUpdates"), "0");

    // A change on disk shows at the next read, with no write of this process between.
    ostrel::test::ForkedChild again ([] { return vesk::settings::setFlag ("checkForUpdates", true); });
    ASSERT_TRUE (again.succeeded());
    EXPECT_TRUE (vesk::settings::flag ("checkForUpdates", false));
}

TEST_F (SettingsStoreTest, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int kWritesEach = 25;
    const auto keyOf = [] (int process, int write)
    { return "criticalShown_" + juce::String (process) + "." + juce::String (write); };

    ostrel::test::Baton start;
    ASSERT_TRUE (start.isValid());
    const auto writer = [&] (int process)
    {
        return [&, process]
        {
            if (!start.await())
                return false;
            bool saved = true;
            for (int i = 0; i < kWritesEach; ++i)
            {
                vesk::settings::properties()->setValue (keyOf (process, i), true);
                // One key both write all along: whichever wrote it last, its value is whole.
                vesk::settings::properties()->setValue ("recentPresets", "U:" + keyOf (process, i));
                saved = vesk::settings::save() && saved;
            }
            return saved;
        };
    };
    ostrel::test::ForkedChild first (writer (0));
    ostrel::test::ForkedChild second (writer (1));
    start.pass (2);
    EXPECT_TRUE (first.succeeded());
    EXPECT_TRUE (second.succeeded());

    juce::PropertiesFile fromDisk (vesk::settings::options());
    for (int process = 0; process < 2; ++process)
        for (int i = 0; i < kWritesEach; ++i)
            EXPECT_TRUE (fromDisk.getBoolValue (keyOf (process, i), false)) << keyOf (process, i);
    const auto last = fromDisk.getValue ("recentPresets");
    EXPECT_TRUE (last == "U:" + keyOf (0, kWritesEach - 1) || last == "U:" + keyOf (1, kWritesEach - 1)) << last;
    EXPECT_EQ (fromDisk.getAllProperties().size(), 2 * kWritesEach + 1);
    EXPECT_TRUE (temporaryFiles().isEmpty()) << temporaryFiles().joinIntoString (", ");
}

// What a first editor opening writes must not cost the user every favourite, hidden preset, size
// and address in a file the store could not read.
TEST_F (SettingsStoreTest, AFileThatCannotBeReadIsMovedAsideBeforeTheFirstWrite)
{
    const juce::String handEdited { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                                    "  <VALUE name=\"favourites\" val=\"F:Vocal Silk\"/>\n"
                                    "  <VALUE name=\"hiddenPresets\" val=\"Rock & Roll\"/>\n</PROPERTIES>\n" };
    juce::MemoryBlock randomBytes;
    juce::Random random (20240101);
    for (int i = 0; i < 4096; ++i)
    {
        const auto byte = static_cast<char> (random.nextInt (256));
        randomBytes.append (&byte, 1);
    }

    const struct
    {
        const char* name;
        juce::MemoryBlock content;
        bool unreadableByMode;
    } rows[] = {
        { "an unescaped ampersand in a value edited by hand",
          juce::MemoryBlock (handEdited.toRawUTF8(), handEdited.getNumBytesAsUTF8()), false },
        { "random bytes", randomBytes, false },
        { "a file without the right to read it",
          juce::MemoryBlock (handEdited.replace ("&", "&amp;").toRawUTF8(),
                             handEdited.replace ("&", "&amp;").getNumBytesAsUTF8()),
          true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ostrel::test::resetLibraryState();
        for (const auto& name : kelvra::fileNamesIn (vesk::settings::folder()))
            if (name.startsWith ("settings.unreadable-"))
                vesk::settings::folder().getChildFile (name).deleteFile();
        vesk::settings::folder().getChildFile ("logs").deleteRecursively();
        releaseStore(); // the next call loads the file afresh, as a host that starts does
        vesk::settings::folder().createDirectory();
        ASSERT_TRUE (settingsFile().replaceWithData (row.content.getData(), row.content.getSize()));
        if (row.unreadableByMode)
            ::chmod (settingsFile().getFullPathName().toRawUTF8(), 0);

        bool saved = false;
        withoutRootRights (
            [&saved]
            {
                EXPECT_FALSE (vesk::settings::properties()->containsKey ("favourites"));
                // What the first editor opening writes.
                saved = vesk::settings::setFlag ("quickStartSeen", true);
                vesk::settings::properties()->setValue ("lastUpdateCheck", "1700000000000");
                saved = vesk::settings::save() && saved;
            });
        EXPECT_TRUE (saved);

        const auto aside = asideFile();
        ASSERT_TRUE (aside.existsAsFile()) << kelvra::fileNamesIn (vesk::settings::folder()).joinIntoString (", ");
        EXPECT_TRUE (bytesOf (aside) == row.content) << "the unreadable file is kept as it was";
        EXPECT_EQ (valueOnDisk ("quickStartSeen"), "1");
        EXPECT_EQ (valueOnDisk ("lastUpdateCheck"), "1700000000000");

        const auto logged = settingsLogLines().joinIntoString ("\n");
        EXPECT_TRUE (logged.contains ("could not be read")) << logged;
        EXPECT_TRUE (logged.contains (aside.getFileName())) << logged;
        aside.deleteFile();
    }
    vesk::settings::folder().getChildFile ("logs").deleteRecursively();
}

// What someone may have put in the settings folder: the store reads and writes on in bounded time,
// without the lock or with the file moved aside, and loses nothing. Each case runs in a copy of
// this process that loads the store afresh, so that one that hangs shows as a failure.
TEST_F (SettingsStoreTest, HostileThingsInTheSettingsFolderHoldNothingUpAndLoseNothing)
{
    const auto escapes = juce::String::repeatedString ("&amp;", 400000);
    juce::String manyValues;
    for (int i = 0; i < 1025; ++i)
        manyValues << "<VALUE name=\"k" << i << "\" val=\"1\"/>";

    const struct
    {
        const char* name;
        std::function<void()> make;
        bool movedAside;
    } rows[] = {
        { "a pipe in the settings file's place",
          [] { ASSERT_EQ (::mkfifo (settingsFile().getFullPathName().toRawUTF8(), 0644), 0); }, true },
        { "a pipe in the lock file's place",
          [] { ASSERT_EQ (::mkfifo (vesk::settings::lockFile().getFullPathName().toRawUTF8(), 0644), 0); }, false },
        { "more values than a file of ours holds",
          [&] { ostrel::test::writeRawText (settingsFile(), "<PROPERTIES>" + manyValues + "</PROPERTIES>"); }, true },
        { "a file larger than any of ours",
          []
          {
              ostrel::test::writeRawText (settingsFile(), "<PROPERTIES/>");
              ASSERT_EQ (::truncate (settingsFile().getFullPathName().toRawUTF8(), 8 * 1024 * 1024 + 1), 0);
          },
          true },
        // The framework's reader copied the whole value again for each escaped character.
        { "two megabytes of escaped characters in one value",
          [&]
          {
              ostrel::test::writeRawText (settingsFile(), "<PROPERTIES><VALUE name=\"favourites\" val=\"" + escapes +
                                                              "\"/></PROPERTIES>");
          },
          false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ostrel::test::resetLibraryState();
        releaseStore();
        for (const auto& name : kelvra::fileNamesIn (vesk::settings::folder()))
            if (name.startsWith ("settings") || name == vesk::settings::lockFile().getFileName())
                vesk::settings::folder().getChildFile (name).deleteFile();
        ASSERT_TRUE (vesk::settings::folder().createDirectory().wasOk());
        row.make();

        ostrel::test::ForkedChild session (
            []
            {
                const bool read = vesk::settings::properties()->getValue ("favourites").length() % 400000 == 0;
                return read && vesk::settings::setFlag ("tooltips", false);
            });
        EXPECT_TRUE (session.succeeded()) << "the store hung, or its save failed";

        // Read back by the store, afresh from disk: the framework's reader would take minutes over
        // the escaped characters in a sanitizer build.
        releaseStore();
        EXPECT_EQ (vesk::settings::properties()->getValue ("tooltips"), "0");
        EXPECT_EQ (asideFile().exists(), row.movedAside);
        asideFile().deleteFile();
        vesk::settings::lockFile().deleteFile();
    }
}

TEST (FileLock, ExcludesOtherHoldersAndGivesUpAtItsDeadline)
{
    const auto target = ostrel::test::tempHome().getChildFile ("lock-test");
    target.deleteFile();
    {
        const kelvra::FileLock first (target, 1000);
        ASSERT_TRUE (first.isLocked()) << first.problem();
        EXPECT_TRUE (target.existsAsFile()) << "made when missing";

        // A holder that keeps it: the lock is given up once the deadline has passed.
        const kelvra::FileLock second (target, 20);
        EXPECT_FALSE (second.isLocked());
        EXPECT_TRUE (second.timedOut());
        EXPECT_TRUE (second.problem().isNotEmpty());
    }
    {
        const kelvra::FileLock third (target, 1000);
        EXPECT_TRUE (third.isLocked()) << "let go with its holder";
    }
    target.deleteFile();

    // A dangling link in the lock file's place makes no file where it points.
    const auto pointedAt = ostrel::test::tempHome().getChildFile ("lock-test-target");
    pointedAt.deleteFile();
    ASSERT_EQ (::symlink (pointedAt.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()), 0);
    {
        const kelvra::FileLock linked (target, 1000);
        EXPECT_FALSE (linked.isLocked());
        EXPECT_FALSE (linked.timedOut());
        EXPECT_FALSE (pointedAt.exists());
    }
    target.deleteFile();
}

// The lock file cannot be had (here a dangling link in its place): the change is saved all the same,
// at once, and the log says so.
TEST_F (SettingsStoreTest, WithoutTheLockBetweenProcessesChangesAreStillSaved)
{
    vesk::settings::folder().getChildFile ("logs").deleteRecursively();
    const auto lock = vesk::settings::lockFile();
    EXPECT_EQ (lock, vesk::settings::folder().getChildFile (".settings.xml.lock"));
    vesk::settings::folder().createDirectory();
    lock.deleteFile();
    ASSERT_EQ (::symlink ("nowhere", lock.getFullPathName().toRawUTF8()), 0);

    EXPECT_TRUE (vesk::settings::setFlag ("eqCurve", true));
    EXPECT_EQ (valueOnDisk ("eqCurve"), "1");
    const auto logged = settingsLogLines().joinIntoString ("\n");
    EXPECT_TRUE (logged.contains ("without the lock")) << logged;

    lock.deleteFile();
    vesk::settings::folder().getChildFile ("logs").deleteRecursively();
}

// A read that fails on the way (here: no descriptor left, as in a host with many plug-ins) says
// nothing about the file, which must then stay where and as it is.
TEST_F (SettingsStoreTest, AFileThatCannotBeReadForNowIsLeftAsItIs)
{
    vesk::settings::properties()->setValue ("favourites", "F:Vocal Silk");
    ASSERT_TRUE (vesk::settings::save());
    const auto before = bytesOf (settingsFile());

    ostrel::test::ForkedChild starved (
        []
        {
            // Every descriptor from the lowest free one up is refused.
            const int lowestFree = ::dup (0);
            ::close (lowestFree);
            rlimit limit { static_cast<rlim_t> (lowestFree), static_cast<rlim_t> (lowestFree) };
            if (lowestFree < 0 || ::setrlimit (RLIMIT_NOFILE, &limit) != 0)
                return false;
            return !vesk::settings::setFlag ("tooltips", false);
        });
    EXPECT_TRUE (starved.succeeded()) << "the save must fail";

    EXPECT_TRUE (bytesOf (settingsFile()) == before);
    EXPECT_FALSE (asideFile().exists());
    EXPECT_TRUE (temporaryFiles().isEmpty()) << temporaryFiles().joinIntoString (", ");
}
