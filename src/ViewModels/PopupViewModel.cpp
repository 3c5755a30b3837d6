/*
 * Carries out the popup's actions for one detected code: the shown text, the primary action looked
 * up in the registry on each call, copying to the clipboard, and dismissal. Every action ends by
 * calling onDismiss with the reason for closing.
 */
#include "ViewModels/PopupViewModel.h"

#include "Actions/CodeActionRegistry.h"
#include "Models/SecretPayload.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

PopupViewModel::PopupViewModel(DetectedCode code, std::shared_ptr<const CodeActionRegistry> registry,
                               std::function<void(Closing)> onDismiss)
    : m_code(std::move(code))
    , m_registry(std::move(registry))
    , m_onDismiss(std::move(onDismiss)) {}

PopupViewModel::ShownPayload PopupViewModel::shownPayload() const {
    // For a code that is not a web address, keptHead is 0, so any part of the payload may be cut.
    if (!m_code.type.isUrl())
        return {m_code.payload, 0};
    const WebAddress::Link& link = m_code.type.link();
    return {link.shown, link.originLength};
}

std::optional<QString> PopupViewModel::primaryActionTitle() const {
    const std::shared_ptr<CodeActionHandler> handler = m_registry->handler(m_code);
    return handler ? handler->primaryActionTitle(m_code) : std::nullopt;
}

void PopupViewModel::performPrimaryAction() {
    // The registry is asked again here rather than cached. When no handler accepts the code,
    // nothing is performed but the popup still closes as afterAction.
    if (const std::shared_ptr<CodeActionHandler> handler = m_registry->handler(m_code))
        handler->performPrimaryAction(m_code);
    m_onDismiss(Closing::afterAction);
}

void PopupViewModel::copyPayload() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    if (SecretPayload::holdsSecret(m_code)) {
        // Clipboard managers (Klipper and those that follow it) leave an entry with this hint out of their
        // history, as they do for what password managers copy.
        auto* data = new QMimeData;
        data->setText(m_code.payload);
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
        clipboard->setMimeData(data);
    } else {
        clipboard->setText(m_code.payload);
    }
    // Reached after either branch, so a secret copy and a plain copy both close the popup the same
    // way.
    m_onDismiss(Closing::afterAction);
}

void PopupViewModel::dismiss() {
    m_onDismiss(Closing::dismissedByUser);
}
