/*
 * Closes the link and saves the scan list as the gateway link does, but Configure's close and the
 * save go through run, so the shell can wait for them.
 */
#include "shell_link.h"

void QuenloShellLink::CloseLink(const LinkSelection& selection)
{
    restoreAfter(LinkCalls(selection, m_calls).Disconnect());
}

void QuenloShellLink::CloseLinkForConfigure(const LinkSelection& selection)
{
    LinkCalls::Closed closed;
    run([&] {
        closed = LinkCalls(selection, m_calls).DisconnectForConfigure();
        return closed.status;
    });
    // Runs after run has returned, on the caller's thread.
    restoreAfter(closed);
}

void QuenloShellLink::restoreAfter(const LinkCalls::Closed& closed)
{
    if (closed.restoreStationName && restoreStationName)
        restoreStationName();
}

void QuenloShellLink::SaveScanList(const LinkSelection& selection)
{
    run([&] { return LinkCalls(selection, m_calls).SaveScanList(); });
}
