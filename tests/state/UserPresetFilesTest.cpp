/*
 * Tests the user presets layer inside the temporary home. It covers name cleaning, how stored
 * names map to files in the presets folder, listing, saving with result codes, renaming and
 * deleting, and how the favourites and recent lists follow renames and deletes. Each fixture test
 * starts from resetLibraryState, so the presets folder does not exist until something creates it.
 * placeFile writes files under exact names, which lets a test use names that cleaning would have
 * changed. Crashes and permission limits run in forked children, so the test process keeps its own
 * limits and user.
 */
#include "state/UserPresetFiles.h"
#include "state/PresetFile.h"
#include "state/PresetLists.h"
#include "state/PresetNames.h"
#include "tests/state/TempHome.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace presets = kelvra::presets;

// The fixed category, tags and description let rename tests check that metadata survives. The
// drive value tells apart which version of a file is on disk.
kelvra::PresetData presetNamed (const juce::String& name, double drive = 5.0)
{
    kelvra::PresetData preset;
    preset.name = name;
    preset.meta.category = "Keys";
    preset.meta.tags = { "soft" };
    preset.meta.description = "Kept through renames.";
    preset.values.set ("drive", drive);
    return preset;
}

// Tests compare this text before and after an operation to show that a file was not rewritten.
juce::String fileText (const juce::File& file)
{
    return file.loadFileAsString();
}

using ostrel::test::joined;

juce::StringArray namesOf (const juce::Array<juce::File>& files)
{
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getFileName());
    return names;
}

// Every file in the folder, hidden ones too.
juce::StringArray allFileNames (const juce::File& folder)
{
    // sort(false) compares case-sensitively, so the joined names come out in one fixed order that
    // the tests can match exactly.
    auto names = namesOf (folder.findChildFiles (juce::File::findFiles, false));
    names.sort (false);
    return names;
}

// Writes the preset in a child process that the system kills at its first byte, as a crash would
// cut a save short: whatever the save made before writing stays in the folder.
void writeCutShortByACrash (const juce::File& file, const kelvra::PresetData& preset)
{
    // The child process gets a copy of the parent's state, so the killed save affects only the
    // files on disk.
    const auto child = fork();
    if (child == 0)
    {
        struct rlimit none
        {
        };
        // The limits are all zero: no core file is written, and the first byte written past size
        // zero raises SIGXFSZ.
        setrlimit (RLIMIT_CORE, &none);
        setrlimit (RLIMIT_FSIZE, &none);
        // SIGXFSZ is reset to its default action so that it kills the process, even if it was
        // being ignored.
        std::signal (SIGXFSZ, SIG_DFL);
        presets::writePresetFile (file, preset);
        // This is reached only if the save wrote nothing. _exit skips the destructors and exit
        // handlers of the copied process, and the parent's check below then fails.
        _exit (0);
    }
    ASSERT_GT (child, 0);
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGXFSZ) << "the save was meant to be cut short";
}

class UserPresetFilesTest : public ::testing::Test
{
protected:
    // Every test starts with no settings values, no presets folder and no trash.
    void SetUp() override { ostrel::test::resetLibraryState(); }

    // Writes a preset file of that exact file name, bypassing the name cleaning.
    juce::File placeFile (const juce::String& name, double drive = 5.0)
    {
        // getChildFile is used directly, so the name is never cleaned.
        const auto file = folder().getChildFile (name + ".ostrel");
        folder().createDirectory();
        // EXPECT rather than ASSERT, so that the helper still returns the file after a failed
        // write.
        EXPECT_TRUE (presets::writePresetFile (file, presetNamed (name, drive))) << name;
        return file;
    }

    static juce::File folder() { return presets::presetsFolder(); }

    juce::ScopedJuceInitialiser_GUI framework;
};
} // namespace

