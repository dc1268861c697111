#pragma once

#include "Rules/BulkEdit.h"
#include "Rules/BulkEditGrid.h"

#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QVBoxLayout;

namespace Orvane {

class HButton;
class LengthBar;
class ListingEditorStore;
class ThemedLabel;

// One listing field of the language on screen: label and tags, the editor, its length bar and
// counter, the hint and the field's problems, and the way back to the current value.
class FieldCard final : public QWidget {
    Q_OBJECT

public:
    FieldCard(ListingEditorStore &store, BulkEdit::Field field, QWidget *parent = nullptr);
    void render();
    const BulkEdit::Field &field() const { return m_field; }
    QPlainTextEdit *editor() const { return m_editor; }
    QString counterText() const;
    QStringList messages() const;
    // The tags beside the label, in order, and the help of "Needs App Review".
    QStringList tags() const;
    QString accessHelp() const;
    // "Too long", "12 bytes unused", "Required" (once the language is loaded), "Repeats app name".
    static QStringList statusTags(const BulkEdit::Field &field, const BulkEdit::Row &row, bool loaded);
    bool isEdited() const { return m_edited; }
    // Description and what's new start as one line with "Show" until edited or opened.
    bool isPreview() const { return m_isPreview; }
    QString previewText() const;
    HButton *showButton() const { return m_show; }
    // "88 / 100 bytes"-style counter and, for keywords, the unused room.
    static QString counter(const BulkEdit::Field &field, qsizetype count);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ListingEditorStore &m_store;
    BulkEdit::Field m_field;
    ThemedLabel *m_label;
    QWidget *m_tags;
    QPlainTextEdit *m_editor;
    LengthBar *m_bar;
    ThemedLabel *m_counter;
    ThemedLabel *m_hint;
    QVBoxLayout *m_messages;
    HButton *m_restore;
    QWidget *m_full;
    QWidget *m_preview;
    ThemedLabel *m_previewText;
    HButton *m_show;
    bool m_isPreview = false;
    QStringList m_shownMessages;
    QStringList m_shownTags;
    bool m_edited = false;
    bool m_rendering = false;
    // What the user last typed here, and in which language.
    QString m_typed;
    QString m_typedLocale;
    // The language whose text the editor holds.
    QString m_shownLocale;
};

} // namespace Orvane
