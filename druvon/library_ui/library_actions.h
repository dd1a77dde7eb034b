// What the library commands do once the user has chosen: register a device from its EDS file,
// log a device out of the library, give a device another icon, and open a copy of an EDS file for
// reading. The EDS wizard's Finish and the library tree's commands share them.
#pragma once

#include "druvon/library/eds_wizard_data.h"

#include <QDateTime>
#include <QString>

#include <functional>

class CEDSLibManager;

// The windows that follow a library change.
class LibraryWindows {
public:
    virtual ~LibraryWindows() = default;
    // A line in the output bar's message log.
    virtual void OutputMessage(int kind, const QString& text) = 0;
    // The output bar's Find tab is emptied: its rows stand for tree items that may be gone.
    virtual void ClearFindResults() = 0;
    // The library tree is rebuilt from the library.
    virtual void RefreshTree() = 0;
    // The network view is drawn again (its node pictures use the library's icons).
    virtual void RepaintView() = 0;
};

// The kind of output line the library commands write.
inline constexpr int kLibraryEventKind = 2;

// What a new EDS file name is made of: the local time, the milliseconds since the program
// started and four pseudo-random numbers from 0 to 32767, drawn in turn.
struct EdsFileNameSource {
    QDateTime now;
    qint64 elapsedMs = 0;
    std::function<int()> random;
};
// "<year><month><day>-<hour><minute><second>-<elapsed>-<r4*100 + r2%100><r3 % (r1%100 + 1)>.eds"
QString NewEdsFileName(const EdsFileNameSource& source);

// True when the library has room for the registration; else it says that the library is full
// (a message box) and returns false. The test page of the wizard asks it, so that a full library
// is said before the user goes on.
bool LibraryTakesRegistration(const CEDSLibManager& library, const EdsWizardData& registration);

// Copies the EDS file into the library's EDS folder under the new name (never over an existing
// file) and registers the device. Reports the outcome; true when the device was added. A library
// without room for it is said before anything is copied; a registration that cannot be saved
// removes the copy again (the library said why).
bool RegisterEdsDevice(CEDSLibManager& library, const EdsWizardData& registration, const QString& newFileName,
                       LibraryWindows& windows);

// Removes the device (or revision) from the library with its EDS file, unless another record
// names that file. False when the library does not hold the record or cannot make the change
// whole (said by the library; the device and its file then stay).
bool LogOutLibraryDevice(CEDSLibManager& library, LibraryDevice* device, LibraryWindows& windows);

// Gives the device another icon and saves the device index; where that cannot be saved, the device
// keeps its icon and nothing is logged (the library said why).
void ChangeLibraryDeviceIcon(CEDSLibManager& library, LibraryDevice* device, int icon, LibraryWindows& windows);

// The per-user place of the copy of an EDS file opened for reading, with a ".txt" name so that
// the desktop opens it in a text editor.
QString EdsViewCopyPath();
// Replaces that copy with the EDS file and asks the desktop to open it; failures are ignored.
void ViewEdsFile(const QString& edsPath);
