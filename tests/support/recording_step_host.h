// A host for the gateway steps that stands in for the person at the screen: it records every
// message with the outcomes of the Set requests it reports, answers the questions from a script,
// and records what the steps did to the fields.
#pragma once

#include "gateway/dcp_steps.h"

#include <deque>
#include <string>
#include <vector>

class RecordingStepHost : public gw::StepHost {
public:
    struct Told {
        gw::StepMessage message;
        std::vector<gw::SetOutcome> sets;  // the Set results it reported, in order
        bool operator==(const Told&) const = default;
    };
    std::vector<Told> told;
    std::vector<gw::StepMessage> asked;
    std::deque<bool> answers;  // without one, OK
    std::vector<std::string> addresses;  // AddressChanged
    std::vector<std::string> taken;      // IpParametersTaken: "ip mask gateway"

    void Tell(gw::StepMessage message, const gw::SetResult* set, const gw::SetResult* second) override
    {
        Told t{message, {}};
        for (const gw::SetResult* r : {set, second}) {
            if (r)
                t.sets.push_back(r->outcome);
        }
        told.push_back(t);
    }
    bool Ask(gw::StepMessage question) override
    {
        asked.push_back(question);
        if (answers.empty())
            return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void AddressChanged(const std::string& ip) override { addresses.push_back(ip); }
    void IpParametersTaken(const std::string& ip, const std::string& mask, const std::string& gateway) override
    {
        taken.push_back(ip + " " + mask + " " + gateway);
    }

    // The messages told, without their Set results.
    std::vector<gw::StepMessage> messages() const
    {
        std::vector<gw::StepMessage> out;
        for (const Told& t : told)
            out.push_back(t.message);
        return out;
    }
};
