/*
 * Declares the send step, whose panels are made once and then shown, hidden or refilled by
 * refresh(); the read-only accessors report the state that the last refresh left.
 */
#pragma once

#include "Localize/LocalizeStep.h"

#include <QPointer>
#include <QStringList>

#include <map>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace Orvane {

class AsyncButton;
class ChangeCard;
class HButton;
class LocalizeStepModal;

// Step 3: the ready translations (copy each, prepare them as proposals) and the proposals'
// approval cards.
class SendStep final : public LocalizeStep {
    Q_OBJECT

public:
    SendStep(LocalizeStepModal &modal, QWidget *parent);
    void refresh() override;

    AsyncButton *prepareButton() const { return m_prepare; }
    QStringList readyLocales() const { return m_ready; }
    HButton *copyButton(const QString &locale) const;
    QString proposalsTitle() const;
    std::vector<ChangeCard *> cards() const;
    bool showsNotice() const;
    bool showsEmpty() const;

private:
    QWidget *m_notice = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_readyPanel = nullptr;
    QVBoxLayout *m_readyLines = nullptr;
    // Replaced by a new tag when the count changes, so do not hold this pointer across a
    // refresh().
    QWidget *m_readyTag = nullptr;
    AsyncButton *m_prepare = nullptr;
    QWidget *m_proposals = nullptr;
    QVBoxLayout *m_cardList = nullptr;
    QLabel *m_proposalsTitle = nullptr;
    QWidget *m_empty = nullptr;
    HButton *m_goTranslate = nullptr;
    QStringList m_ready;
    // Code, shown name and listing name of each ready line, flattened.
    QStringList m_readyKey;
    // Ids of the changes behind m_cards, in the same order.
    QStringList m_cardIDs;
    // Not owned; emptied whenever the lines are cleared.
    std::map<QString, HButton *> m_copyButtons;
    std::vector<QPointer<ChangeCard>> m_cards;
};

} // namespace Orvane