TEST (PresetNameCleaning, Table)
{
    // The cases show what cleaning does. It drops path and punctuation characters, trims spaces
    // and trailing dots, and clears device names whatever their case or padding. It keeps "com10"
    // and "Con.txt", and it leaves the dots of "../../etc/passwd".
    const std::pair<juce::String, const char*> cases[] = {
        { "a/b:c", "abc" },
        { "  Warm Pad  ", "Warm Pad" },
        { "Warm Pad . .", "Warm Pad" },
        { "Name..", "Name" },
        { "Vocal #2", "Vocal 2" },
        { "\"#@,;:<>*^|?\\/", "" },
        { "   ", "" },
        { "...", "" },
        { "lpt1", "" },
        { "  Con  ", "" },
        { "COM9", "" },
        { "com10", "com10" },
        { "Con.txt", "Con.txt" },
        { "~home", "~home" },
        { "../../etc/passwd", "....etcpasswd" },
        { juce::String::repeatedString ("x", 200), nullptr }, // checked by length below
    };
    for (const auto& [raw, expected] : cases)
    {
        // A null expectation marks a row whose result is checked by its length after the loop.
        if (expected != nullptr)
        {
            EXPECT_EQ (presets::sanitisePresetName (raw), expected) << "\"" << raw << "\"";
        }
    }

    // A name of 200 characters is cut to 128.
    EXPECT_EQ (presets::sanitisePresetName (juce::String::repeatedString ("x", 200)).length(), 128);
    EXPECT_EQ (presets::reservedDeviceNames().size(), 22);
}

