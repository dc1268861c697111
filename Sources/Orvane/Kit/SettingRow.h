#pragma once

#include "Kit/Theme.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace Orvane {

// One row of a settings card: the title with an optional hint under it at the left, the
// control at the right. A long hint keeps to two lines, shortened in the middle (the whole text
// is its tooltip), and can be selected for copying.
class SettingRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 16;
    static constexpr int minimumHeight = 52;
    static constexpr int verticalPadding = 12;
    static constexpr int minimumGap = 12;
    static constexpr int hintLines = 2;

    SettingRow(const QString &title, const std::optional<QString> &hint, QWidget *control,
               ColorPair hintColor = Theme::secondary, bool monoHint = false, QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    std::optional<QString> hint() const { return m_hintText; }
    void setHint(const std::optional<QString> &hint);
    void setHintColor(ColorPair color);
    QLabel *titleLabel() const { return m_title; }
    // Present only while there is a hint.
    QLabel *hintLabel() const;
    QWidget *control() const { return m_control; }

    // The hint as it fits in two lines of `width` in `font`: whole, or cut in the middle.
    static QString fittedHint(const QString &hint, const QFont &font, int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyTheme();
    void refit();

    QLabel *m_title;
    QLabel *m_hint;
    QWidget *m_control;
    std::optional<QString> m_hintText;
    ColorPair m_hintColor;
};

} // namespace Orvane
