#pragma once

#include "EngineAPI/ListingHistoryAPI.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/Exporter.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <tuple>

class QVBoxLayout;

namespace Orvane {

class ListingHistoryStore;

// The listing history screen of one app: the version timeline with its language filter and
// details, the comparison of two versions, the panel of a version prepared for copying by hand,
// and the product-page impact panel. It only reads its store and calls its actions; the host
// hands it the change card of a staged restore with setCard().
class ListingHistoryView final : public QWidget {
    Q_OBJECT

public:
    using Version = ListingHistoryAPI::Version;

    ListingHistoryView(ListingHistoryStore *store, ErrorToastCenter &toasts = ErrorToastCenter::shared(),
                       QWidget *parent = nullptr);

    ListingHistoryStore *store() const { return m_store; }
    // The host's change card (none clears it), shown under the history panel with the
    // restore's notes beneath it.
    void setCard(QWidget *card, const QStringList &notes);
    void setExportPanels(Exporter::Panels panels) { m_panels = std::move(panels); }

    // The view's own state, which tests set as a user would.
    QString activeLocale() const;
    QStringList locales() const;
    QList<Version> visibleVersions() const;
    bool inCompareMode() const;
    void pickLocale(const QString &locale);
    void startComparing();
    void cancelComparing();
    void tapRow(std::int64_t id);
    void viewImpact(std::int64_t id);
    void compareByDate();
    void closeImpact();
    bool impactVisible() const { return m_impactVisible; }
    // The naming dialog for a version: Save, Clear name, Cancel.
    void openRename(const Version &version);
    void copyExported();
    void exportExported();
    void exportImpacts();

    // Texts of the screen.
    static QString fieldLabel(const QString &key);
    static QString title(const std::optional<Version> &version);
    static QString summary(const Version &version);
    static QString windowText(const ListingHistoryAPI::ResultWindow &window);
    static QString deltaText(std::optional<double> absolute, const QString &suffix);
    static bool offersImpact(const Version &version);
    // The date picker's locale: the one chosen when listed, else the default when listed, else
    // the first listed; with none listed, the typed one, else the default.
    static QString dateLocale(const QStringList &locales, const QString &chosen, const QString &fallback);
    // The JSON file of a version prepared for copying by hand: "fields" and "locale", sorted,
    // pretty-printed; and its suggested name.
    static QByteArray exportJSON(const ListingHistoryAPI::ManualRestore &version);
    static QString exportName(const ListingHistoryAPI::ManualRestore &version);

private:
    void rebuild();
    void renderHistory();
    QWidget *row(const Version &version);
    QWidget *details(const Version &version);
    QWidget *exportPanel();
    QWidget *comparePanel();
    QWidget *fieldDiff(const ListingHistoryAPI::FieldDiff &field);
    QWidget *impactPanel();
    QWidget *impactResult(const ListingHistoryAPI::Impact &impact);
    QWidget *impactPeriod(const ListingHistoryAPI::ImpactPeriod &period, const QString &title);
    void startImpact(std::int64_t id);

    QPointer<ListingHistoryStore> m_store;
    ErrorToastCenter &m_toasts;
    ErrorBanner m_banner;
    Exporter::Panels m_panels = Exporter::Panels::standard();
    QVBoxLayout *m_sections = nullptr;
    QWidget *m_cardHolder = nullptr;
    QWidget *m_before = nullptr;
    QWidget *m_after = nullptr;
    QString m_locale;
    QString m_shownLocale;
    bool m_comparing = false;
    std::optional<std::int64_t> m_expanded;
    bool m_impactVisible = false;
    std::optional<std::int64_t> m_impactVersion;
    bool m_comparingDate = false;
    QDate m_date = QDate::currentDate();
    QString m_dateLocale;
    bool m_wasImpactLoading = false;
    qsizetype m_shownImpacts = 0;

    // The version timeline, kept across redraws: its panel, actions, the lines above the rows,
    // and a row per version with what it was made from.
    struct KeptRow {
        Version version;
        bool compare = false;
        bool selected = false;
        bool expanded = false;
        bool enabled = true;
        QStringList details;
        QString look;
        bool operator==(const KeptRow &) const = default;
    };
    struct KeptRowWidgets {
        KeptRow state;
        QWidget *row = nullptr;
        QWidget *divider = nullptr;
    };
    // The panels after the timeline, each kept while what it was made from (its key) stays the
    // same: a date being picked, a field being typed in or an opened explanation stay as they are.
    // The last member of each is the theme's look: the panels take their colours when made.
    using ExportKey = std::tuple<ListingHistoryAPI::ManualRestore, QString>;
    using CompareKey = std::tuple<std::optional<ListingHistoryAPI::VersionDiff>, bool, QString>;
    using ImpactKey = std::tuple<QList<ListingHistoryAPI::Impact>, bool, int, QString, std::optional<std::int64_t>, bool,
                                 QStringList, QString, QString>;
    QWidget *m_exportPanel = nullptr;
    QWidget *m_comparePanel = nullptr;
    QWidget *m_impactPanel = nullptr;
    std::optional<ExportKey> m_exportKey;
    std::optional<CompareKey> m_compareKey;
    std::optional<ImpactKey> m_impactKey;
    QWidget *m_history = nullptr;
    QWidget *m_historyActions = nullptr;
    QWidget *m_historyTop = nullptr;
    QWidget *m_historyRows = nullptr;
    QString m_historyLook;
    QStringList m_historyActionsKey;
    QStringList m_historyTopKey;
    std::map<std::int64_t, KeptRowWidgets> m_keptRows;
};

} // namespace Orvane