TEST_F (UserPresetFilesTest, StoredNamesThatWouldLeaveThePresetsFolderAreNoUserPresets)
{
    // Stored names are taken as they stand, without cleaning. They are refused when they are
    // empty, are "." or "..", contain a slash, backslash or line break, or start with "~/". A lone
    // "~", a tab or a leading dot is allowed.
    const std::pair<const char*, bool> cases[] = {
        { "Pad", true },          { "Vocal #2", true }, { "~", true },    { "~root", true },
        { "...x", true },         { " spaced ", true }, { "", false },    { ".", false },
        { "..", false },          { "../Pad", false },  { "a/b", false }, { "a\\b", false },
        { "/etc/passwd", false }, { "~/Pad", false },   { "/", false },   { "Line\nFeed", false },
        { "Return\r", false },    { "Tab\tbed", true },
    };
    for (const auto& [name, valid] : cases)
    {
        // An empty File is what callers receive for a refused name.
        const auto file = presets::userPresetFile (name);
        if (valid)
        {
            EXPECT_EQ (file.getParentDirectory(), folder()) << "\"" << name << "\"";
            EXPECT_EQ (file.getFileName(), juce::String (name) + ".ostrel") << "\"" << name << "\"";
        }
        else
        {
            EXPECT_EQ (file, juce::File()) << "\"" << name << "\"";
        }
    }

    // Files outside the folder that an escaping name would reach stay untouched.
    const auto outside = folder().getParentDirectory().getChildFile ("Outside.ostrel");
    ASSERT_TRUE (outside.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (presets::writePresetFile (outside, presetNamed ("Outside")));
    const auto inHome = ostrel::test::tempHome().getChildFile ("Home.ostrel");
    ASSERT_TRUE (presets::writePresetFile (inHome, presetNamed ("Home")));
    placeFile ("Inside");

    // Reading, deleting and renaming all refuse an escaping stored name.
    for (const char* name : { "../Outside", "~/Home", "/", ".." })
    {
        EXPECT_FALSE (presets::readPresetFile (presets::userPresetFile (name)).has_value()) << name;
        EXPECT_FALSE (presets::deleteUserPresetFile (name)) << name;
        EXPECT_EQ (presets::renameUserPresetFile (name, "Taken"), "") << name;
    }
    // A new name is cleaned rather than refused. Here "../Outside" loses its slash and keeps its
    // dots, and becomes "..Outside".
    EXPECT_EQ (presets::renameUserPresetFile ("Inside", "../Outside"), "..Outside")
        << "a typed name is cleaned, so it stays in the folder";
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (inHome.existsAsFile());
    EXPECT_TRUE (folder().getChildFile ("..Outside.ostrel").existsAsFile());
}

TEST_F (UserPresetFilesTest, InPresetsFolderMeansTheFileOfItsOwnName)
{
    // Only a direct child of the presets folder with the exact extension ".ostrel" counts. Other
    // cases, nested folders, folders beside it and an empty File do not.
    const std::pair<juce::File, bool> cases[] = {
        { folder().getChildFile ("Pad.ostrel"), true },
        { folder().getChildFile ("Vocal #2.ostrel"), true },
        { folder().getChildFile ("Pad.txt"), false },
        { folder().getChildFile ("Pad.OSTREL"), false }, // another file where names keep their case
        { folder().getChildFile ("sub").getChildFile ("Pad.ostrel"), false },
        { folder().getParentDirectory().getChildFile ("Pad.ostrel"), false },
        { folder().getParentDirectory().getChildFile ("presets").getChildFile ("Pad.ostrel"), false },
        { juce::File(), false },
    };
    for (const auto& [file, expected] : cases)
        EXPECT_EQ (presets::isInPresetsFolder (file), expected) << file.getFullPathName();
}

TEST_F (UserPresetFilesTest, ListingIsNaturalOrderIgnoringCaseAndOnlyPresetFiles)
{
    // A missing folder lists as empty rather than failing.
    EXPECT_TRUE (presets::listUserPresetFiles().isEmpty()) << "no folder yet";

    for (const char* name : { "Pad 10", "Banana", "Pad 2", "apple", "pad 3" })
        placeFile (name);
    // A folder with a preset's name, a nested file, another extension and an upper-case extension
    // must all stay out of the list.
    folder().getChildFile ("Folder.ostrel").createDirectory();
    folder().getChildFile ("sub").getChildFile ("Nested.ostrel").create();
    folder().getChildFile ("notes.txt").create();
    folder().getChildFile ("Loud.OSTREL").create();

    // Natural order puts "Pad 2" before "Pad 10", and ignoring case lets "apple" lead and keeps
    // "pad 3" between the others.
    EXPECT_EQ (joined (namesOf (presets::listUserPresetFiles())),
               "apple.ostrel|Banana.ostrel|Pad 2.ostrel|pad 3.ostrel|Pad 10.ostrel");
}

TEST_F (UserPresetFilesTest, ASaveCutShortLeavesNoPresetBehindAndItsLeftoverGoesOnceStale)
{
    juce::String savedAs;
    // The second save passes true to overwrite the existing Pad.
    ASSERT_EQ (presets::saveUserPresetFile (presetNamed ("Pad", 1.0), false, savedAs), presets::saveResult::written);
    ASSERT_EQ (presets::saveUserPresetFile (presetNamed ("Pad", 2.0), true, savedAs), presets::saveResult::written);
    EXPECT_EQ (joined (allFileNames (folder())), "Pad.ostrel") << "a save leaves nothing but the preset behind";

    ASSERT_NO_FATAL_FAILURE (writeCutShortByACrash (presets::userPresetFile ("Pad"), presetNamed ("Pad", 3.0)));
    const auto leftovers = folder().findChildFiles (juce::File::findFiles, false);
    // The cut-short save leaves Pad.ostrel plus one other file, its temporary file.
    ASSERT_EQ (leftovers.size(), 2) << joined (namesOf (leftovers));

    EXPECT_EQ (joined (namesOf (presets::listUserPresetFiles())), "Pad.ostrel");
    // The old content is still there, because the save never got far enough to replace Pad.ostrel.
    EXPECT_EQ (static_cast<double> (presets::readPresetFile (presets::userPresetFile ("Pad"))->values["drive"]), 2.0);
    EXPECT_EQ (allFileNames (folder()).size(), 2) << "a fresh leftover may be another instance's save under way";

    // Backdating Pad.ostrel along with the leftover does no harm; only the leftover's age matters
    // to the listing.
    for (const auto& file : leftovers)
        file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (1));
    EXPECT_EQ (joined (namesOf (presets::listUserPresetFiles())), "Pad.ostrel");
    EXPECT_EQ (joined (allFileNames (folder())), "Pad.ostrel") << "the stale leftover is removed on listing";
}

