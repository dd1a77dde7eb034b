// druvon_library_seed FOLDER FILE.eds...: registers the devices of the EDS files in the device
// library under FOLDER (its System/Index and System/EDS folders are made when missing), as the
// build lays out the library that comes with the program. A library already there keeps its
// devices. Messages of the library go to standard error; the exit status is 1 when a file cannot
// be registered or an index file cannot be written. A device that the library holds already is
// said, and its file is not copied; that is no failure, as the build lays the library out again
// (when the tool or an EDS file changed) into a folder that holds it from the time before.
#include "lib_manager.h"
#include "library_seed.h"

#include "druvon/eds/library_texts.h"
#include "druvon/texts.h"
#include "platform/core/safe_file.h"

#include <QDir>

#include <cstdio>

namespace {

struct ToStandardError : LibraryEvents {
    bool told = false;
    void Message(int, const std::string& text, const std::string& details) override
    {
        std::fprintf(stderr, "druvon_library_seed: %s\n", text.c_str());
        if (!details.empty())
            std::fprintf(stderr, "%s\n", details.c_str());
        told = true;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: druvon_library_seed FOLDER FILE.eds...\n");
        return 2;
    }
    plat::LetWritesPastTheSizeLimitFail();
    const QString root = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(root + QStringLiteral("/System/Index")) || !QDir().mkpath(root + QStringLiteral("/System/EDS"))) {
        std::fprintf(stderr, "druvon_library_seed: %s\n",
                     LibraryTextWith(druvon::texts::kSeedFoldersNotMade, {argv[1]}).c_str());
        return 1;
    }
    ToStandardError events;
    CEDSLibManager library(root, &events);
    if (library.Load() != 1)
        return 1;
    events.told = false;  // what the load found is reported; only the registrations decide
    for (int i = 2; i < argc; ++i) {
        std::string message;
        const SeedOutcome outcome = RegisterSeedEdsFile(library, QString::fromLocal8Bit(argv[i]), kSeedDeviceIcon, &message);
        if (outcome != SeedOutcome::kRegistered)
            std::fprintf(stderr, "druvon_library_seed: %s\n", message.c_str());
        if (outcome == SeedOutcome::kRefused)
            return 1;
    }
    return events.told ? 1 : 0;
}
