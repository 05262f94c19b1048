#include "online/Log.h"

#include "state/SettingsStore.h"
#include "tests/state/TempHome.h"
#include "tests/support/ForkedChild.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace vesk::diagnostics;

// "2026-11-06 14:03:59 ": local time, then a space.
constexpr size_t kTimeBytes = 20;
const std::regex kTimePrefix ("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ");

juce::File rotated (int n)
{
    return logFolder().getChildFile (rotatedLogName (n));
}

std::string bytesOf (const juce::File& file)
{
    std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> linesOf (const juce::File& file)
{
    std::vector<std::string> lines;
    const auto text = bytesOf (file);
    size_t start = 0;
    for (auto end = text.find ('\n'); end != std::string::npos; end = text.find ('\n', start))
    {
        lines.push_back (text.substr (start, end - start));
        start = end + 1;
    }
    EXPECT_EQ (start, text.size()) << "the file ends inside a line";
    return lines;
}

// The bytes appendLog writes for the message: the time, the message and a line feed.
juce::int64 lineBytes (const char* message)
{
    return static_cast<juce::int64> (kTimeBytes + std::strlen (message) + 1);
}

void writeFileOfSize (const juce::File& file, juce::int64 size)
{
    ostrel::test::writeRawText (file, juce::String::repeatedString ("x", static_cast<int> (size - 1)) + "\n");
    ASSERT_EQ (file.getSize(), size);
}

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        logFolder().deleteRecursively();
        logFolder().deleteFile();
    }
    void TearDown() override { SetUp(); }
};

TEST_F (LogTest, FilesLieInTheLogsFolderBesideTheSettings)
{
    EXPECT_EQ (logFolder(), vesk::settings::folder().getChildFile ("logs"));
    EXPECT_TRUE (logFolder().isAChildOf (ostrel::test::tempHome()));
    EXPECT_EQ (logFile(), logFolder().getChildFile ("ostrel.log"));

    const struct
    {
        int n;
        const char* name;
    } rows[] = { { 1, "ostrel.1.log" }, { 2, "ostrel.2.log" }, { 10, "ostrel.10.log" } };
    for (const auto& row : rows)
        EXPECT_EQ (rotatedLogName (row.n), row.name) << row.n;
}

TEST_F (LogTest, EachMessageIsOneTimedLineWithBreaksAsSpaces)
{
    const struct
    {
        const char* message;
        const char* written;
    } rows[] = {
        { "plain", "plain" },
        { "two\nlines", "two lines" },
        { "carriage\rreturn", "carriage return" },
        { "windows\r\nbreak", "windows  break" },
        { "\nat both ends\n", " at both ends " },
        { "", "" },
        { "Gr\xc3\xb6\xc3\x9f"
          "e \xc2\xb7 UTF-8",
          "Gr\xc3\xb6\xc3\x9f"
          "e \xc2\xb7 UTF-8" },
    };
    for (const auto& row : rows)
        appendLog (juce::String::fromUTF8 (row.message));

    const auto bytes = bytesOf (logFile());
    EXPECT_EQ (bytes.find ('\r'), std::string::npos);

    const auto lines = linesOf (logFile());
    ASSERT_EQ (lines.size(), std::size (rows));
    for (size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_TRUE (std::regex_search (lines[i], kTimePrefix)) << lines[i];
        EXPECT_EQ (lines[i].substr (kTimeBytes), rows[i].written) << "message " << i;
    }
}

TEST_F (LogTest, RotatesOnlyWhenTheLineWouldPassOneMebibyte)
{
    const char* message = "the new line";
    const struct
    {
        const char* name;
        juce::int64 sizeBefore;
        bool rotates;
    } rows[] = {
        { "one byte over", kLogRotationBytes - lineBytes (message) + 1, true },
        { "exact fit", kLogRotationBytes - lineBytes (message), false },
    };

    for (const auto& row : rows)
    {
        SetUp();
        writeFileOfSize (logFile(), row.sizeBefore);
        ostrel::test::writeRawText (rotated (1), "the previous file\n");
        ostrel::test::writeRawText (rotated (2), "the one before\n");

        appendLog (message);

        if (row.rotates)
        {
            EXPECT_EQ (rotated (1).getSize(), row.sizeBefore) << row.name << ": the old log becomes the first";
            EXPECT_EQ (bytesOf (rotated (2)), "the previous file\n") << row.name;
            const auto lines = linesOf (logFile());
            ASSERT_EQ (lines.size(), 1u) << row.name << ": the new log holds only the new line";
            EXPECT_EQ (lines[0].substr (kTimeBytes), message) << row.name;
        }
        else
        {
            EXPECT_EQ (logFile().getSize(), kLogRotationBytes) << row.name;
            EXPECT_EQ (bytesOf (rotated (1)), "the previous file\n") << row.name;
            EXPECT_EQ (bytesOf (rotated (2)), "the one before\n") << row.name;
        }
    }
}