TEST_F (UserPresetFilesTest, ListingRemovesOnlyStaleTemporaryFilesOfOurOwn)
{
    placeFile ("Pad");
    const auto dayAgo = juce::Time::getCurrentTime() - juce::RelativeTime::days (1);
    // Each file gets valid preset text, so that only its name and age decide whether the listing
    // removes it.
    const auto place = [&] (const char* name, juce::Time modified)
    {
        const auto file = folder().getChildFile (name);
        EXPECT_TRUE (file.replaceWithText ("<OSTRELPRESET drive=\"5.0\"/>")) << name;
        file.setLastModificationTime (modified);
        return file;
    };
    // Only this file has the exact form the listing removes: a leading dot, the preset file name,
    // "-tmp-", eight lower-case hex digits, and an old time.
    const auto stale = place (".Pad.ostrel-tmp-0123abcd", dayAgo);
    // Recent files are kept, since another instance may still be writing them.
    const auto underWay = place (".Lead.ostrel-tmp-89abcdef", juce::Time::getCurrentTime());
    // Each of these differs from that form in one way: seven digits, a non-hex digit, a suffix, no
    // leading dot, upper-case hex, another extension, or no preset name. All of them stay.
    const juce::File others[] = {
        place (".Pad.ostrel-tmp-0123abc", dayAgo),      place (".Pad.ostrel-tmp-0123abcg", dayAgo),
        place (".Pad.ostrel-tmp-0123abcd.bak", dayAgo), place ("Pad.ostrel-tmp-0123abcd", dayAgo),
        place (".Pad.ostrel-tmp-0123ABCD", dayAgo),     place (".Pad.txt-tmp-0123abcd", dayAgo),
        place (".ostrel-tmp-0123abcd", dayAgo),
    };
    // Earlier versions wrote "<name>_temp<hex>.ostrel"; a user preset may well be called that.
    placeFile ("Bass_temp1234").setLastModificationTime (dayAgo);

    // The old temporary naming is an ordinary preset name to the listing, and it is listed.
    EXPECT_EQ (joined (namesOf (presets::listUserPresetFiles())), "Bass_temp1234.ostrel|Pad.ostrel");
    EXPECT_FALSE (stale.exists());
    EXPECT_TRUE (underWay.existsAsFile());
    for (const auto& file : others)
        EXPECT_TRUE (file.existsAsFile()) << file.getFileName();
}

