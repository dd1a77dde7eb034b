#include "gateway_texts.h"

namespace gw {

int QueryStatusMessage(QueryStatus status)
{
    switch (status) {
    case QueryStatus::Ok: return 0;
    case QueryStatus::SocketFailed: return 61761;  // "Error setting UDP timeout"
    case QueryStatus::BindFailed: return 61762;    // "Error binding UDP"
    // An address text that is no address: the request cannot go anywhere (it is never
    // broadcast), which the user is told as a failed send.
    case QueryStatus::SendFailed:
    case QueryStatus::BadAddress: return 61763;  // "Error sending UDP packets"
    case QueryStatus::NoReply: return 61764;     // "Error receiving UDP packets"
    }
    return 61764;
}

}  // namespace gw
