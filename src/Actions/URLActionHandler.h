#pragma once

#include "Actions/BrowserLauncher.h"
#include "Actions/CodeActionHandler.h"

#include <memory>

// Opens the web address of a `url` code in the user's default browser.
class URLActionHandler : public CodeActionHandler {
public:
    explicit URLActionHandler(std::shared_ptr<BrowserLauncher> browser);

    bool canHandle(const DetectedCode& code) const override;
    std::optional<QString> primaryActionTitle(const DetectedCode& code) const override;
    // Hands exactly the code's parsed address to the browser launcher, which makes a failure known. Does
    // nothing for other kinds of code.
    void performPrimaryAction(const DetectedCode& code) override;

private:
    const std::shared_ptr<BrowserLauncher> m_browser;
};