// Names are bytes to the file system, and a preset pack may bring any. The framework's listing
// makes text of every name it matches without checking it, and for overlong forms or stray
// continuation bytes writes past the end of that text's buffer.
TEST_F (UserPresetFilesTest, FileNamesThatAreNotUtf8AreNotListed)
{
    placeFile ("Pad");
    std::string overlong;
    // 64 two-byte overlong forms; the other names hold stray continuation bytes, a Latin-1 byte
    // and an encoded surrogate.
    for (int i = 0; i < 64; ++i)
        overlong += "\xC1\xB2";

    // Made and removed by the system's own calls: the framework could not even remove them, as its
    // removal of a folder lists it first.
    struct BadlyNamedFiles
    {
        std::vector<std::string> paths;
        ~BadlyNamedFiles()
        {
            for (const auto& path : paths)
                unlink (path.c_str());
        }
    } files;
    for (const auto& name : { overlong + ".ostrel", std::string ("\x80\x80\x80\x80.ostrel"),
                              std::string ("Caf\xE9.ostrel"), std::string ("\xED\xA0\x80.ostrel") })
    {
        // The path is joined as bytes, so each name reaches the file system unchanged.
        files.paths.push_back (folder().getFullPathName().toStdString() + "/" + name);
        // The files are created empty; only their names matter here.
        const auto fd = open (files.paths.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE (fd, 0);
        close (fd);
    }

    // Only the valid preset is listed, and none of the badly named files is read.
    EXPECT_EQ (joined (namesOf (presets::listUserPresetFiles())), "Pad.ostrel");
}

TEST_F (UserPresetFilesTest, EveryListedPresetKeepsItsPlaceInTheLists)
{
    // Made outside the plug-in: the lists keep one key a line, so a name with a line break could
    // not keep its star or its place among the recent ones.
    for (const auto* name : { "Pad", "Line\nFeed", "Return\rHere", "Both\r\nEnds", "Tab\tbed", " Spaced " })
        ASSERT_TRUE (juce::File (folder().getFullPathName() + "/" + name + ".ostrel")
                         .replaceWithText (fileText (placeFile ("Pad"))))
            << name;

    juce::StringArray keys;
    // A key is made and a recent entry added for every file the listing returns. Names with a line
    // break are not listed, so they never reach the lists.
    for (const auto& file : presets::listUserPresetFiles())
    {
        keys.add (presets::presetKey (true, file.getFileNameWithoutExtension()));
        presets::addRecent (true, file.getFileNameWithoutExtension());
    }
    presets::setFavourites (keys);

    // Of the six files, only the three names without a line break come through.
    EXPECT_EQ (joined (keys), "U:Pad|U: Spaced |U:Tab\tbed");
    EXPECT_EQ (joined (presets::favourites()), joined (keys));
    // Recent keys come newest first, in the reverse order of the adding above.
    EXPECT_EQ (joined (presets::recentKeys()), "U:Tab\tbed|U: Spaced |U:Pad");
    EXPECT_EQ (presets::userPresetFile ("Line\nFeed"), juce::File()) << "nor can such a name be saved or loaded";
}

TEST_F (UserPresetFilesTest, SavingGivesItsResultCode)
{
    juce::String savedAs = "unchanged";
    // Both names clean to nothing, "..." through its dots and " CON " as a device name.
    EXPECT_EQ (presets::saveUserPresetFile (presetNamed ("..."), false, savedAs), presets::saveResult::emptyName);
    EXPECT_EQ (presets::saveUserPresetFile (presetNamed (" CON "), false, savedAs), presets::saveResult::emptyName);
    // A failed save leaves savedAs as it was.
    EXPECT_EQ (savedAs, "unchanged");
    EXPECT_FALSE (folder().exists()) << "nothing is created for a name that cannot be saved";

    EXPECT_EQ (presets::saveUserPresetFile (presetNamed ("  Warm: Pad "), false, savedAs),
               presets::saveResult::written);
    // The colon is dropped and the outer spaces are trimmed.
    EXPECT_EQ (savedAs, "Warm Pad");
    const auto file = folder().getChildFile ("Warm Pad.ostrel");
    const auto read = presets::readPresetFile (file);
    ASSERT_TRUE (read.has_value()) << "the folder is created on the first save";
    EXPECT_EQ (read->name, "Warm Pad") << "the file carries the cleaned name";

    const auto before = fileText (file);
    savedAs = "unchanged";
    // An existing name without the overwrite flag is refused, and the file is untouched.
    EXPECT_EQ (presets::saveUserPresetFile (presetNamed ("Warm Pad", 9.0), false, savedAs),
               presets::saveResult::nameTaken);
    EXPECT_EQ (savedAs, "unchanged");
    EXPECT_EQ (fileText (file), before) << "no overwrite without asking";

    EXPECT_EQ (presets::saveUserPresetFile (presetNamed ("Warm Pad", 9.0), true, savedAs),
               presets::saveResult::written);
    EXPECT_EQ (static_cast<double> (presets::readPresetFile (file)->values["drive"]), 9.0);

    EXPECT_EQ (presets::saveUserPresetFile (presetNamed ("~root"), false, savedAs), presets::saveResult::written);
    // Joined by hand: getChildFile itself would read the leading "~" as a home folder.
    EXPECT_TRUE (juce::File (folder().getFullPathName() + "/~root.ostrel").existsAsFile())
        << "a leading ~ is just a character";

    // A folder standing at the preset's path makes the write fail even with overwrite allowed.
    folder().getChildFile ("Blocked.ostrel").createDirectory();
    EXPECT_EQ (presets::saveUserPresetFile (presetNamed ("Blocked"), true, savedAs), presets::saveResult::cannotWrite);

    folder().deleteRecursively();
    // With a plain file where the folder should be, the folder cannot be created.
    folder().create(); // a file where the folder should be
    EXPECT_EQ (presets::saveUserPresetFile (presetNamed ("Any"), false, savedAs), presets::saveResult::cannotWrite);
}

TEST_F (UserPresetFilesTest, RenameMovesTheFileRewritesTheNameAndFollowsInTheLists)
{
    const auto oldFile = placeFile ("Pad", 6.5);
    // These list names are the lists behind favourites() and recentKeys().
    presets::writeList ("favourites", { "F:Big Air", "U:Pad" });
    presets::writeList ("recentPresets", { "U:Pad", "U:Other" });

    // The new name is cleaned before use; the returned string is the name actually given.
    EXPECT_EQ (presets::renameUserPresetFile ("Pad", " Warm: Pad "), "Warm Pad");

    EXPECT_FALSE (oldFile.exists());
    const auto read = presets::readPresetFile (folder().getChildFile ("Warm Pad.ostrel"));
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->name, "Warm Pad");
    EXPECT_EQ (read->meta.category, "Keys");
    EXPECT_EQ (joined (read->meta.tags), "soft");
    EXPECT_EQ (read->meta.description, "Kept through renames.");
    EXPECT_EQ (static_cast<double> (read->values["drive"]), 6.5);
    // User keys are replaced where they stood; the "F:" key keeps its place.
    EXPECT_EQ (joined (presets::favourites()), "F:Big Air|U:Warm Pad");
    EXPECT_EQ (joined (presets::recentKeys()), "U:Warm Pad|U:Other");
}

