#pragma once

#include "Models/DetectedCode.h"

// Whether a code's payload carries a secret that clipboard managers should not keep in their history: the
// password of Wi-Fi credentials, or the key of a one-time-password account ("otpauth://", and the
// "otpauth-migration://" export that holds many).
namespace SecretPayload {

bool holdsSecret(const DetectedCode& code);

} // namespace SecretPayload
