// The library's settings: the device names of the serial ports by index (the index a caller
// passes, 0 for the first port) and the cipher key and vector of the enciphered frames. They live
// in the settings file of the library (organisation and application "Quenlo", group "Link"):
//   SerialPorts  the device names in index order (a list); by default /dev/ttyS0 .. /dev/ttyS7
//                for indexes 0-7 and /dev/ttyUSB0 .. /dev/ttyUSB7 for 8-15
//   CipherKey    a text: 16 characters taken as they are, or 32 hexadecimal digits (a text with a
//                comma is written in quotes: unquoted, the file reads it as a list)
//   CipherIv     the same forms
// A key or vector setting that is absent gives the built-in pair; one that holds anything but a
// well-formed text (another type, a list, an empty text) refuses every TCP link. The key and
// vector are never logged or shown; a message about them names the setting only.
#pragma once

#include "quenlo/link/secured_frame.h"

#include <optional>
#include <string>
#include <vector>

namespace quenlo {

// The pair used when the settings give none.
CipherKey DefaultCipherKey();

// A key or vector setting's text as 16 bytes: 16 characters, or 32 hexadecimal digits.
std::optional<std::array<uint8_t, 16>> ParseCipherBlock(const std::string& text);

// The default device names by index.
std::vector<std::string> DefaultSerialPorts();
// Whether a device name may be opened as a serial port: an absolute name under /dev/ with no
// ".." in it.
bool IsSerialDeviceName(const std::string& name);

class LinkSettings {
public:
    // Reads the settings file now. A settings file that stands there but cannot be read (a named
    // pipe, a folder, no permission) gives the built-in settings, and error() names the file.
    static LinkSettings Load();

    // The device of a port index, or nullopt for an index outside the table or a name that the
    // settings gave in a form that cannot be used.
    std::optional<std::string> SerialPort(int index) const;
    // The cipher pair, or nullopt when a setting for it is malformed (error() then says which).
    const std::optional<CipherKey>& cipher() const { return m_cipher; }
    // Why a setting cannot be used; empty when all can.
    const std::string& error() const { return m_error; }

    // For tests and for settings given otherwise than by the file. keyText, ivText: empty when the
    // setting is absent (the built-in value), nullopt when it holds something other than a text.
    static LinkSettings From(const std::vector<std::string>& ports, const std::optional<std::string>& keyText,
                             const std::optional<std::string>& ivText);

private:
    void addError(const std::string& text);
    std::vector<std::string> m_ports;  // an unusable entry is kept empty
    std::optional<CipherKey> m_cipher;
    std::string m_error;
};

}  // namespace quenlo
