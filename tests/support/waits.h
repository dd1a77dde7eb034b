// How long a test waits for something that must come: a reply, a log line, a browse's end, a
// device's answer. Long enough for a sanitizer build on a machine under heavy load; every such
// wait ends as soon as what it waits for has come, so a normal run never takes it.
//
// A check that something must NOT come keeps a short window of its own: a slow machine can only
// make a peer look more silent, so such a check passes there too. The two are never mixed: a short
// window is never used to wait for what must come.
#pragma once

inline constexpr int kMustComeMs = 20000;
