#pragma once

#include "Services/HotKey/KeyCharacters.h"
#include "Services/HotKey/KeyCombo.h"
#include "Utilities/Observable.h"

#include <QWidget>
#include <memory>
#include <optional>

class QKeyEvent;
class QLabel;
class QPushButton;

// The control that records a new key combination: a button showing the combination; a click starts
// recording, the next acceptable key press becomes the combination, Escape or a second click cancels, and a
// refused press beeps and shows which combinations are allowed. While recording, every key press in the
// recorder's window comes here and goes no further; the application's other windows keep theirs.
class ShortcutRecorder : public QWidget {
    Q_OBJECT
public:
    ShortcutRecorder(Observable<KeyCombo>& combo, Observable<bool>& isRecording,
                     std::shared_ptr<KeyCharacters> characters, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    static const QString recordingText;
    static const QString refusedHint;
    static const QString toolTipText;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startRecording();
    void stopRecording();
    bool isInThisWindow(const QObject* receiver) const;
    void handleKeyPress(const QKeyEvent& event);
    void setHint(const std::optional<QString>& hint);
    void showButtonState();

    Observable<KeyCombo>& m_combo;
    Observable<bool>& m_isRecording;
    std::shared_ptr<KeyCharacters> m_characters;
    bool m_monitoring = false;
    KeyCombo m_shownCombo;
    bool m_shownRecording = false;
    QPushButton* m_button;
    QLabel* m_hintLabel;
    Subscription m_comboSubscription;
    Subscription m_recordingSubscription;
};
