/*
 * Creates the preferences view on first use and keeps it for the controller's lifetime. show()
 * builds the view when none exists, and setNotice stores its text so that a window created later
 * still receives it. The unique_ptr owns the top-level window, which is created with no Qt parent.
 */
#include "Views/Preferences/PreferencesWindowController.h"

#include "Views/Panels/OrdinaryWindow.h"
#include "Views/Preferences/PreferencesView.h"

#include <QGuiApplication>
#include <QScreen>

const QString PreferencesWindowController::title = QStringLiteral("Sorvane Ayarları");

PreferencesWindowController::PreferencesWindowController(std::shared_ptr<AppSettings> settings,
                                                         std::shared_ptr<KeyCharacters> keyCharacters)
    : m_settings(std::move(settings))
    , m_keyCharacters(std::move(keyCharacters)) {}

PreferencesWindowController::~PreferencesWindowController() = default;

QWidget* PreferencesWindowController::window() const {
    return m_window.get();
}

void PreferencesWindowController::setNotice(const QString& notice) {
    m_notice = notice;
    if (m_window)
        m_window->setNotice(notice);
}

void PreferencesWindowController::show() {
    if (!m_window)
        createWindow();
    OrdinaryWindow::bringToFront(*m_window);
}

void PreferencesWindowController::createWindow() {
    m_window = std::make_unique<PreferencesView>(m_settings, m_keyCharacters);
    m_window->setWindowTitle(title);
    // Applies the notice that was stored before the window existed.
    m_window->setNotice(m_notice);
    m_window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowCloseButtonHint);
    OrdinaryWindow::closeOnStandardKeys(*m_window);
    // Centres the window on the primary screen's available area. With no primary screen, it stays
    // where Qt places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_window->move(screen->availableGeometry().center() - m_window->rect().center());
}
