// A message box that names its own caption ("Warning", "One-click save") instead of the program's.
#pragma once

#include "platform/prompt.h"

inline int MessageBoxWithCaption(const QString& caption, const QString& text, plat::Buttons buttons,
                                 plat::Icon icon = plat::Icon::None)
{
    const QString saved = plat::PromptCaption();
    plat::SetPromptCaption(caption);
    const int answer = plat::MessageBox(text, buttons, icon);
    plat::SetPromptCaption(saved);
    return answer;
}
