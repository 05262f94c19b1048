/*
 * Tests the home trash in the desktop trash layout: a "files" folder, and an "info" folder holding
 * one "<name>.trashinfo" per trashed file. The trash is reached through kelvra::moveToHomeTrash,
 * homeTrashCanTakeFrom and homeTrashFolder, and through the preset store's removal. The fixture
 * resets the library state, makes a work folder for the files to trash, and switches TZ to a zone
 * far from UTC. Teardown puts the zone back and clears XDG_DATA_HOME. The helpers build paths to
 * trashed files and info files, list a folder, read permission bits, and parse a deletion time
 * back as a local time.
 */
#include "state/DesktopTrash.h"
#include "state/PresetFile.h"
#include "state/UserPresetFiles.h"
#include "tests/state/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
namespace presets = kelvra::presets;

// Far from UTC, so that a deletion time written in UTC shows.
constexpr const char* kTestTimeZone = "XST-5:30";

// The info folder sits beside the "files" folder inside the trash.
juce::File infoFolder()
{
    return ostrel::test::trashFolder().getSiblingFile ("info");
}

juce::File infoFileOf (const juce::String& trashedName)
{
    return juce::File (infoFolder().getFullPathName() + "/" + trashedName + ".trashinfo");
}

juce::File trashedFile (const juce::String& trashedName)
{
    return juce::File (ostrel::test::trashFolder().getFullPathName() + "/" + trashedName);
}

// The names in the folder, sorted and joined by "|".
juce::String fileNamesIn (const juce::File& folder)
{
    juce::StringArray names;
    // Lists one level only. An empty or missing folder gives the empty string.
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    names.sort (false);
    return names.joinIntoString ("|");
}

mode_t permissionsOf (const juce::File& file)
{
    struct stat info;
    // Returns the permission bits, including the special ones. If stat fails, the result is 0, so
    // a missing file fails any permission check.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// "YYYY-MM-DDThh:mm:ss" as a local time, or nothing when the text has another form.
std::optional<juce::Time> parseDeletionDate (const juce::String& text)
{
    const auto digitsAt = [&text] (int start, int count)
    { return text.substring (start, start + count).containsOnly ("0123456789"); };
    // Each digit field and each separator is checked in place, so any other length or form gives
    // nothing instead of a wrong time.
    if (text.length() != 19 || !digitsAt (0, 4) || text[4] != '-' || !digitsAt (5, 2) || text[7] != '-' ||
        !digitsAt (8, 2) || text[10] != 'T' || !digitsAt (11, 2) || text[13] != ':' || !digitsAt (14, 2) ||
        text[16] != ':' || !digitsAt (17, 2))
        return std::nullopt;

    const auto field = [&text] (int start, int count) { return text.substring (start, start + count).getIntValue(); };
    // juce::Time counts months from 0. The last argument makes the time local, in the zone the
    // fixture set.
    return juce::Time (field (0, 4), field (5, 2) - 1, field (8, 2), field (11, 2), field (14, 2), field (17, 2), 0,
                       true);
}

class DesktopTrashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ostrel::test::resetLibraryState();
        work().deleteRecursively();
        ASSERT_TRUE (work().createDirectory().wasOk());

        // The caller's TZ is saved so teardown can restore it, or unset it if it was not set.
        // tzset makes the C library read the new zone.
        const auto* zone = std::getenv ("TZ");
        savedTimeZone = zone != nullptr ? std::optional<std::string> (zone) : std::nullopt;
        ::setenv ("TZ", kTestTimeZone, 1);
        ::tzset();
    }

    // XDG_DATA_HOME is cleared as well, because the data home test sets it.
    void TearDown() override
    {
        if (savedTimeZone.has_value())
            ::setenv ("TZ", savedTimeZone->c_str(), 1);
        else
            ::unsetenv ("TZ");
        ::tzset();
        ::unsetenv ("XDG_DATA_HOME");
        work().deleteRecursively();
        ostrel::test::resetLibraryState();
    }

    // A folder for files to trash, outside the presets folder.
    static juce::File work() { return ostrel::test::tempHome().getChildFile ("work"); }

    static juce::File placeFile (const juce::String& relativePath, const juce::String& content = "content")
    {
        const auto file = juce::File (work().getFullPathName() + "/" + relativePath);
        ostrel::test::writeRawText (file, content);
        return file;
    }

    // Expects the info file to name the original path, already escaped, and a deletion time
    // between the two.
    static void expectInfo (const juce::String& trashedName, const juce::String& escapedPath, juce::Time before,
                            juce::Time after)
    {
        // Byte for byte, but for the time.
        const auto text = infoFileOf (trashedName).loadFileAsString();
        // The info file must be exactly this header, path and key, then the date and a final
        // newline.
        const auto head = "[Trash Info]\nPath=" + escapedPath + "\nDeletionDate=";
        ASSERT_TRUE (text.startsWith (head) && text.endsWith ("\n")) << text;

        const auto dateText = text.substring (head.length()).dropLastCharacters (1);
        const auto date = parseDeletionDate (dateText);
        ASSERT_TRUE (date.has_value()) << dateText;
        // The written time has whole seconds, and comes from the system's coarse clock, which may
        // lag the precise one these were read from by a tick of a few milliseconds.
        constexpr juce::int64 kCoarseClockLagMs = 100;
        // The written time is cut to whole seconds, so it may be up to a second before `before`,
        // plus the clock lag. A move started at hh:mm:20.400 is written as hh:mm:20, which is
        // inside this window.
        EXPECT_GE (date->toMilliseconds(), before.toMilliseconds() - 1000 - kCoarseClockLagMs)
            << dateText << " (local time)";
        EXPECT_LE (date->toMilliseconds(), after.toMilliseconds()) << dateText << " (local time)";
    }

