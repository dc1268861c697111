#pragma once

#include "Rules/LocalizationRules.h"

#include <QWidget>

#include <functional>
#include <optional>

class QPlainTextEdit;

namespace Orvane {

class HButton;
class ThemedLabel;

// The editable text of one field of a translation: re-checked against the field's rules on
// every keystroke, counted against its limit, with a copy button while the pointer is over it.
// Each change typed while it has focus goes to `commit` (the owner debounces the save).
class TranslationCell final : public QWidget {
    Q_OBJECT

public:
    using Field = LocalizationRules::Field;
    struct Content {
        Field field = Field::Name;
        QString value;
        std::optional<QString> live;
        bool showLive = false;
        bool isNew = false;
        QStringList issues;
        QString name;
        QString subtitle;
        bool disabled = false;
        bool operator==(const Content &) const = default;
    };

    TranslationCell(Field field, std::function<void(const QString &)> commit, QWidget *parent = nullptr);

    // Takes the value into the text unless the user is typing in the box.
    void setContent(const Content &content);
    const Content &content() const { return m_content; }

    QString text() const;
    // The rule messages of the typed text, then the owner's translation and glossary findings.
    QStringList liveIssues() const;
    static QStringList liveIssues(const Content &content, const QString &text);

    QPlainTextEdit *editor() const { return m_edit; }
    HButton *copyButton() const { return m_copy; }
    ThemedLabel *countLabel() const { return m_count; }
    ThemedLabel *issueLabel() const { return m_issue; }
    ThemedLabel *liveLabel() const { return m_live; }
    bool isHovered() const { return m_hover; }
    void copy();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void typed();
    void submit();
    void render();
    void fitHeight();
    bool focused() const;

    Content m_content;
    std::function<void(const QString &)> m_commit;
    QWidget *m_box = nullptr;
    QPlainTextEdit *m_edit = nullptr;
    HButton *m_copy = nullptr;
    ThemedLabel *m_count = nullptr;
    ThemedLabel *m_issue = nullptr;
    ThemedLabel *m_live = nullptr;
    bool m_hover = false;
    bool m_copied = false;
    bool m_seeding = false;
    bool m_seeded = false;
};

} // namespace Orvane
