// Helpers of the EDS parser tests: a parser over a text, and its token lists as one line of text.
#pragma once

#include "druvon/eds/eds_parser.h"

#include <string>
#include <string_view>

// Resets the parser and hands it a copy of the text.
inline void SetEdsText(CEDSPraser& p, std::string_view text)
{
    p.Reset();
    p.SetText(MakeEdsText(text));
}

// "kind:text@line" per token, joined by " | " (kind w word, s string, p separator).
inline std::string DumpTokens(const CEDSPraser& p, int section)
{
    std::string out;
    for (const EdsToken& t : p.SectionTokens(section)) {
        if (!out.empty())
            out += " | ";
        out += t.kind == kEdsWord ? "w:" : t.kind == kEdsString ? "s:" : "p:";
        out += t.text + "@" + std::to_string(t.line);
    }
    return out;
}

// "line N: message" of the parser's last error.
inline std::string ErrorText(const CEDSPraser& p)
{
    return "line " + std::to_string(p.GetError().line) + ": " + p.GetError().message;
}
