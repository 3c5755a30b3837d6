#pragma once

#include <QKeySequence>
#include <QWidget>
#include <memory>
#include <vector>

class PopupViewModel;
class QBoxLayout;
class QLabel;
class QPushButton;

// The content of the popup of one found code: a header, the payload on at most two lines, and the button
// row (the primary action when the code has one, "Copy", "Dismiss"). Return performs the primary action and
// Escape dismisses, but only once the user has clicked into the popup: a popup that a compositor gave the
// keyboard on its own acts on no key, so that keys typed for another window never open an address.
class PopupView : public QWidget {
public:
    static constexpr int panelWidth = 320;
    static constexpr int padding = 16;
    static constexpr int spacing = 12;
    static constexpr int rowSpacing = 8;
    static constexpr qreal cornerRadius = 14;
    static constexpr int payloadLineLimit = 2;
    static constexpr int payloadWidth = panelWidth - 2 * padding;

    explicit PopupView(std::unique_ptr<PopupViewModel> viewModel, QWidget* parent = nullptr);
    ~PopupView() override;

    // Marks the header with "+N" for `count` codes waiting to be shown after this one; no mark for 0.
    void showWaitingCount(qsizetype count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Shortcut {
        QPushButton* button;
        QKeySequence keys;
    };

    QBoxLayout* makeHeader();
    QWidget* makePayloadText();
    QBoxLayout* makeActions();

    void armShortcuts();

    const std::unique_ptr<PopupViewModel> m_viewModel;
    QLabel* m_waitingMark = nullptr;
    std::vector<Shortcut> m_shortcuts; // not yet armed
};
