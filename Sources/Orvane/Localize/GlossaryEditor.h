#pragma once

#include "Localize/LocalizationStore.h"

#include <QDialog>
#include <QPointer>

#include <vector>

class QVBoxLayout;

namespace Orvane {

class AsyncButton;
class HButton;
class HField;
class ThemedLabel;

// The glossary sheet: names kept as written in every language, and fixed translations of a
// source term per locale. Save hands both to the store and closes once the engine has them;
// while the store cannot save (a run, unsaved edits) or the save fails, the sheet stays open
// with the reason, so nothing typed is lost.
class GlossaryEditor final : public QDialog {
    Q_OBJECT

public:
    struct TermRow {
        int id = 0;
        QString source;
        QString locale;
        QString target;
        bool operator==(const TermRow &) const = default;
    };

    GlossaryEditor(LocalizationStore &store, std::int64_t appID, QWidget *parent);

    // Comma-separated names: pieces trimmed, empty ones dropped, order and repeats kept.
    static QStringList names(const QString &line);
    // Rows with all three texts filled; a later row of the same source and locale wins; sorted
    // by source in code point order.
    static std::vector<LocalizationAPI::GlossaryTerm> terms(const std::vector<TermRow> &rows);

    HField *namesField() const { return m_names; }
    std::vector<TermRow> rows() const;
    void addRow(const QString &source = {}, const QString &locale = {}, const QString &target = {});
    void removeRow(int id);
    HButton *addButton() const { return m_add; }
    AsyncButton *saveButton() const { return m_save; }
    HButton *cancelButton() const { return m_cancel; }
    // The reason the last save did not go through; empty when none.
    QString reason() const;

private:
    struct RowWidgets {
        int id;
        QWidget *line;
        HField *source;
        HField *locale;
        HField *target;
    };
    QCoro::Task<> save();

    QPointer<LocalizationStore> m_store;
    std::int64_t m_appID;
    HField *m_names = nullptr;
    QVBoxLayout *m_rowList = nullptr;
    std::vector<RowWidgets> m_rows;
    int m_nextID = 1;
    HButton *m_add = nullptr;
    HButton *m_cancel = nullptr;
    AsyncButton *m_save = nullptr;
    ThemedLabel *m_reason = nullptr;
};

} // namespace Orvane