private:
    std::optional<std::string> savedTimeZone;
};

TEST_F (DesktopTrashTest, InfoFileGivesTheEscapedOriginalPathAndTheLocalTime)
{
    // The temporary home's own path goes into the expected texts as it stands.
    const auto workPath = work().getFullPathName();
    // These characters need no escaping, so the expected escaped path is just workPath joined to
    // each case's escaped tail.
    ASSERT_TRUE (workPath.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/-_."))
        << workPath;

    struct Case
    {
        const char* relativePath; // UTF-8
        const char* escaped;
    };
    // "%" becomes "%25" even when it is already followed by hex digits, and space and "#" become
    // "%20" and "%23". Each UTF-8 byte becomes uppercase hex. The marks "'()!~*-_." and "/"
    // between folders stay as they are.
    const Case cases[] = {
        { "Pad.ostrel", "Pad.ostrel" },
        { "Warm Pad #2.ostrel", "Warm%20Pad%20%232.ostrel" },
        { "100% Wet.ostrel", "100%25%20Wet.ostrel" },
        { "100%25.ostrel", "100%2525.ostrel" },
        { "R\xc3\xb6hre \xce\xa9mega.ostrel", "R%C3%B6hre%20%CE%A9mega.ostrel" },
        { "a+b&c=d;e?f@g:h,i$.ostrel", "a%2Bb%26c%3Dd%3Be%3Ff%40g%3Ah%2Ci%24.ostrel" },
        { "it's (x)!~*-_.ostrel", "it's%20(x)!~*-_.ostrel" },
        { "~Tilde.ostrel", "~Tilde.ostrel" },
        { "Sub dir/Pad 2.ostrel", "Sub%20dir/Pad%202.ostrel" },
    };

    for (const auto& c : cases)
    {
        const auto relativePath = juce::String (juce::CharPointer_UTF8 (c.relativePath));
        SCOPED_TRACE (relativePath.toStdString());
        // The file's content is its own relative path, so the trashed copy shows which file it
        // was.
        const auto file = placeFile (relativePath, relativePath);
        const auto name = file.getFileName();

        const auto before = juce::Time::getCurrentTime();
        ASSERT_TRUE (kelvra::moveToHomeTrash (file));
        const auto after = juce::Time::getCurrentTime();

        EXPECT_FALSE (file.exists());
        EXPECT_EQ (trashedFile (name).loadFileAsString(), relativePath) << "kept its name and content";
        expectInfo (name, workPath + "/" + c.escaped, before, after);
    }
    // None of the names collide, so each move adds exactly one trashed file and one info file.
    EXPECT_EQ (ostrel::test::trashFolder().getNumberOfChildFiles (juce::File::findFiles),
               infoFolder().getNumberOfChildFiles (juce::File::findFiles));
}

TEST_F (DesktopTrashTest, NamesTakenInTheTrashAreNeverReused)
{
    // A file without an info file, as the framework's trash leaves them, and an info file whose
    // file another program is about to move in.
    ostrel::test::writeRawText (trashedFile ("Pad.ostrel"), "left by an older version");
    ostrel::test::writeRawText (infoFileOf ("Pad 2.ostrel"), "claimed");

    struct Case
    {
        const char* name;
        juce::StringArray trashedNames; // for trashing that name again and again
    };
    // A name counts as taken if either a trashed file or an info file has it. So "Pad.ostrel"
    // first goes to "Pad 3.ostrel". The number goes before the last extension ("v1.2 2.ostrel"),
    // but a leading dot is not an extension (".hidden 2").
    const Case cases[] = {
        { "Pad.ostrel", { "Pad 3.ostrel", "Pad 4.ostrel", "Pad 5.ostrel" } },
        { "Notes", { "Notes", "Notes 2" } },
        { ".hidden", { ".hidden", ".hidden 2" } },
        { "v1.2.ostrel", { "v1.2.ostrel", "v1.2 2.ostrel" } },
    };

    for (const auto& c : cases)
    {
        // A different file each time, from a folder of its own.
        int round = 0;
        for (const auto& expectedName : c.trashedNames)
        {
            SCOPED_TRACE ((c.name + juce::String (" as ") + expectedName).toStdString());
            const auto content = "trashed as " + expectedName;
            // A new subfolder each round gives a new file with the same name, so each round meets
            // the names taken before it.
            const auto file = placeFile ("round" + juce::String (++round) + "/" + c.name, content);

            ASSERT_TRUE (kelvra::moveToHomeTrash (file));
            EXPECT_EQ (trashedFile (expectedName).loadFileAsString(), content);
            EXPECT_TRUE (
                infoFileOf (expectedName).loadFileAsString().contains ("\nPath=" + file.getFullPathName() + "\n"));
        }
    }

    // The entries that were already there stay untouched: the bare file gets no info file, and the
    // claimed info file gets no file.
    EXPECT_EQ (trashedFile ("Pad.ostrel").loadFileAsString(), "left by an older version");
    EXPECT_FALSE (infoFileOf ("Pad.ostrel").exists());
    EXPECT_EQ (infoFileOf ("Pad 2.ostrel").loadFileAsString(), "claimed");
    EXPECT_FALSE (trashedFile ("Pad 2.ostrel").exists());
}

TEST_F (DesktopTrashTest, AMoveThatFailsLeavesTheFileAndNoInfoFile)
{
    // Each refuses even the superuser, as the tests run.
    struct Case
    {
        const char* what;
        std::function<void()> spoil;
        // A link to /proc points at a folder, so it looks usable until writing fails. A plain file
        // in the way shows up at once.
        bool looksUsable; // the trash can only find out by trying
    };
    const auto files = ostrel::test::trashFolder();
    const Case cases[] = {
        { "\"files\" leads to the process file system",
          [&] { ASSERT_TRUE (juce::File ("/proc").createSymbolicLink (files, true)); }, true },
        { "\"files\" is a file", [&] { ostrel::test::writeRawText (files, "in the way"); }, false },
        { "\"info\" is a file", [&] { ostrel::test::writeRawText (infoFolder(), "in the way"); }, false },
        { "\"info\" leads to the process file system",
          [&] { ASSERT_TRUE (juce::File ("/proc").createSymbolicLink (infoFolder(), true)); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ostrel::test::resetLibraryState();
        ASSERT_TRUE (files.getParentDirectory().createDirectory().wasOk());
        // The spoiling happens after the trash's parent folder is made and before the file to
        // trash is placed.
        c.spoil();
        const auto file = placeFile ("Pad.ostrel", "still here");

        EXPECT_EQ (kelvra::homeTrashCanTakeFrom (work()), c.looksUsable);
        EXPECT_FALSE (kelvra::moveToHomeTrash (file));
        EXPECT_EQ (file.loadFileAsString(), "still here");
        // A link into /proc is not listed. Only a real info folder is checked for a stray info
        // file.
        if (infoFolder().isDirectory() && !infoFolder().isSymbolicLink())
        {
            EXPECT_EQ (fileNamesIn (infoFolder()), juce::String()) << "an info file of nothing";
        }
    }
}

TEST_F (DesktopTrashTest, AMissingTrashIsMadePrivateToTheUser)
{
    const auto trash = kelvra::homeTrashFolder();
    ASSERT_EQ (trash, ostrel::test::trashFolder().getParentDirectory());
    ASSERT_FALSE (trash.exists());

    // Only asking, even about a folder that does not exist yet, must not create the trash.
    EXPECT_TRUE (kelvra::homeTrashCanTakeFrom (work()));
    EXPECT_TRUE (kelvra::homeTrashCanTakeFrom (work().getChildFile ("not made yet")));
    EXPECT_FALSE (trash.exists()) << "asking makes nothing";

    ASSERT_TRUE (kelvra::moveToHomeTrash (placeFile ("Pad.ostrel")));
    // Moving the first file creates the trash, "files" and "info", each with 0700, and the info
    // file with 0600.
    for (const auto& folder : { trash, ostrel::test::trashFolder(), infoFolder() })
        EXPECT_EQ (permissionsOf (folder), 0700u) << folder.getFullPathName();
    EXPECT_EQ (permissionsOf (infoFileOf ("Pad.ostrel")), 0600u);
    EXPECT_TRUE (trashedFile ("Pad.ostrel").existsAsFile());

    // A folder is no preset file, and trashing one would need its size recorded.
    EXPECT_FALSE (kelvra::moveToHomeTrash (work()));
    EXPECT_TRUE (work().isDirectory());
}

TEST_F (DesktopTrashTest, ATrashThatCannotBeMadeTakesNothing)
{
    // The trash stays blocked for the whole scope of this object, so the preset store reports no
    // trash either.
    const ostrel::test::BlockedTrash blocked;
    const auto file = placeFile ("Pad.ostrel");

    EXPECT_FALSE (kelvra::homeTrashCanTakeFrom (work()));
    EXPECT_FALSE (presets::hasTrash());
    EXPECT_FALSE (kelvra::moveToHomeTrash (file));
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (DesktopTrashTest, AFileOnAnotherFileSystemStaysWhereItIs)
{
    const juce::File otherFileSystem ("/dev/shm");
    struct stat home, other;
    // Needs a writable /dev/shm on a different device, by st_dev, from the temporary home.
    // Otherwise the test is skipped.
    if (::stat (work().getFullPathName().toRawUTF8(), &home) != 0 ||
        ::stat (otherFileSystem.getFullPathName().toRawUTF8(), &other) != 0 || home.st_dev == other.st_dev ||
        ::access (otherFileSystem.getFullPathName().toRawUTF8(), W_OK) != 0)
        GTEST_SKIP() << "no writable folder on another file system than the temporary home";

    // The file lies outside the temporary home, so the test deletes it itself at the end.
    const auto file = otherFileSystem.getNonexistentChildFile ("ostrel-trash-test", ".ostrel");
    ASSERT_TRUE (file.replaceWithText ("elsewhere"));

    EXPECT_FALSE (kelvra::homeTrashCanTakeFrom (otherFileSystem));
    EXPECT_FALSE (kelvra::moveToHomeTrash (file));
    EXPECT_EQ (file.loadFileAsString(), "elsewhere");
    EXPECT_EQ (fileNamesIn (infoFolder()), juce::String());
    file.deleteFile();
}

TEST_F (DesktopTrashTest, DataHomeIsTakenOnlyAsAnAbsolutePath)
{
    const auto dataHome = ostrel::test::tempHome().getChildFile ("data");
    const auto usual = ostrel::test::trashFolder().getParentDirectory();

    struct Case
    {
        juce::String value;
        juce::File trash;
    };
    // Only an absolute XDG_DATA_HOME is used, with "Trash" inside it. A relative or empty value
    // falls back to the usual trash.
    const Case cases[] = {
        { dataHome.getFullPathName(), dataHome.getChildFile ("Trash") },
        { "data", usual },
        { "", usual },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("XDG_DATA_HOME=\"" + c.value.toStdString() + "\"");
        ::setenv ("XDG_DATA_HOME", c.value.toRawUTF8(), 1);
        EXPECT_EQ (kelvra::homeTrashFolder(), c.trash);

        const auto file = placeFile ("Pad.ostrel");
        ASSERT_TRUE (kelvra::moveToHomeTrash (file));
        EXPECT_TRUE (c.trash.getChildFile ("files/Pad.ostrel").existsAsFile());
        EXPECT_TRUE (c.trash.getChildFile ("info/Pad.ostrel.trashinfo").existsAsFile());
        // Deleting each trash lets the next case find "Pad.ostrel" free. Otherwise the usual trash
        // would rename it "Pad 2.ostrel" and the checks would miss it.
        c.trash.deleteRecursively();
    }
    dataHome.deleteRecursively();
}

TEST_F (DesktopTrashTest, ADeletedPresetCanBeRestoredFromItsInfo)
{
    kelvra::PresetData preset;
    // The name has "%", "#", a space and a non-ASCII letter, so restoring depends on both escaping
    // and decoding.
    preset.name = juce::CharPointer_UTF8 ("Warm 100% #2 R\xc3\xb6hre");
    preset.values.set ("drive", 6.5);
    juce::String name;
    ASSERT_EQ (presets::saveUserPresetFile (preset, false, name), presets::saveResult::written);
    const auto original = presets::userPresetFile (name);

    ASSERT_TRUE (presets::hasTrash());
    ASSERT_EQ (presets::removeUserPresetFile (name), presets::Removal::movedToTrash);
    EXPECT_FALSE (original.exists());

    // What a file manager does to restore it.
    juce::StringArray lines;
    lines.addLines (infoFileOf (original.getFileName()).loadFileAsString());
    // The second line of the info file holds the path. Decoding it must give back the exact
    // original preset file.
    const auto path = lines[1].fromFirstOccurrenceOf ("Path=", false, false);
    EXPECT_FALSE (path.containsAnyOf (" #")) << path;
    const auto restoredTo = juce::File (juce::URL::removeEscapeChars (path));
    EXPECT_EQ (restoredTo, original) << path;
    ASSERT_TRUE (trashedFile (original.getFileName()).moveFileTo (restoredTo));

    const auto read = presets::readPresetFile (restoredTo);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (static_cast<double> (read->values["drive"]), 6.5);
}
} // namespace