TEST_F (UserPresetFilesTest, RenameFailuresChangeNothing)
{
    placeFile ("Pad", 1.0);
    placeFile ("Lead", 2.0);
    ostrel::test::writeRawText (folder().getChildFile ("Broken.ostrel"), "not a preset");
    presets::writeList ("favourites", { "U:Pad", "U:Broken" });
    const auto pad = folder().getChildFile ("Pad.ostrel");
    const auto padBefore = fileText (pad);
    const auto leadBefore = fileText (folder().getChildFile ("Lead.ostrel"));
    // Any rewrite would give the file a new time.
    const juce::Time old (2001, 0, 1, 0, 0);
    ASSERT_TRUE (pad.setLastModificationTime (old));

    // Cleaning keeps 128 characters, 256 bytes of "é": with the extension over the 255 bytes
    // that a file name may have. 244 bytes fit, but not the name of the write's temporary file,
    // so the new name is never written into the moved file.
    const juce::String e (juce::CharPointer_UTF8 ("\xc3\xa9"));
    const auto tooLong = juce::String::repeatedString (e, 150);
    // Pad's rename cases are refused for three different reasons. With a temporary name of the
    // form checked by the listing test, "." plus the 251-byte file name plus "-tmp-" and eight
    // digits, the name comes to 265 bytes.
    const auto noRoomToWrite = juce::String::repeatedString (e, 122);
    using Refusal = presets::RenameRefusal;
    const struct
    {
        juce::String from, to;
        Refusal why; // as told to the user
    } cases[] = {
        { "Pad", "Lead", Refusal::nameTaken },     { "Pad", " Lead ", Refusal::nameTaken }, // taken after cleaning
        { "Pad", "...", Refusal::unusableName },   // nothing left after cleaning
        { "Pad", "nul", Refusal::unusableName },   // a device name
        { "Pad", tooLong, Refusal::failed },       // refused by the file system
        { "Pad", noRoomToWrite, Refusal::failed }, // moved, not written, moved back
        { "Gone", "New", Refusal::failed },        // no such preset
        { "Broken", "Fixed", Refusal::failed },    // not readable
    };
    for (const auto& c : cases)
    {
        // A refused rename returns an empty name, and renameRefusal gives the reason shown to the
        // user.
        EXPECT_EQ (presets::renameUserPresetFile (c.from, c.to), "") << c.from << " -> " << c.to;
        EXPECT_EQ (presets::renameRefusal (c.from, c.to), c.why) << c.from << " -> " << c.to;
    }

    // No file was added, lost or left under the new names.
    EXPECT_EQ (allFileNames (folder()).joinIntoString ("|"), "Broken.ostrel|Lead.ostrel|Pad.ostrel");
    EXPECT_EQ (fileText (pad), padBefore);
    // The unchanged time shows that Pad was not rewritten, even in the case where it was moved and
    // moved back.
    EXPECT_EQ (pad.getLastModificationTime(), old);
    EXPECT_EQ (fileText (folder().getChildFile ("Lead.ostrel")), leadBefore);
    EXPECT_TRUE (folder().getChildFile ("Broken.ostrel").existsAsFile());
    EXPECT_EQ (joined (presets::favourites()), "U:Pad|U:Broken");
}

