// Which engine the exports use: the AES-NI engine where the processor has the instructions,
// unless the environment asks for the software engine; decided once per process.
#include <cstdlib>
#include <cstring>

#include "sobrel/aes_engine.h"

namespace sobrel::detail {

const Engine& ChooseEngine(const Engine* aesNi, const char* softwareVariable) {
    const bool softwareAsked = softwareVariable != nullptr && softwareVariable[0] != '\0' &&
                               std::strcmp(softwareVariable, "0") != 0;
    if (aesNi != nullptr && !softwareAsked) return *aesNi;
    return SoftwareEngine();
}

const Engine& ActiveEngine() {
    static const Engine& engine = ChooseEngine(AesNiEngine(), std::getenv(kSoftwareVariable));
    return engine;
}

}  // namespace sobrel::detail
