// What the EDS wizard collects for a registration and for an icon change.
#pragma once

#include "library_records.h"

#include <QString>

// The registration data the pages fill. Texts start empty and numbers 0.
struct EdsWizardData {
    LibraryDeviceType type;  // code and name
    LibraryVendor vendor;    // code and name
    LibraryDevice device;    // identity, icon, master flag
    QString edsPath;         // the EDS file chosen on the file page

    // Forgets what a test of a file found (the path stays).
    void ResetDevice()
    {
        type = LibraryDeviceType();
        vendor = LibraryVendor();
        device = LibraryDevice();
    }
};

// The icon flow's choice: the device and its new icon.
struct EdsIconChange {
    LibraryDevice* device = nullptr;
    int newIcon = 0;
};
