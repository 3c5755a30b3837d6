#pragma once

#include "Models/DetectedCode.h"

// Puts found codes in front of the user.
class PopupPresenting {
public:
    virtual ~PopupPresenting() = default;

    virtual void present(const DetectedCode& code) = 0;
    virtual void dismiss() = 0;
};
