// The words of a question, which plain code uses too where it asks through an interface of its own
// that the windows implement (platform/ui/prompt.h shows the questions): the buttons a message
// offers, its icon, and the answers.
#pragma once

namespace plat {

// Results, as the framework's message boxes return them.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Icon { None, Information, Warning, Critical, Question };

}  // namespace plat
