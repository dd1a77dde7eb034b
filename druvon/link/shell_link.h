// What the shell asks of the gateway link, and its form over the link library. The shell's
// commands close the link and save the scan list through it; the form over the library follows
// the link selection state's rule and, after the first dialect's disconnect has closed a link,
// has the PROFINET gateway given back its station name (by the hook that the DCP search sets).
#pragma once

#include "druvon/link/link_calls.h"

#include <functional>

class ShellLink {
public:
    virtual ~ShellLink() = default;
    // Closes the link by the rule of the selection state (serial, first or second Ethernet
    // dialect) and, after a first-dialect link was closed, gives the PROFINET gateway back its
    // station name.
    virtual void CloseLink(const LinkSelection& selection) {}
    // Configure's close: as CloseLink, but every Ethernet link goes with the first dialect's call,
    // the Modbus TCP gateway's too (whose gateway has no station name to get back).
    virtual void CloseLinkForConfigure(const LinkSelection& selection) { CloseLink(selection); }
    // Saves the scan list in the gateway (One-Click Save, Configure's offer).
    virtual void SaveScanList(const LinkSelection& selection) {}
};

class QuenloShellLink : public ShellLink {
public:
    explicit QuenloShellLink(const QuenloCalls& calls = LinkedQuenloCalls()) : m_calls(calls) {}
    void CloseLink(const LinkSelection& selection) override;
    void CloseLinkForConfigure(const LinkSelection& selection) override;
    void SaveScanList(const LinkSelection& selection) override;
    // Gives the PROFINET gateway back the station name it had before the browse.
    std::function<void()> restoreStationName;
    // Runs the scan list's save and Configure's goodbye, each one request to the library, and
    // returns its result: at once when unset; the shell has them waited for over its window (a
    // worker runs the request, the window keeps painting, Cancel abandons it). The station name's
    // restore runs afterwards, on the caller's thread.
    std::function<int(const std::function<int()>& request)> waitFor;

private:
    int run(const std::function<int()>& request) const { return waitFor ? waitFor(request) : request(); }
    void restoreAfter(const LinkCalls::Closed& closed);
    const QuenloCalls& m_calls;
};
