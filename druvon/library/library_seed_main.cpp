// druvon_library_seed FOLDER FILE.eds...: registers the devices of the EDS files in the device
// library under FOLDER (its System/Index and System/EDS folders are made when missing), as the
// build lays out the library that comes with the program. A library already there keeps its
// devices. Messages of the library go to standard error. The exit status says only whether the
// files were taken: 0 when every file is registered or its device is there already (said, and
// its file not copied: the build lays the library out again, when the tool or an EDS file
// changed, into a folder that holds it from the time before), 1 when a file is refused or the
// library cannot be written; what the library says beside that (a name another maker's device
// has too, what the start found) is said and decides nothing. 2 for a wrong command line.
#include "lib_manager.h"
#include "library_seed.h"

#include "druvon/eds/library_texts.h"
#include "druvon/texts.h"
#include "platform/core/safe_file.h"

#include <QDir>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

void Say(const std::string& text)
{
    std::fprintf(stderr, "druvon_library_seed: %s\n", text.c_str());
}

struct ToStandardError : LibraryEvents {
    std::string root;
    // Why the library refused the last change its lock: said in the line that names the file.
    std::string lockRefusal;

    void Message(int textId, const std::string& text, const std::string& details) override
    {
        namespace t = druvon::texts;
        // The start reads a library it cannot lock as it stands; the registration that follows
        // waits for the lock itself and says why where it cannot have it.
        if (textId == t::kLibBusyAtStart || textId == t::kLibLockFailedAtStart || textId == t::kLibWaitCancelledAtStart)
            return;
        if (textId == t::kLibBusy || textId == t::kLibLockFailed || textId == t::kLibWaitCancelled) {
            lockRefusal = text;
            return;
        }
        Say(text);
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
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("%s\n", usage.c_str());
            return 0;
        }
    }
    // No option but help: an argument that begins with "-" is a mistake, never a folder or a file
    // to make or read.
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "druvon_library_seed: unknown option %s\n%s\n", argv[i], usage.c_str());
            return 2;
        }
    }
    if (argc < 2) {
        std::fprintf(stderr, "%s\n", usage.c_str());
        return 2;
    }
    plat::LetWritesPastTheSizeLimitFail();
    const QString root = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(root + QStringLiteral("/System/Index")) || !QDir().mkpath(root + QStringLiteral("/System/EDS"))) {
        Say(LibraryTextWith(druvon::texts::kSeedFoldersNotMade, {argv[1]}));
        return 1;
    }
    ToStandardError events;
    events.root = QDir::cleanPath(root).toStdString();
    CEDSLibManager library(root, &events);
    // One wait for another program's change, at the first registration: a start that finds the
    // library held reads it as it stands and leaves its checks to that registration.
    library.SetLockPatience(std::chrono::milliseconds(0));
    const int loaded = library.Load();
    library.SetLockPatience(kLibraryLockPatience);
    if (loaded != 1)
        return 1;
    for (int i = 2; i < argc; ++i) {
        std::string message;
        events.lockRefusal.clear();
        const SeedOutcome outcome = RegisterSeedEdsFile(library, QString::fromLocal8Bit(argv[i]), kSeedDeviceIcon, &message);
        if (!events.lockRefusal.empty())
            message += ": " + events.lockRefusal;
        if (outcome != SeedOutcome::kRegistered)
            Say(message);
        if (outcome == SeedOutcome::kRefused)
            return 1;
    }
    return 0;
}
