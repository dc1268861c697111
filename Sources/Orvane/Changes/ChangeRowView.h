#pragma once

#include "StagedChanges/StagedChange.h"

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QGraphicsOpacityEffect;
class QLabel;
class QPlainTextEdit;

namespace Orvane {

class CharCount;
class HButton;
class LivePill;
class ThemedLabel;

// One field of a staged change: before and after with the changed words marked, the length
// against the limit, when it goes public and, while pending, a tick to leave it out and an
// inline editor. The card owns the selection and the edits; the row only calls back.
class ChangeRowView final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        StagedChange::Row row;
        bool pending = false;
        bool multi = false;
        bool checked = true;
        std::optional<QString> edit;
        bool isEditing = false;
        bool operator==(const Inputs &) const = default;
    };
    struct Actions {
        std::function<void()> toggle;
        std::function<void()> startEdit;
        std::function<void()> endEdit;
        std::function<void()> resetEdit;
        // The editor's text as the user types it.
        std::function<void(const QString &)> editText;
    };

    // What the row shows for its inputs.
    struct Content {
        bool checkbox = false;
        QString after;
        QString afterTitle;
        bool beforeEmpty = false;
        bool afterEmpty = false;
        bool afterCount = false;
        bool editButton = false;
        bool resetButton = false;
        bool isLong = false;
        // "Show all" or "Show less"; none when the row is short or being edited.
        std::optional<QString> expandTitle;
        qreal opacity = 1.0;
        int editorMinimum = 0;
        int editorMaximum = 0;
        bool operator==(const Content &) const = default;
    };
    static Content content(const Inputs &inputs, bool expanded);

    static constexpr int longCharacters = 260;
    static constexpr int collapsedLines = 4;
    static constexpr qreal uncheckedOpacity = 0.55;

    explicit ChangeRowView(Actions actions, QWidget *parent = nullptr);

    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_inputs; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    const Content &shown() const { return m_content; }

    QCheckBox *checkbox() const { return m_checkbox; }
    HButton *editButton() const { return m_edit; }
    HButton *resetButton() const { return m_reset; }
    HButton *doneButton() const { return m_done; }
    HButton *expandButton() const { return m_expand; }
    QPlainTextEdit *editor() const { return m_editor; }
    QLabel *beforeText() const { return m_beforeText; }
    QLabel *afterText() const { return m_afterText; }
    ThemedLabel *afterTitle() const { return m_afterTitle; }
    CharCount *afterCount() const { return m_afterCount; }
    CharCount *editorCount() const { return m_editorCount; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    Actions m_actions;
    Inputs m_inputs;
    bool m_expanded = false;
    Content m_content;

    QCheckBox *m_checkbox;
    ThemedLabel *m_label;
    ThemedLabel *m_where;
    LivePill *m_live;
    ThemedLabel *m_beforeTitle;
    QLabel *m_beforeText;
    QWidget *m_afterSide;
    ThemedLabel *m_afterTitle;
    CharCount *m_afterCount;
    HButton *m_reset;
    HButton *m_edit;
    QLabel *m_afterText;
    QWidget *m_editorSide;
    CharCount *m_editorCount;
    HButton *m_done;
    QPlainTextEdit *m_editor;
    HButton *m_expand;
    QGraphicsOpacityEffect *m_opacity;
};

} // namespace Orvane
