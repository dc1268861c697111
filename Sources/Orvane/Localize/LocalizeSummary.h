#pragma once

#include "Localize/LocalizationStore.h"

#include <QString>
#include <QStringList>

namespace Orvane {

class ChangeStore;

// What the workspace shows of the three steps, derived from the store.
struct LocalizeSummary {
    QStringList languageCodes;
    QStringList readyToSend;
    int readyCount = 0;
    int waitingApproval = 0;
    bool allStagedApplied = false;
    bool stepTwoDone = false;
    QString marketsStatus;
    QString translateStatus;
    QString sendStatus;

    // `changes`: the current versions of the staged changes, when the screen holds them.
    static LocalizeSummary of(const LocalizationStore &store, const ChangeStore *changes = nullptr);
    // Up to three names, then " +N more".
    static QString names(const LocalizationStore &store, const QStringList &codes);
};

} // namespace Orvane
