#pragma once

#include <QWidget>

namespace Orvane {

class Spinner;
class ThemedLabel;

// One line saying what is loading, after a small spinner.
class LoadingLine final : public QWidget {
    Q_OBJECT

public:
    explicit LoadingLine(const QString &text, QWidget *parent = nullptr);

    Spinner *spinner() const { return m_spinner; }
    ThemedLabel *label() const { return m_label; }

private:
    Spinner *m_spinner;
    ThemedLabel *m_label;
};

} // namespace Orvane
