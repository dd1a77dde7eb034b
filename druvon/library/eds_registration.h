// What registering a device takes from its EDS file, once the file has passed the registration
// check (druvon/eds/eds_file_test.h): the EDS wizard and the library that comes with the program
// register devices this way.
#pragma once

#include "eds_wizard_data.h"

#include "druvon/eds/eds_records.h"

// True for the identity of one of the maker's gateways: registered as a master (scanner) device.
bool IsMakerGateway(const NodeIdentity& identity);

// What a registration takes from the [Device] section of a file that passed the check: the device
// type's code and name, the vendor's code and name, the identity, and the master flag.
void TakeRegistration(const EdsDeviceInfo& device, EdsWizardData& registration);
