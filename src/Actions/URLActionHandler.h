#pragma once

#include "Actions/CodeActionHandler.h"

// Opens the web address of a `url` code in the user's default browser.
class URLActionHandler : public CodeActionHandler {
public:
    bool canHandle(const DetectedCode& code) const override;
    std::optional<QString> primaryActionTitle(const DetectedCode& code) const override;
    // Hands exactly the code's parsed address to the desktop (xdg-open, as one argument, or the portal);
    // whether anything opened it is not looked at. Does nothing for other kinds of code.
    void performPrimaryAction(const DetectedCode& code) override;
};
