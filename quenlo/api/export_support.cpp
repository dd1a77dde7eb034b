#include "export_support.h"

namespace quenlo {
namespace {

bool readInto(plat::ByteLink& link, Bytes* into, size_t max, plat::Deadline deadline)
{
    bool any = false;
    while (into->size() < max) {
        uint8_t buf[256];
        size_t n = 0;
        if (link.ReadAvailable(buf, std::min(sizeof buf, max - into->size()), &n, deadline) != plat::LinkStatus::Ok)
            break;
        into->insert(into->end(), buf, buf + n);
        any = true;
    }
    return any;
}

}  // namespace

bool ReadQueued(plat::ByteLink& link, Bytes* into, size_t max)
{
    return readInto(link, into, max, plat::DeadlineIn(0));
}

bool ReadFollowing(plat::ByteLink& link, Bytes* into, size_t max)
{
    return readInto(link, into, max, plat::DeadlineIn(kFrameGapMs));
}

}  // namespace quenlo
