// The gateway's browse reports turned into records: one node (a BrowseNodeRecord, with its
// scan-list entry or, for the gateway itself, its settings), an address where no device
// answered, or the end of the browse. Readers of the enciphered reports (both dialects) and of the
// serial ones, the test that tells the gateway's own report from a slave's, and the reading of
// the gateway's Ethernet parameter image into its PROFINET settings.
#pragma once

#include "quenlo/api/quenlo_records.h"
#include "quenlo/link/secured_frame.h"
#include "quenlo/link/serial_frame.h"

#include <memory>

namespace quenlo {

// Which identity marks the gateway's own report: the maker's gateway (serial line and first
// dialect), or the Modbus TCP model (second dialect: either of its vendor ids and product codes).
enum class GatewayForm { Serial, First, Second };
bool IsGatewayIdentity(GatewayForm form, const NodeIdentity& identity);

struct BrowseReport {
    enum Kind {
        Node,     // record holds the node
        Empty,    // no device at mac
        End,      // the end of the browse
        Ignored,  // another command, another status, or a report too short for its identity
    } kind = Ignored;
    int mac = 0;
    std::unique_ptr<BrowseNodeRecord> record;
};

// Reads an enciphered report from its body (the PL bytes from the command on). Fields a report
// does not carry stay as the record's constructor left them; a scan-list entry or a settings part
// that is cut short is left out whole.
BrowseReport ReadBrowseReport(Dialect dialect, const Bytes& body);
// A record of a serial node report.
std::unique_ptr<BrowseNodeRecord> RecordOfSerialReport(const SerialReport& report);

// Fills the record's PROFINET settings from the gateway's Ethernet parameter image (the Ethernet
// parameter frame from its byte 3 on; size: the image bytes at hand). The addresses, totals and
// IP assignment are taken when the fixed part is there; the data blocks when every module lies
// inside the image and no slot lies beyond the tables. A module of an unknown identifier, in slot
// 0 or in a slot an earlier module holds is ignored on its own. False when not even the fixed
// part is there.
bool ParseGatewayImage(BrowseNodeRecord* record, const uint8_t* image, size_t size);

}  // namespace quenlo
