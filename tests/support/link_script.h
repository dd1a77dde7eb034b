// The configuration calls (GatewayCalls) as the program makes them, over the scripted link
// library (quenlo_script.h): the real adapter over the script's table, so that a test scripts and
// reads the library's calls while the code under test holds a GatewayCalls.
#pragma once

#include "druvon/property_rules/quenlo_gateway_calls.h"
#include "support/quenlo_script.h"

class ScriptedLink : public QuenloScript, public QuenloGatewayCalls {
public:
    ScriptedLink() : QuenloGatewayCalls(table) {}
};
