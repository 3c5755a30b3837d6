// Decodes arbitrary bytes as a stored key combination. A decoded combination must survive its own
// encoding: what is written back reads as the same combination.
#include "Services/HotKey/KeyCombo.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    Error error;
    const std::optional<KeyCombo> combo = KeyCombo::fromJson(json, &error);
    if (!combo) {
        if (error.localizedDescription.isEmpty())
            std::abort();
        return 0;
    }
    (void)combo->displayString();
    const std::optional<KeyCombo> again = KeyCombo::fromJson(combo->toJson());
    if (!again || !(*again == *combo))
        std::abort();
    return 0;
}
