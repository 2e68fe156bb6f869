// Setup, started by the bundle, reads the bundle's own arguments, whatever
// they hold: many generated command lines, each made into setup's and read
// back by CommandLineToArgvW's rules. Only the argument setup takes its
// target from may differ, and only by its folder made absolute.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bundle/absolute_folder.h"
#include "bundle/command_line_arguments.h"
#include "bundle/setup_command_line.h"
#include "command_line_split.h"
#include "engine/command_line.h"
#include "fakes/fake_windows.h"
#include "platform/heap.h"
#include "platform/text_buffer.h"
#include "registration/install_scope.h"

namespace {

using Arguments = std::vector<std::u16string>;

constexpr char16_t kSetup[] = u"C:\\T\\qf-1\\quillfern-setup.exe";
constexpr std::size_t kCapacityUnits = 32768;
// Fixed, so that a failure shows again on every run.
constexpr unsigned kSeed = 20261215;
constexpr int kRounds = 1000;

const char16_t* const kCurrentFolders[] = {u"C:\\Users\\me", u"C:\\My Files", u"D:\\",
                                           u"\\\\server\\share\\dir"};
// What an argument or a command line is made of: what the quoting rules turn
// on, and the switches that decide which argument setup takes its target
// from.
const char16_t* const kPieces[] = {
    u"\\",      u"\\", u"\"",   u"\"", u" ",  u"\t",      u"a",
    u"b",       u".",  u"..\\", u"/",  u"C:", u"--path=", u"--system-level",
    u"--silent"};

std::u16string Printable(const std::u16string& text) {
    std::u16string out;
    for (char16_t unit : text)
        out += unit == u'\t' ? std::u16string(u"\\t") : std::u16string(1, unit);
    return u"[" + out + u"]";
}

std::string Utf8(const std::u16string& text) {
    std::string out;
    for (char16_t unit : text) out += unit < 0x80 ? static_cast<char>(unit) : '?';
    return out;
}

std::string Printable(const Arguments& arguments) {
    std::u16string out;
    for (const std::u16string& argument : arguments) out += Printable(argument) + u" ";
    return Utf8(out);
}

std::u16string Pieces(std::mt19937& random, int most) {
    std::u16string text;
    const int count = std::uniform_int_distribution<int>(0, most)(random);
    for (int i = 0; i < count; ++i) {
        text +=
            kPieces[std::uniform_int_distribution<std::size_t>(0, std::size(kPieces) - 1)(random)];
    }
    return text;
}

// Which argument (an index into arguments) setup, started directly with
// them, takes its target from; -1 for none.
int TargetArgument(const Arguments& arguments) {
    fake_windows::Reset();
    std::vector<std::u16string> texts = {u"setup.exe"};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char16_t*> pointers;
    for (std::u16string& text : texts) pointers.push_back(&text[0]);
    const CommandLineChoices choices =
        ExamineArguments(static_cast<int>(pointers.size()), pointers.data());
    platform::HeapFree(choices.defaultTargetBuffer);
    g_installScope = InstallScope::PerUser;
    for (std::size_t index = 1; index < pointers.size(); ++index) {
        if (choices.targetFolder == pointers[index] + 7) return static_cast<int>(index - 1);
    }
    return -1;
}

// What setup must read from the command line the bundle makes of
// bundleCommandLine: the bundle's arguments, the target one made absolute
// when it is "--path=" and a relative folder.
Arguments Expected(const std::u16string& bundleCommandLine, const char16_t* currentFolder) {
    Arguments arguments = split::SplitArguments(bundleCommandLine);
    const int target = TargetArgument(arguments);
    if (target < 0) return arguments;
    std::u16string& argument = arguments[static_cast<std::size_t>(target)];
    auto folder = std::make_unique<LongText>();
    if (argument.rfind(u"--path=", 0) == 0 &&
        MakeAbsoluteFolder(argument.c_str() + 7, currentFolder, *folder)) {
        argument = u"--path=" + std::u16string(folder->Get());
    }
    return arguments;
}

// Makes setup's command line and reads it back; a failure names the lines.
void ExpectSetupReadsTheBundlesArguments(const std::u16string& bundleCommandLine,
                                         const char16_t* currentFolder) {
    std::u16string buffer(kCapacityUnits, u'#');
    ASSERT_TRUE(MakeSetupCommandLine(bundleCommandLine.c_str(), currentFolder, kSetup, &buffer[0],
                                     kCapacityUnits))
        << Utf8(Printable(bundleCommandLine));
    const std::u16string setupLine = buffer.c_str();
    const std::u16string name = u"\"" + std::u16string(kSetup) + u"\"";
    ASSERT_EQ(Utf8(name), Utf8(setupLine.substr(0, name.size())));
    ASSERT_EQ(Printable(Expected(bundleCommandLine, currentFolder)),
              Printable(split::SplitArguments(setupLine)))
        << "bundle: " << Utf8(Printable(bundleCommandLine))
        << "\nsetup: " << Utf8(Printable(setupLine)) << "\ncurrent folder: " << Utf8(currentFolder);
}

const char16_t* AnyCurrentFolder(std::mt19937& random) {
    return kCurrentFolders[std::uniform_int_distribution<std::size_t>(
        0, std::size(kCurrentFolders) - 1)(random)];
}

// Any text at all after the program name is a command line.
TEST(SetupCommandLineProperty, GeneratedCommandLines) {
    std::mt19937 random(kSeed);
    for (int round = 0; round < kRounds; ++round) {
        const std::u16string line = u"b.exe " + Pieces(random, 14);
        ExpectSetupReadsTheBundlesArguments(line, AnyCurrentFolder(random));
        if (HasFatalFailure()) return;
    }
}

// Argument vectors, the bundle's command line written from them as a
// program that starts it would write it.
TEST(SetupCommandLineProperty, GeneratedArgumentVectors) {
    std::mt19937 random(kSeed + 1);
    for (int round = 0; round < kRounds; ++round) {
        Arguments arguments;
        const int count = std::uniform_int_distribution<int>(0, 5)(random);
        for (int i = 0; i < count; ++i) {
            const int kind = std::uniform_int_distribution<int>(0, 3)(random);
            std::u16string argument = kind == 0 ? u"--path=" : kind == 1 ? u"--system-level" : u"";
            arguments.push_back(argument + Pieces(random, 6));
        }
        std::u16string line(kCapacityUnits, u'#');
        line[0] = 0;
        bool fit = text::AppendBounded(&line[0], kCapacityUnits, u"\"C:\\D l\\b.exe\"");
        for (const std::u16string& argument : arguments) {
            fit = fit && AppendArgument(&line[0], kCapacityUnits, argument.c_str());
        }
        ASSERT_TRUE(fit);
        line = line.c_str();
        // The vector first reads back from the bundle's line itself.
        ASSERT_EQ(Printable(arguments), Printable(split::SplitArguments(line)))
            << Utf8(Printable(line));
        ExpectSetupReadsTheBundlesArguments(line, AnyCurrentFolder(random));
        if (HasFatalFailure()) return;
    }
}

}  // namespace
