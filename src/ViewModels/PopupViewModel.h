#pragma once

#include "Models/DetectedCode.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class CodeActionRegistry;

// What the popup of one found code shows and does. Made once per popup; nothing in it changes.
class PopupViewModel {
public:
    // How a popup was closed from within: after one of its actions, or by the user's "Dismiss".
    enum class Closing { afterAction, dismissedByUser };

    // `onDismiss` closes the popup; every action ends with it.
    PopupViewModel(DetectedCode code, std::shared_ptr<const CodeActionRegistry> registry,
                   std::function<void(Closing)> onDismiss);

    const DetectedCode& code() const { return m_code; }

    // The text the popup shows: for a web address exactly the address "Open Link" opens (see
    // WebAddress::Link::shown), whose first `keptHead` characters (scheme, host and port) are never cut;
    // for every other code the payload as it is.
    struct ShownPayload {
        QString text;
        qsizetype keptHead = 0;
    };
    ShownPayload shownPayload() const;
    // The title of the code's primary action, or nothing when no handler accepts the code.
    std::optional<QString> primaryActionTitle() const;

    // Performs the primary action, if the code has one, then closes the popup.
    void performPrimaryAction();
    // Replaces the clipboard's contents with exactly the payload, as plain text, then closes the popup. A
    // payload that holds a secret is marked as one for clipboard managers (SecretPayload).
    void copyPayload();
    // Closes the popup at the user's request, doing nothing with the code.
    void dismiss();

private:
    const DetectedCode m_code;
    const std::shared_ptr<const CodeActionRegistry> m_registry;
    const std::function<void(Closing)> m_onDismiss;
};