TEST_F (UserPresetFilesTest, CaseOnlyRenameChangesTheFileNamesCaseAndTheKeys)
{
    placeFile ("Pad", 3.0);
    presets::writeList ("favourites", { "U:Pad" });
    presets::writeList ("recentPresets", { "U:Pad" });

    // Case-only renames are allowed when no other file has the new spelling.
    EXPECT_EQ (presets::renameUserPresetFile ("Pad", "pad"), "pad");
    EXPECT_EQ (joined (namesOf (presets::listUserPresetFiles())), "pad.ostrel");
    EXPECT_EQ (presets::readPresetFile (presets::userPresetFile ("pad"))->name, "pad");
    EXPECT_EQ (joined (presets::favourites()), "U:pad");
    EXPECT_EQ (joined (presets::recentKeys()), "U:pad");
}

TEST_F (UserPresetFilesTest, CaseOnlyRenameOntoAnotherPresetFileRefusesAndDeletesNothing)
{
    // Where file names keep their case, "pad" is a preset of its own.
    placeFile ("Pad", 1.0);
    placeFile ("pad", 2.0);

    // Here the target is a separate file, so the rename is refused instead of replacing it.
    EXPECT_EQ (presets::renameUserPresetFile ("Pad", "pad"), "");

    const auto upper = presets::readPresetFile (presets::userPresetFile ("Pad"));
    const auto lower = presets::readPresetFile (presets::userPresetFile ("pad"));
    ASSERT_TRUE (upper.has_value());
    ASSERT_TRUE (lower.has_value()) << "the other preset must survive";
    EXPECT_EQ (static_cast<double> (upper->values["drive"]), 1.0);
    EXPECT_EQ (static_cast<double> (lower->values["drive"]), 2.0);
}

TEST_F (UserPresetFilesTest, RenameToTheSameCleanedNameKeepsTheListsAsTheyAre)
{
    placeFile ("Pad");
    presets::writeList ("favourites", { "U:Pad", "F:Big Air" });
    presets::writeList ("recentPresets", { "F:Big Air", "U:Pad" });

    // "Pad?" cleans to "Pad", the name it already has, so nothing moves and neither list is
    // reordered.
    EXPECT_EQ (presets::renameUserPresetFile ("Pad", "Pad?"), "Pad");
    EXPECT_EQ (presets::renameUserPresetFile ("Pad", "Pad"), "Pad");

    EXPECT_TRUE (folder().getChildFile ("Pad.ostrel").existsAsFile());
    EXPECT_EQ (joined (presets::favourites()), "U:Pad|F:Big Air");
    EXPECT_EQ (joined (presets::recentKeys()), "F:Big Air|U:Pad");
}

TEST_F (UserPresetFilesTest, NamesWithCharactersCleaningWouldRemoveStillWork)
{
    const auto original = placeFile ("Vocal #2", 4.0);
    presets::writeList ("favourites", { "U:Vocal #2" });

    // A stored name with a character cleaning would drop still maps to its file as it stands.
    const auto read = presets::readPresetFile (presets::userPresetFile ("Vocal #2"));
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (static_cast<double> (read->values["drive"]), 4.0);

    // The new name is cleaned, and the favourite follows it to "Vocal 3".
    EXPECT_EQ (presets::renameUserPresetFile ("Vocal #2", "Vocal #3"), "Vocal 3");
    EXPECT_FALSE (original.exists());
    EXPECT_EQ (joined (presets::favourites()), "U:Vocal 3");

    placeFile ("Bass @ Home");
    // Deleting also takes the stored name as it stands, so "@" does not stop it.
    EXPECT_TRUE (presets::deleteUserPresetFile ("Bass @ Home"));
    EXPECT_FALSE (folder().getChildFile ("Bass @ Home.ostrel").exists());
}

TEST_F (UserPresetFilesTest, DeleteMovesToTheTrashAndDropsTheKeys)
{
    // Creating the trash folder beforehand makes a home trash available for the delete.
    ASSERT_TRUE (ostrel::test::trashFolder().createDirectory().wasOk());
    const auto file = placeFile ("Pad", 7.0);
    presets::writeList ("favourites", { "U:Pad", "F:Big Air" });
    presets::writeList ("recentPresets", { "F:Big Air", "U:Pad" });

    EXPECT_TRUE (presets::deleteUserPresetFile ("Pad"));

    EXPECT_FALSE (file.exists());
    const auto trashed = ostrel::test::trashFolder().getChildFile ("Pad.ostrel");
    ASSERT_TRUE (trashed.existsAsFile()) << "the preset can still be recovered";
    EXPECT_EQ (static_cast<double> (presets::readPresetFile (trashed)->values["drive"]), 7.0);
    // The deleted preset's user keys leave both lists, and the factory key stays.
    EXPECT_EQ (joined (presets::favourites()), "F:Big Air");
    EXPECT_EQ (joined (presets::recentKeys()), "F:Big Air");
}

