#include "ViewModels/PopupViewModel.h"

#include "Actions/CodeActionRegistry.h"

#include <QClipboard>
#include <QGuiApplication>

PopupViewModel::PopupViewModel(DetectedCode code, std::shared_ptr<const CodeActionRegistry> registry,
                               std::function<void()> onDismiss)
    : m_code(std::move(code))
    , m_registry(std::move(registry))
    , m_onDismiss(std::move(onDismiss)) {}

std::optional<QString> PopupViewModel::primaryActionTitle() const {
    const std::shared_ptr<CodeActionHandler> handler = m_registry->handler(m_code);
    return handler ? handler->primaryActionTitle(m_code) : std::nullopt;
}

void PopupViewModel::performPrimaryAction() {
    if (const std::shared_ptr<CodeActionHandler> handler = m_registry->handler(m_code))
        handler->performPrimaryAction(m_code);
    close();
}

void PopupViewModel::copyPayload() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_code.payload);
    close();
}

void PopupViewModel::close() {
    m_onDismiss();
}