TEST_F (LogTest, RotationStepsThatFailDoNotStopTheLine)
{
    writeFileOfSize (logFile(), kLogRotationBytes);
    // Neither older file exists, and then one that cannot be deleted: a folder with a file in it.
    for (const bool blocked : { false, true })
    {
        if (blocked)
        {
            ostrel::test::writeRawText (rotated (2).getChildFile ("held"), "held elsewhere");
            writeFileOfSize (logFile(), kLogRotationBytes);
        }

        appendLog ("still written");

        const auto lines = linesOf (logFile());
        ASSERT_EQ (lines.size(), 1u) << "blocked " << blocked;
        EXPECT_EQ (lines[0].substr (kTimeBytes), "still written") << "blocked " << blocked;
        EXPECT_EQ (rotated (1).getSize(), kLogRotationBytes) << "blocked " << blocked;
    }
}

TEST_F (LogTest, AnUnwritablePlaceDropsTheLineQuietly)
{
    const struct
    {
        const char* name;
        std::function<void()> block;
    } rows[] = {
        { "a file where the log folder would be", [] { ostrel::test::writeRawText (logFolder(), "in the way"); } },
        { "a folder where the log file would be",
          [] { ostrel::test::writeRawText (logFile().getChildFile ("inside"), "in the way"); } },
    };

    for (const auto& row : rows)
    {
        SetUp();
        row.block();
        const auto folderBefore =
            logFolder().isDirectory() ? logFolder().getNumberOfChildFiles (juce::File::findFiles) : 0;

        EXPECT_NO_THROW (appendLog ("dropped")) << row.name;

        EXPECT_FALSE (logFile().existsAsFile()) << row.name;
        if (logFolder().isDirectory())
        {
            EXPECT_EQ (logFolder().getNumberOfChildFiles (juce::File::findFiles), folderBefore) << row.name;
        }
    }
}

// Lines of distinct lengths, each of which says who wrote it and how long it must be, so that a
// torn or interleaved line cannot pass as whole.
constexpr int kLinesPerWriter = 2000;
constexpr int kPaddingKinds = 61;

juce::String writerLine (int writer, int index)
{
    return "writer " + juce::String (writer) + " line " + juce::String (index) + " " +
           juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) ('a' + writer)),
                                         index % kPaddingKinds) +
           " end";
}

void writeLines (int writer)
{
    for (int i = 0; i < kLinesPerWriter; ++i)
        appendLog (writerLine (writer, i));
}

// Every line in the log is one that a writer wrote, whole, and each of them is there once.
void expectEveryLineWhole (int writers)
{
    ASSERT_FALSE (rotated (1).exists()) << "the lines are meant to fit one file";

    const std::regex pattern ("^writer ([0-9]+) line ([0-9]+) ([a-z]*) end$");
    std::map<std::pair<int, int>, int> seen;
    for (const auto& line : linesOf (logFile()))
    {
        ASSERT_TRUE (std::regex_search (line, kTimePrefix)) << line;
        std::smatch match;
        const auto text = line.substr (kTimeBytes);
        ASSERT_TRUE (std::regex_match (text, match, pattern)) << "torn line: " << line;
        const int writer = std::stoi (match[1]);
        const int index = std::stoi (match[2]);
        EXPECT_EQ (juce::String (text), writerLine (writer, index)) << "torn line: " << line;
        ++seen[{ writer, index }];
    }

    for (int writer = 0; writer < writers; ++writer)
        for (int i = 0; i < kLinesPerWriter; ++i)
            EXPECT_EQ ((seen[{ writer, i }]), 1) << "writer " << writer << " line " << i;
}

TEST_F (LogTest, TwoThreadsWritingAtOnceLeaveWholeLines)
{
    std::thread first (writeLines, 0);
    std::thread second (writeLines, 1);
    first.join();
    second.join();

    expectEveryLineWhole (2);
}

