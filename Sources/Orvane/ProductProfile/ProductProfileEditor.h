#pragma once

#include "ProductProfile/ProductProfileStore.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace Orvane {

class AsyncButton;

// The sheet in which the user writes or corrects the product profile and saves it.
class ProductProfileEditor final : public QDialog {
    Q_OBJECT

public:
    ProductProfileEditor(ProductProfileStore &store, QWidget *parent = nullptr);

    ProductProfileStore::Draft draft() const;
    AsyncButton *saveButton() const { return m_save; }

private:
    QPlainTextEdit *field(const QString &label, int height, const QString &text);
    void updateSave();
    static QCoro::Task<> runSave(QPointer<ProductProfileEditor> self, QPointer<ProductProfileStore> store,
                                 ProductProfileStore::Draft draft, std::optional<std::int64_t> appID);

    QPointer<ProductProfileStore> m_store;
    // The app the sheet was opened for.
    std::optional<std::int64_t> m_appID;
    QPlainTextEdit *m_summary = nullptr;
    QPlainTextEdit *m_mechanic = nullptr;
    QPlainTextEdit *m_terms = nullptr;
    QPlainTextEdit *m_notCompetitors = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QLabel *m_error = nullptr;
    AsyncButton *m_save = nullptr;
    QVBoxLayout *m_column = nullptr;
};

} // namespace Orvane
