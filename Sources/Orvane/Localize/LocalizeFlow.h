#pragma once

#include "Localize/CompetitorLanguage.h"
#include "Localize/LocalizationStore.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

// What the three steps of the localisation flow derive from the store: the market lists, the
// languages still to translate, the run's texts, the next language after an approval and the
// editor's summary. Pure functions, so the steps draw from them and the tests check them.
namespace Orvane {

class AppState;
class ChangeStore;

// The steps' shared choices; the selected language outlives the flow (kept on the app state).
struct LocalizeFlow {
    QSet<QString> picked;
    QString marketQuery;
    bool showAllLanguages = false;
    bool showMoreFields = false;
    std::vector<CompetitorLanguage> competitorLanguages;
};

struct LocalizeKept {
    QString selectedLocale;
};

// At most this many watched competitors are looked up for their languages.
inline constexpr int competitorLookupLimit = 12;

// The watched competitors of the state's storefront (the app itself left out, the first twelve)
// with the languages their apps list, one lookup after another, sorted by name. A lookup that
// fails or lists no language leaves that competitor out; none when the competitor list itself
// could not be read, so the shown list stays as it was. The lookups go through `engine`, a
// store's sender, or else the state's own.
QCoro::Task<std::optional<std::vector<CompetitorLanguage>>>
loadCompetitorLanguages(QPointer<AppState> state, std::int64_t appID,
                        std::optional<EngineRequests::SenderRef> engine = std::nullopt);

namespace LocalizeFlowRules {

using LocalizationAPI::LocaleInfo;
using LocalizationAPI::LocDraftRow;

// The big App Store markets first; the first ten are tagged "Big market".
const QStringList &priority();
bool isLive(const LocaleInfo &info);
bool isBigMarket(const LocaleInfo &info);

std::vector<LocaleInfo> candidates(const LocalizationStore &store);
std::vector<LocaleInfo> suggested(const LocalizationStore &store);
std::vector<LocaleInfo> alreadyLive(const LocalizationStore &store);
std::vector<LocaleInfo> otherLanguages(const LocalizationStore &store);
// Ticked codes: the store's targets first in their order, then by market priority and name.
QStringList sortedPicks(const LocalizationStore &store, const QSet<QString> &picked);
// Matrix order; the text is not trimmed.
std::vector<LocaleInfo> searchResults(const LocalizationStore &store, const QString &query);
// Up to the first three competitors listing the language of `code`.
std::vector<CompetitorLanguage> supporters(const std::vector<CompetitorLanguage> &all, const QString &code);

// Targets with no draft, staged or set-aside translation yet.
QStringList pendingLanguages(const LocalizationStore &store);
bool hasTranslations(const LocalizationStore &store);
std::optional<QString> languageFailure(const LocalizationStore &store, const QString &code);
bool isWorking(const LocalizationStore &store, const QString &code);
int finishedCount(const LocalizationStore &store);
QString createLabel(int pending);
QString readyText(int ready);

// "Next language": the code after `locale`, wrapping; none when `locale` is not listed.
std::optional<QString> nextLanguage(const QStringList &codes, const QString &locale);
// After an approval: the first other code without a staged row, or none (go to the send step).
std::optional<QString> advance(const QStringList &codes, const std::vector<LocDraftRow> &rows, const QString &from);
// Keeps the selection on a listed code: itself, the first code, or "".
QString firstLanguage(const QStringList &codes, const QString &selected);

// The fields of a row that have issues, in field order.
std::vector<LocalizationRules::Field> fieldsWithIssues(const LocDraftRow &row);
QString checkText(const std::vector<LocalizationRules::Field> &fields);
// Whether the named fields include one of the folded group.
bool opensMoreFields(const std::vector<LocalizationRules::Field> &fields);

enum class ProposalsTitle { Waiting, Sent, Attention };
// Each change's current version: the change store's when it holds one.
ProposalsTitle proposalsTitle(const LocalizationStore &store, const ChangeStore *changes);
QString titleText(ProposalsTitle title);

} // namespace LocalizeFlowRules

} // namespace Orvane
