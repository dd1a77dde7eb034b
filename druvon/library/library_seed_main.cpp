// druvon_library_seed [--] FOLDER FILE.eds...: registers the devices of the EDS files in the
// device library under FOLDER (its System/Index and System/EDS folders are made when missing), as
// the build lays out the library that comes with the program. A library already there keeps its
// devices. Every file is tried, whatever became of the ones before it: a refused file is said in
// a line that names it, and the next file is tried all the same. Messages go to standard error,
// each naming the file it speaks of: what the library says that names none of its own files (a
// name another maker's device has too) is said with the file registered in front, or, at the
// start, the library folder. The exit status says only whether the files were taken: 0 when every
// file is registered or its device is there already (said, and its file not copied: the build
// lays the library out again, when the tool or an EDS file changed, into a folder that holds it
// from the time before), 1 when any file is refused or the library cannot be written; what the
// library says beside that (a name another maker's device has too, what the start found) is said
// and decides nothing. 2 for a wrong command line: an option but help, no EDS file, or an empty
// FOLDER. "--" ends the options, so that a file whose name begins with "-" can follow it.
#include "lib_manager.h"
#include "library_seed.h"

#include "druvon/eds/library_texts.h"
#include "druvon/texts.h"
#include "platform/core/safe_file.h"

#include <QDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void Say(const std::string& text)
{
    std::fprintf(stderr, "druvon_library_seed: %s\n", text.c_str());
}

struct ToStandardError : LibraryEvents {
    std::string root;
    // How the library's messages name its own files: under the library folder as given.
    std::string libraryFiles;
    // The file the tool speaks of: the EDS file being registered, or at the start the library
    // folder. Named in front of a message that names no file of the library.
    std::string speakingOf;
    // Why the library refused the last change its lock (not to be had, or lost to another program
    // when its file was removed or replaced): said in the line that names the file.
    std::string lockRefusal;

    void Message(int textId, const std::string& text, const std::string& details) override
    {
        namespace t = druvon::texts;
        // The start reads a library it cannot lock as it stands; the registration that follows
        // waits for the lock itself and says why where it cannot have it.
        if (textId == t::kLibBusyAtStart || textId == t::kLibLockFailedAtStart || textId == t::kLibWaitCancelledAtStart)
            return;
        if (textId == t::kLibBusy || textId == t::kLibLockFailed || textId == t::kLibWaitCancelled ||
            textId == t::kLibLockLost || textId == t::kLibLockLostHalf) {
            lockRefusal = text;
            return;
        }
        Say(text.find(libraryFiles) == std::string::npos ? speakingOf + ": " + text : text);
        if (!details.empty())
            std::fprintf(stderr, "%s\n", details.c_str());
    }

    // Says once, after a moment, that it waits for another program.
    plat::LockWaitEnd WaitForLibrary(const std::function<bool()>& tryOnce, std::chrono::milliseconds patience) override
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        bool said = false;
        return plat::WaitServingEvents(patience)([&] {
            if (tryOnce())
                return true;
            if (!said && Clock::now() - start >= std::chrono::milliseconds(300)) {
                said = true;
                Say(LibraryTextWith(druvon::texts::kSeedWaiting,
                                    {root, std::to_string(std::chrono::duration_cast<std::chrono::seconds>(patience).count())}));
            }
            return false;
        });
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const std::string usage = LibraryText(druvon::texts::kSeedUsage);
    // "--" ends the options: every argument after it is a folder or a file, whatever it begins with.
    std::vector<const char*> given;
    const char* unknown = nullptr;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (optionsEnded || argument[0] != '-') {
            given.push_back(argument);
        } else if (std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
        } else if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            std::printf("%s\n", usage.c_str());
            return 0;
        } else if (!unknown) {
            unknown = argument;
        }
    }
    // No option but help: an argument before "--" that begins with "-" is a mistake, never a
    // folder or a file to make or read.
    if (unknown) {
        std::fprintf(stderr, "druvon_library_seed: unknown option %s\n%s\n", unknown, usage.c_str());
        return 2;
    }
    // Without an EDS file there is nothing to register, and an empty FOLDER would lay the library
    // out under the root folder: neither is what was asked for.
    if (given.size() < 2 || given[0][0] == '\0') {
        std::fprintf(stderr, "%s\n", usage.c_str());
        return 2;
    }
    plat::LetWritesPastTheSizeLimitFail();
    const QString root = QString::fromLocal8Bit(given[0]);
    if (!QDir().mkpath(root + QStringLiteral("/System/Index")) || !QDir().mkpath(root + QStringLiteral("/System/EDS"))) {
        Say(LibraryTextWith(druvon::texts::kSeedFoldersNotMade, {given[0]}));
        return 1;
    }
    ToStandardError events;
    events.root = QDir::cleanPath(root).toStdString();
    events.libraryFiles = root.toStdString() + "/System/";
    events.speakingOf = root.toStdString();
    CEDSLibManager library(root, &events);
    // The start does not wait for another program's change: a start that finds the library held
    // reads it as it stands and leaves its checks to the first registration. Each registration
    // waits for the lock it finds held.
    library.SetLockPatience(std::chrono::milliseconds(0));
    const int loaded = library.Load();
    library.SetLockPatience(kLibraryLockPatience);
    if (loaded != 1)
        return 1;
    bool refused = false;
    for (size_t i = 1; i < given.size(); ++i) {
        const QString edsPath = QString::fromLocal8Bit(given[i]);
        std::string message;
        events.lockRefusal.clear();
        events.speakingOf = edsPath.toStdString();
        const SeedOutcome outcome = RegisterSeedEdsFile(library, edsPath, kSeedDeviceIcon, &message);
        if (!events.lockRefusal.empty())
            message += ": " + events.lockRefusal;
        if (outcome != SeedOutcome::kRegistered)
            Say(message);
        // A refused file leaves the library as it was: the files after it are tried all the same.
        if (outcome == SeedOutcome::kRefused)
            refused = true;
    }
    return refused ? 1 : 0;
}
