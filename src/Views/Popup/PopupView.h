#pragma once

#include <QWidget>
#include <memory>

class PopupViewModel;
class QBoxLayout;

// The content of the popup of one found code: a header, the payload on at most two lines, and the button
// row (the primary action when the code has one, "Copy", "Dismiss").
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

private:
    QBoxLayout* makeHeader();
    QWidget* makePayloadText();
    QBoxLayout* makeActions();

    const std::unique_ptr<PopupViewModel> m_viewModel;
};