// Both modules in one host, or two hosts: separate processes, each with its own lock.
TEST_F (LogTest, TwoProcessesWritingAtOnceLeaveWholeLines)
{
    std::vector<pid_t> children;
    for (int writer = 0; writer < 2; ++writer)
    {
        const auto child = ::fork();
        ASSERT_GE (child, 0);
        if (child == 0)
        {
            writeLines (writer);
            ::_exit (0);
        }
        children.push_back (child);
    }

    for (const auto child : children)
    {
        int status = 0;
        ASSERT_EQ (::waitpid (child, &status, 0), child);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    }

    expectEveryLineWhole (2);
}
// Two processes crossing the rotation size together: exactly one rotation is due, and a second
// one right behind it would push the fresh log out to the second place and the previous one out
// of existence. Every line written, and the two newest files before, must stay in the three
// files. Rounds, since the two meet at the crossing only now and then; the same two writers serve
// every round.
TEST_F (LogTest, TwoProcessesCrossingTheRotationSizeLoseNoLine)
{
    constexpr int kRounds = 16;
    constexpr int kLinesEach = 20;
    // Files that keep their content at their start whatever happens to them: a line may be added
    // behind it by a writer that opened the file just before it was moved aside. The log is full
    // to the limit, so each writer's first line crosses it.
    const auto fileOf = [] (const char* name, size_t bytes)
    {
        std::string text (bytes - 1, '.');
        text.replace (0, std::strlen (name), name);
        return text + "\n";
    };
    const auto oldLog = fileOf ("log before", static_cast<size_t> (kLogRotationBytes));
    const auto oldFirst = fileOf ("first before", 100);
    const auto oldSecond = fileOf ("second before", 100);

    // Both wake at one start; each goes on to the next round only once the test has seen both
    // finish, so that a writer quick to finish cannot take the other's start.
    ostrel::test::Baton start, done, next[2];
    ASSERT_TRUE (start.isValid() && done.isValid() && next[0].isValid() && next[1].isValid());
    const auto writer = [&start, &done, &next] (int index)
    {
        return [&start, &done, &next, index]
        {
            for (int round = 0; round < kRounds; ++round)
            {
                if (!start.awaitSpinning())
                    return false;
                for (int i = 0; i < kLinesEach; ++i)
                    appendLog (writerLine (index, i));
                done.pass();
                if (round + 1 < kRounds && !next[index].await())
                    return false;
            }
            return true;
        };
    };
    ostrel::test::ForkedChild first (writer (0));
    ostrel::test::ForkedChild second (writer (1));

    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        SetUp();
        ASSERT_TRUE (logFolder().createDirectory().wasOk());
        ASSERT_TRUE (logFile().replaceWithData (oldLog.data(), oldLog.size()));
        ASSERT_TRUE (rotated (1).replaceWithData (oldFirst.data(), oldFirst.size()));
        ASSERT_TRUE (rotated (2).replaceWithData (oldSecond.data(), oldSecond.size()));

        start.pass (2);
        ASSERT_TRUE (done.await() && done.await());

        bool oldLogKept = false, oldFirstKept = false;
        std::set<std::string> found;
        for (const auto& file : { logFile(), rotated (1), rotated (2) })
        {
            const auto text = bytesOf (file);
            const auto startsWith = [&text] (const std::string& head)
            { return text.compare (0, head.size(), head) == 0; };
            size_t rest = 0;
            if (startsWith (oldLog))
                oldLogKept = true, rest = oldLog.size();
            else if (startsWith (oldFirst))
                oldFirstKept = true, rest = oldFirst.size();
            else if (startsWith (oldSecond))
                rest = oldSecond.size();
            for (auto end = text.find ('\n', rest); end != std::string::npos; end = text.find ('\n', rest))
            {
                found.insert (text.substr (rest + kTimeBytes, end - rest - kTimeBytes));
                rest = end + 1;
            }
        }

        EXPECT_TRUE (oldLogKept) << "the log before is lost";
        EXPECT_TRUE (oldFirstKept) << "the first older file before is lost";
        int missing = 0;
        for (int index = 0; index < 2; ++index)
            for (int i = 0; i < kLinesEach; ++i)
                if (found.count (writerLine (index, i).toStdString()) == 0 && ++missing == 1)
                    ADD_FAILURE() << "lost: " << writerLine (index, i);
        EXPECT_EQ (missing, 0);
        next[0].pass();
        next[1].pass();
    }
    EXPECT_TRUE (first.succeeded());
    EXPECT_TRUE (second.succeeded());
}

// A link in the log's place points anywhere: the log writes through none and makes no file where
// one points.
TEST_F (LogTest, ALinkInThePlaceOfTheLogIsNotWritten)
{
    const auto elsewhere = ostrel::test::tempHome().getChildFile ("elsewhere");
    const struct
    {
        const char* name;
        bool targetExists;
    } rows[] = { { "a link to a file", true }, { "a dangling link", false } };

    for (const auto& row : rows)
    {
        SetUp();
        elsewhere.deleteFile();
        if (row.targetExists)
            ostrel::test::writeRawText (elsewhere, "not a log\n");
        ASSERT_TRUE (logFolder().createDirectory().wasOk());
        ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), logFile().getFullPathName().toRawUTF8()), 0);

        appendLog ("a line");

        EXPECT_EQ (row.targetExists, elsewhere.existsAsFile()) << row.name;
        if (row.targetExists)
        {
            EXPECT_EQ (bytesOf (elsewhere), "not a log\n") << row.name;
        }
        EXPECT_TRUE (logFile().isSymbolicLink()) << row.name;
    }
    elsewhere.deleteFile();
}
} // namespace

// A named pipe in the log's place would hold the line, and the host with it, until someone read
// the pipe; a host's scan writes a line when it makes the plug-in. The line is dropped instead. It
// is written in a copy of this process, so that a writer that waits shows as a failure.
TEST_F (LogTest, APipeInThePlaceOfTheLogHoldsNothingUp)
{
    ASSERT_TRUE (logFolder().createDirectory().wasOk());
    ASSERT_EQ (::mkfifo (logFile().getFullPathName().toRawUTF8(), 0644), 0);

    ostrel::test::ForkedChild writer (
        []
        {
            appendLog ("a line");
            return true;
        });
    EXPECT_TRUE (writer.succeeded()) << "the line waited for a reader of the pipe";
}
