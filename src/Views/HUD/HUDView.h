#pragma once

#include <QWidget>

// The heads-up notice's content: a symbol and one line of text.
class HUDView : public QWidget {
public:
    static constexpr int spacing = 10;
    static constexpr int horizontalInset = 22;
    static constexpr int verticalInset = 14;

    HUDView(const QString& message, const QString& symbol, QWidget* parent = nullptr);
};