TEST_F (UserPresetFilesTest, DeleteWithoutATrashDeletesTheFile)
{
    const ostrel::test::BlockedTrash noTrash;
    // With the blocking file in place, no home trash can be made.
    ASSERT_FALSE (presets::hasTrash());
    const auto file = placeFile ("Pad");
    presets::writeList ("favourites", { "U:Pad" });

    // Without a trash the file is removed outright, and the result says so.
    EXPECT_EQ (presets::removeUserPresetFile ("Pad"), presets::Removal::deletedForGood);
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (presets::favourites().isEmpty());
}

TEST_F (UserPresetFilesTest, DeleteOfNoPresetFailsAndKeepsTheLists)
{
    presets::writeList ("favourites", { "U:Gone", "U:Folder" });
    folder().getChildFile ("Folder.ostrel").createDirectory();

    // An empty name, a missing file and a folder with a preset's name are all refused, and no list
    // changes.
    for (const char* name : { "", "Gone", "Folder" })
        EXPECT_FALSE (presets::deleteUserPresetFile (name)) << "\"" << name << "\"";
    EXPECT_TRUE (folder().getChildFile ("Folder.ostrel").isDirectory());
    EXPECT_EQ (joined (presets::favourites()), "U:Gone|U:Folder");
}

TEST_F (UserPresetFilesTest, InAFolderThatTakesNoChangesRenameAndDeleteFailAndSayWhy)
{
    const auto pad = placeFile ("Pad");
    const auto before = fileText (pad);
    // Before the permission change the folder counts as writable.
    EXPECT_TRUE (presets::isPresetsFolderWritable());

    // No permission stops root, so where the tests run as root the child process gives that up,
    // after opening the temporary home to others.
    const auto home = ostrel::test::tempHome().getFullPathName().toStdString();
    const auto presetsPath = folder().getFullPathName().toStdString();
    // 0711 lets another user pass through the home folder into the presets folder without being
    // able to list home.
    ASSERT_EQ (chmod (home.c_str(), 0711), 0);
    // 0555 forbids creating or removing entries in the presets folder, so both rename and delete
    // must fail.
    ASSERT_EQ (chmod (presetsPath.c_str(), 0555), 0);
    const auto child = fork();
    if (child == 0)
    {
        // The user and group ids the child takes on when it runs as root.
        constexpr uid_t kNobody = 65534;
        if (getuid() == 0 && (setgid (kNobody) != 0 || setuid (kNobody) != 0))
            _exit (100);
        // Each wrong result sets its own bit, so the exit status tells which checks failed.
        int wrong = 0;
        wrong |= presets::isPresetsFolderWritable() ? 1 : 0;
        wrong |= presets::renameUserPresetFile ("Pad", "New").isNotEmpty() ? 2 : 0;
        wrong |= presets::renameRefusal ("Pad", "New") != presets::RenameRefusal::notWritable ? 4 : 0;
        wrong |= presets::removeUserPresetFile ("Pad") != presets::Removal::failed ? 8 : 0;
        _exit (wrong);
    }
    int status = -1;
    // waitpid is called only when the fork succeeded.
    const auto waited = child > 0 ? waitpid (child, &status, 0) : -1;
    // The permissions are restored before any ASSERT can return, so the folders can still be
    // removed by the next reset and by the final teardown.
    chmod (presetsPath.c_str(), 0755);
    chmod (home.c_str(), 0700);

    ASSERT_EQ (waited, child);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "1 writable, 2 renamed, 4 another reason, 8 deleted; 100 no other user";
    // Neither the failed rename nor the failed delete changed the folder or the file.
    EXPECT_EQ (joined (allFileNames (folder())), "Pad.ostrel");
    EXPECT_EQ (fileText (pad), before);
}
